#include "download/DownloadWorkers.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "app/SharedState.h"
#include "download/Dispatcher.h"
#include "download/DownloadPicture.h"
#include "download/Tpictodownload.h"

namespace {

std::atomic<int> runningWorkers{0};
// Set on a download worker's thread while it still counts as running.
thread_local bool countedIn = false;
// A dispatch was refused because a worker still counted. Guarded by StateLock.
bool dispatchOwed = false;

// The download worker's thread and the attempt handed to it. At most one
// attempt is handed over at a time: the dispatch hands the next one only once
// the worker of the previous one has counted itself out, which it does after
// taking it.
class TWorkerThread final
{
public:
    quint32 hand(std::shared_ptr<Tpictodownload> &item)
    {
        std::lock_guard lock(m_lock);
        if (!m_started) {
            std::thread thread(&TWorkerThread::run, this);
            m_id = quint32(std::hash<std::thread::id>{}(thread.get_id()));
            thread.detach();
            m_started = true;
        }
        m_next = std::move(item);
        m_wake.notify_one();
        return m_id;
    }

private:
    [[noreturn]] void run()
    {
        for (;;) {
            std::shared_ptr<Tpictodownload> item;
            {
                std::unique_lock lock(m_lock);
                m_wake.wait(lock, [this] { return m_next != nullptr; });
                item = std::move(m_next);
            }
            RunDownloadWorker(std::move(item));
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::shared_ptr<Tpictodownload> m_next;
    bool m_started = false;
    quint32 m_id = 0;
};

} // namespace

quint32 HandToDownloadWorker(std::shared_ptr<Tpictodownload> &item)
{
    // Never destroyed: the thread waits on it until the process ends.
    static TWorkerThread *worker = new TWorkerThread;
    return worker->hand(item);
}

void RunDownloadWorker(std::shared_ptr<Tpictodownload> item)
{
    countedIn = true;
    DownloadPicture(std::move(item));
    bool owed = false;
    {
        // A closing dispatch has counted this worker out already. Without one,
        // a dispatch refused while this worker still counted is made now; it
        // counts the worker out in the step that may start the next one, as a
        // closing dispatch does, so the worker touches nothing once counted out.
        std::lock_guard lock(StateLock);
        if (countedIn)
            owed = std::exchange(dispatchOwed, false);
        if (!owed)
            CountOutCallingWorker();
    }
    if (owed)
        StartNextDownload();
}

int RunningDownloadWorkers()
{
    return runningWorkers.load();
}

bool WaitForDownloadWorkers(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (runningWorkers.load() > 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void CountDownloadWorkerIn()
{
    runningWorkers.fetch_add(1);
}

void CountDownloadWorkerOut()
{
    runningWorkers.fetch_sub(1);
}

bool CallingWorkerCounted()
{
    return countedIn;
}

void CountOutCallingWorker()
{
    if (countedIn) {
        countedIn = false;
        runningWorkers.fetch_sub(1);
    }
}

void OweDispatch()
{
    dispatchOwed = true;
}

void ClearOwedDispatch()
{
    dispatchOwed = false;
}
