// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

// The exit statuses of dlcopy: how its one attempt left the entry, or its
// burst the entries.
enum TCopyEnd {
    CopyStored = 0,     // finished, and this copy stored the picture
    CopyFinished = 1,   // finished without storing it (the picture was there)
    CopyUsage = 2,      // wrong arguments
    CopyWaiting = 3,    // waits for its back-off
    CopyUnfinished = 4, // anything else
};
