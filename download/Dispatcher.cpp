#include "download/Dispatcher.h"

#include <functional>
#include <thread>

#include "app/SharedState.h"
#include "download/DownloadPicture.h"
#include "download/Tpictodownload.h"

namespace {

// Counts the calling download worker out as the dispatch it makes at its end
// leaves the locked step: after a successor it starts has been counted in.
struct TCallingWorkerCountOut
{
    ~TCallingWorkerCountOut() { CountOutCallingWorker(); }
};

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
// that worker is mid-attempt, and the call is served by its closing dispatch
// or, after an early end, by the next call as for any early end.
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

        // Drop the finished entries at the head; the first unfinished one is next.
        std::shared_ptr<Tpictodownload> item;
        while (!DownloadQueue->isEmpty()) {
            postReset = StoreDownloadPosition(0) || postReset;
            const std::shared_ptr<Tpictodownload> &head = DownloadQueue->first().Item;
            if (head && !head->finished()) {
                item = head;
                break;
            }
            DownloadQueue->removeFirst();
        }

        if (item) {
            DownloadBusy = true;
            CountDownloadWorkerIn();
            try {
                std::thread worker(RunDownloadWorker, std::move(item));
                DownloadThread.Handle = 0;
                DownloadThread.ThreadId = quint32(std::hash<std::thread::id>{}(worker.get_id()));
                worker.detach();
            } catch (...) {
                // No thread: the entry stays at the head for a later dispatch.
                CountDownloadWorkerOut();
                DownloadBusy = false;
            }
        }
    }
    if (postReset)
        PostDownloadProgress();
}
