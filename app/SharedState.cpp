#include "app/SharedState.h"

#include <condition_variable>

#include <QMetaObject>
#include <QObject>

std::mutex StateLock;

std::unique_ptr<QStringList> PreviewList;
std::unique_ptr<TDownloadQueue> DownloadQueue;
std::unique_ptr<QStringList> RecentFolders;
quint32 StartTick = 0;
std::atomic<bool> DownloadBusy{false};
std::atomic<bool> CancelRequested{false};
std::atomic<bool> CheckingStopped{false};
std::atomic<bool> SlideshowPaused{true};
TThreadInfo DownloadThread;
QString CurrentPicturePath;
QString MenuPicturePath;
int PreviewIndex = -1;
QString SpeedText;

TWindowPort *WindowPort = nullptr;

QString ImageHostBaseUrl = QString::fromLatin1(DefaultImageHostBaseUrl);
QString UserAgent = QString::fromLatin1(DefaultUserAgent);

bool SharedStateAlive()
{
    return PreviewList && DownloadQueue;
}

void CreateSharedLists(TWindowPort *port)
{
    std::lock_guard lock(StateLock);
    PreviewList = std::make_unique<QStringList>();
    DownloadQueue = std::make_unique<TDownloadQueue>();
    SpeedText.clear();
    WindowPort = port;
}

void ReleaseSharedLists()
{
    std::lock_guard lock(StateLock);
    PreviewList.reset();
    DownloadQueue.reset();
    WindowPort = nullptr;
}

void PostToWindow(std::function<void(TWindowPort &)> fn)
{
    std::lock_guard lock(StateLock);
    if (!WindowPort || !SharedStateAlive())
        return;
    // The port is looked up again on the window's thread: the window may have
    // gone between posting and delivery.
    QMetaObject::invokeMethod(
        WindowPort->context(),
        [fn = std::move(fn)] {
            TWindowPort *port;
            {
                std::lock_guard lock(StateLock);
                port = SharedStateAlive() ? WindowPort : nullptr;
            }
            if (port)
                fn(*port);
        },
        Qt::QueuedConnection);
}

namespace {
// Wakes the waiting worker when it is destroyed: after the posted call ran, or
// when the event loop dropped it without running it.
struct Waker
{
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
};

struct WakeOnDestroy
{
    std::shared_ptr<Waker> waker;
    ~WakeOnDestroy()
    {
        std::lock_guard lock(waker->m);
        waker->done = true;
        waker->cv.notify_all();
    }
};
} // namespace

void RunOnWindowAndWait(std::function<void(TWindowPort &)> fn)
{
    auto waker = std::make_shared<Waker>();
    {
        std::shared_ptr<WakeOnDestroy> guard(new WakeOnDestroy{waker});
        PostToWindow([fn = std::move(fn), guard](TWindowPort &port) { fn(port); });
    }
    // Whether posted or not, the guard's last copy goes with the posted call.
    std::unique_lock lock(waker->m);
    waker->cv.wait(lock, [&] { return waker->done; });
}
