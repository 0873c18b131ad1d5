#include "download/Dispatcher.h"

#include <functional>
#include <thread>

#include "app/SharedState.h"
#include "download/DownloadPicture.h"
#include "download/Tpictodownload.h"

// The test-and-start runs under StateLock, which also guards the queue, so two
// overlapping calls cannot both start a worker. A worker that is still running
// counts as busy even after "Stop Checking!" cleared DownloadBusy. The worker's
// own closing dispatch counts it out in the same step, so a call that overlaps
// that dispatch is either refused before it (and the worker's dispatch then
// sees the same queue) or served after it.
void StartNextDownload()
{
    bool postReset = false;
    {
        std::lock_guard lock(StateLock);
        CountOutCallingWorker();
        if (CheckingStopped || !SharedStateAlive() || DownloadBusy || RunningDownloadWorkers() > 0)
            return;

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
