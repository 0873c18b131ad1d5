#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "download/DownloadWorkers.h"

class Tpictodownload;

// The download worker: one attempt at one picture, on a thread of its own.
//
// Threading contract:
// - Only StartNextDownload starts it, for the first entry of the queue that is
//   unfinished and due, and never while an earlier worker is still running
//   (RunningDownloadWorkers()).
// - It writes its record's BytesDone and TotalSize, and under StateLock (and
//   only while SharedStateAlive()) the record's retry state, the picture's
//   trouble note, PreviewList and SpeedText; it sends the progress bar's values
//   through the progress relay and shows the server's file name through
//   RunOnWindowAndWait; it never holds StateLock while it waits for the window.
// - It reads CancelRequested before the request, before the file is created
//   and before every read of the body.
// - Every attempt ends in one of three ways (DecideAttemptEnd): finished,
//   retry later (the entry waits for its back-off) or cancelled. It clears
//   DownloadBusy on every way out and calls StartNextDownload after the first
//   two; after a cancelled one it calls it only when a dispatch was refused
//   while it still counted (OweDispatch).
//
// The body goes to a temporary file of its own in the picture's folder that
// is given the picture's name only when the download is complete, so a file
// under a picture's name always stands for a finished picture.

// Fetches one picture into its folder. Download worker body.
void DownloadPicture(std::shared_ptr<Tpictodownload> item);

// The speed text of a download: whole kibibytes written per second since the
// start tick, written by ShortDecimalText; empty below 1 KiB. No value when no
// millisecond has passed yet (the text then keeps its value).
std::optional<QString> DownloadSpeedText(quint32 bytesWritten, quint32 elapsedMs);
