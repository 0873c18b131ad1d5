#pragma once

// Drops the finished entries at the head of DownloadQueue and starts the
// download worker for the first unfinished one, unless checking is stopped or
// a download worker is still running. Any thread may call it; calls may
// overlap, and at most one download worker runs at any time.
void StartNextDownload();
