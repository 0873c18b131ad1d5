#include "download/Dispatcher.h"

#include <algorithm>
#include <optional>

#include "app/SharedState.h"
#include "download/AttemptOutcome.h"
#include "download/DownloadWorkers.h"
#include "download/HostPauses.h"
#include "download/ProgressRelay.h"
#include "download/Tpictodownload.h"
#include "util/TickCount.h"

namespace {

// A dispatch the status timer makes once the tick count reaches dispatchAt:
// when entries wait for their back-off and nothing else runs, or after a
// worker thread that could not be started. Guarded by StateLock.
bool dispatchWanted = false;
quint32 dispatchAt = 0;

// Retry after a refused thread creation.
constexpr quint32 ThreadRetryMs = 1000;

// Counts the calling download worker out as the dispatch it makes at its end
// leaves the locked step: after a successor it starts has been counted in.
struct TCallingWorkerCountOut
{
    ~TCallingWorkerCountOut() { CountOutCallingWorker(); }
};

// How far ahead of now the tick due lies; 0 once it is reached.
quint32 Ahead(quint32 due, quint32 now)
{
    return TickReached(due, now) ? 0 : due - now;
}

// Drops the finished entries and gives the first due unfinished one: never
// tried or its back-off run out, and its host not paused. With none due,
// notes when the earliest falls due. StateLock held.
std::shared_ptr<Tpictodownload> TakeDueEntry(quint32 now)
{
    std::shared_ptr<Tpictodownload> due;
    bool waiting = false;
    quint32 earliest = 0; // ahead of now
    const bool pauses = !HostPauses.IsEmpty();
    for (qsizetype i = 0; i < DownloadQueue->size();) {
        const std::shared_ptr<Tpictodownload> &item = (*DownloadQueue)[i].Item;
        if (!item || item->finished()) {
            DownloadQueue->removeAt(i);
            continue;
        }
        if (!due) {
            quint32 wait = item->Waiting ? Ahead(item->RetryAt, now) : 0;
            if (pauses) {
                if (const std::optional<quint32> until = HostPauses.PausedUntil(item->Host, now))
                    wait = std::max(wait, Ahead(*until, now));
            }
            if (wait == 0) {
                due = item;
            } else if (!waiting || wait < earliest) {
                waiting = true;
                earliest = wait;
            }
        }
        ++i;
    }
    dispatchWanted = !due && waiting;
    dispatchAt = now + earliest;
    return due;
}

} // namespace

// The test-and-start runs under StateLock, which also guards the queue, so two
// overlapping calls cannot both start a worker. A worker that is still running
// counts as busy even after "Stop Checking!" cleared DownloadBusy. The worker's
// own closing dispatch counts it out in the same step, so a call that overlaps
// that dispatch is either refused before it (and the worker's dispatch then
// sees the same queue) or served after it.
//
// A call refused only because a worker still counts, with DownloadBusy clear
// ("Start Checking!" while the stopped worker runs, or any call while a worker
// is ending), is owed: a worker that ends without a closing dispatch makes it,
// so the call is not lost. A call refused while DownloadBusy is set is not:
// that worker is mid-attempt, and the call is served by its closing dispatch.
void StartNextDownload()
{
    bool postReset = false;
    {
        std::lock_guard lock(StateLock);
        const TCallingWorkerCountOut callingWorkerCountOut;
        if (CheckingStopped || !SharedStateAlive() || DownloadBusy)
            return;
        if (RunningDownloadWorkers() > (CallingWorkerCounted() ? 1 : 0)) {
            OweDispatch();
            return;
        }
        ClearOwedDispatch();

        if (!DownloadQueue->isEmpty())
            postReset = StoreDownloadPosition(0);
        std::shared_ptr<Tpictodownload> item = TakeDueEntry(GetTickCount());
        if (item) {
            DownloadBusy = true;
            CountDownloadWorkerIn();
            try {
                DownloadThread.ThreadId = HandToDownloadWorker(item);
                DownloadThread.Handle = 0;
            } catch (...) {
                // No thread: the entry stays; the status timer asks again shortly.
                CountDownloadWorkerOut();
                DownloadBusy = false;
                dispatchWanted = true;
                dispatchAt = GetTickCount() + ThreadRetryMs;
            }
        }
    }
    if (postReset)
        PostDownloadProgress();
}

void StartDueDownloads()
{
    {
        std::lock_guard lock(StateLock);
        if (!dispatchWanted || !TickReached(dispatchAt, GetTickCount()))
            return;
    }
    StartNextDownload();
}

void MakeWaitingDownloadsDue()
{
    std::lock_guard lock(StateLock);
    if (!SharedStateAlive())
        return;
    for (const TDownloadQueueEntry &entry : std::as_const(*DownloadQueue)) {
        if (entry.Item) {
            entry.Item->Waiting = false;
            entry.Item->Failures = 0;
        }
    }
    HostPauses.Clear();
    dispatchWanted = false;
}
