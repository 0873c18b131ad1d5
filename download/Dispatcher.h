#pragma once

// Drops the finished entries of DownloadQueue, wherever they stand, and starts
// the download worker for the first unfinished entry that is due (never tried,
// or its back-off has run out, and its host not paused), unless checking is stopped or a download
// worker is still running. Queue order holds among the due entries. Any
// thread may call it; calls may overlap, and at most one download worker runs
// at any time.
void StartNextDownload();

// For the status timer's tick (window's thread): dispatches once the earliest
// waiting entry has fallen due, or when a worker could not be started before.
// Cheap when nothing is wanted.
void StartDueDownloads();

// "Start Checking!": every waiting entry is due at once, its back-off starting
// over, and every paused host is asked again. The caller dispatches afterwards.
void MakeWaitingDownloadsDue();
