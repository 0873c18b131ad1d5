#pragma once

#include <memory>

#include <QtGlobal>

class Tpictodownload;

// The download workers' threads: how many run, and the dispatch a worker owes
// when one was refused because it still ran. Only StartNextDownload starts a
// worker, and never while an earlier one is still running.

// For StartNextDownload only, with StateLock held, once it has counted the
// worker in: hands item to the download worker's thread, which runs
// RunDownloadWorker for it. The thread is made on the first call and kept for
// the rest of the process, so a picture does not pay for a new thread (with
// small pictures that cost a third of the rate, bench/connections). Returns
// the thread's id. Throws std::system_error when the thread cannot be made;
// item is then untouched.
quint32 HandToDownloadWorker(std::shared_ptr<Tpictodownload> &item);

// One attempt of the download worker: runs DownloadPicture and counts itself
// out of RunningDownloadWorkers(). The dispatch counts it in before handing
// it over. A worker that ends without a closing dispatch makes the dispatch
// that was refused because it still counted (see OweDispatch), if there was
// one.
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
