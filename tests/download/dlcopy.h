#pragma once

// The exit statuses of dlcopy: how its one attempt left the entry.
enum TCopyEnd {
    CopyStored = 0,     // finished, and this copy stored the picture
    CopyFinished = 1,   // finished without storing it (the picture was there)
    CopyUsage = 2,      // wrong arguments
    CopyWaiting = 3,    // waits for its back-off
    CopyUnfinished = 4, // anything else
};
