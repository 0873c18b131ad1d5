#pragma once

#include <memory>
#include <optional>

#include <QString>

class Tpictodownload;

// The download worker: one attempt at one picture, on a thread of its own.
//
// Threading contract:
// - Only StartNextDownload starts it, for the queue head, and never while an
//   earlier worker is still running (RunningDownloadWorkers()).
// - It writes its record's BytesDone and TotalSize, appends to PreviewList and
//   writes SpeedText under StateLock (and only while SharedStateAlive()), sends
//   the progress bar's values through the progress relay below and shows the
//   server's file name through RunOnWindowAndWait; it never holds StateLock
//   while it waits for the window.
// - It reads CancelRequested before the request, before the file is created
//   and before every read of the body.
// - It clears DownloadBusy on every way out, and calls StartNextDownload after
//   the file was found on disk, after a 4xx answer, after a name that can never
//   be saved, and after a body that was read (to its end or not). After any
//   other end it calls it only when a dispatch was refused while it still
//   counted (OweDispatch).
//
// The body goes to a hidden partial file in the picture's folder that is
// renamed to the picture's name only when the download is complete, so a file
// under a picture's name always stands for a finished picture.

// Fetches one picture into its folder. Download worker body.
void DownloadPicture(std::shared_ptr<Tpictodownload> item);

// Thread function of a download worker started by StartNextDownload: runs
// DownloadPicture and counts itself out of RunningDownloadWorkers(). The
// starter counts it in before the thread starts. A worker that ends without a
// closing dispatch makes the dispatch that was refused because it still
// counted (see OweDispatch), if there was one.
void RunDownloadWorker(std::shared_ptr<Tpictodownload> item);

// Download workers started and not yet ended. A worker ends, under StateLock,
// in the dispatch it makes at its end (so the dispatch may start its
// successor) or, when it makes none, as its very last action; after that it
// touches nothing but the progress relay. Any thread may read it; tests wait
// for 0 so that no worker outlives them.
int RunningDownloadWorkers();

// Waits, without handling events, until no download worker runs or timeoutMs
// has passed; true when none runs. For the end of the program, once shutdown
// has cancelled the downloads. Any thread but a download worker's may call it.
bool WaitForDownloadWorkers(int timeoutMs);

// For StartNextDownload only, with StateLock held: count a worker in before
// its thread starts (and out again when the thread cannot be created); tell
// whether the calling thread is a download worker that still counts; count it
// out. A worker's dispatch at its end counts the worker out only once the
// successor it starts is counted in, so RunningDownloadWorkers() never reads 0
// between the two, even for a reader without the lock.
void CountDownloadWorkerIn();
void CountDownloadWorkerOut();
bool CallingWorkerCounted();
void CountOutCallingWorker();

// For StartNextDownload only, with StateLock held. A dispatch refused only
// because a worker still counts while DownloadBusy is clear (after "Stop
// Checking!", or while a worker is ending) is owed: OweDispatch notes it, and
// the worker makes it when it ends without a closing dispatch of its own. A
// dispatch that gets past every check serves it and calls ClearOwedDispatch.
void OweDispatch();
void ClearOwedDispatch();

// The speed text of a download: whole kibibytes written per second since the
// start tick, written by ShortDecimalText; empty below 1 KiB. No value when no
// millisecond has passed yet (the text then keeps its value).
std::optional<QString> DownloadSpeedText(quint32 bytesWritten, quint32 elapsedMs);

// The file name a Content-Disposition header gives, read after its first
// "filename=": a quoted name is the text between the quotes, an unquoted one
// runs to the next ';' (or the end) and is trimmed; of that only the part after
// the last slash or backslash is kept. No value when "filename=" is absent.
std::optional<QString> ContentDispositionName(const QString &header);

// Progress bar values on their way to the window. The latest values are kept
// here and at most one update is pending on the window's thread at any time;
// that update shows whatever values are latest when it runs. maximum < 0: the
// size is unknown. Any thread may call these.
//
// StoreDownloadPosition only keeps the position (it may be called with
// StateLock held) and, when post is set, returns true if the caller must call
// PostDownloadProgress afterwards, without StateLock held.
bool StoreDownloadPosition(int position, bool post = true);
void PostDownloadProgress();
// Keep the values and post them unless an update is pending; not with
// StateLock held.
void ReportDownloadProgress(int maximum, int position);
// The same for the position after each piece, except that it also waits for
// a short interval since the last update, so a fast download wakes the window
// only a few dozen times a second. The next ReportDownloadProgress shows a
// position held back here.
void ReportDownloadPosition(int position);
