// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "core/SharedState.h"

#include <condition_variable>
#include <deque>

#include <QObject>
#include <QPointer>

#include "core/Mailbox.h"
#include "core/PreviewList.h"

std::mutex StateLock;

namespace {
bool Alive = false; // guarded by StateLock
} // namespace
quint32 StartTick = 0;
std::atomic<bool> CancelRequested{false};
std::atomic<bool> CheckingStopped{false};
QString SpeedText;

TWindowPort *WindowPort = nullptr;


bool SharedStateAlive()
{
    return Alive;
}

namespace {

using TWindowCall = std::function<void(TWindowPort &)>;

// The calls posted for the window, waiting to be delivered on its thread.
struct TWindowMail
{
    std::mutex mutex; // taken after StateLock, never before it
    std::deque<TWindowCall> calls;
    TMailbox box;
};

TWindowMail &Mail()
{
    static TWindowMail mail;
    return mail;
}

// Drops the calls not yet delivered; their captures (a waiting worker's
// guard among them) go here, outside every lock.
void DropPendingCalls()
{
    std::deque<TWindowCall> dropped;
    std::lock_guard lock(Mail().mutex);
    dropped.swap(Mail().calls);
}

// Takes the next call out, with Mail().mutex held; the delivery runs it on
// the window's thread.
TMailbox::TDelivery TakeWindowCall()
{
    if (Mail().calls.empty())
        return {};
    TWindowCall call = std::move(Mail().calls.front());
    Mail().calls.pop_front();
    return [call = std::move(call)] {
        // The port is looked up again: the window may have gone between
        // posting and delivery.
        TWindowPort *port;
        {
            std::lock_guard lock(StateLock);
            port = SharedStateAlive() ? WindowPort : nullptr;
        }
        if (port)
            call(*port);
    };
}

// Delivers the calls on the window's thread, one at a time and in the order
// they were posted; lives as a child of the window.
class TWindowMailbox final : public QObject
{
public:
    explicit TWindowMailbox(QObject *window) : QObject(window)
    {
        Mail().box.Watch(this, Mail().mutex, TakeWindowCall);
    }
    ~TWindowMailbox() override;
};

// The mailbox of the window the workers report to; used on its thread only.
QPointer<TWindowMailbox> CurrentMailbox;

TWindowMailbox::~TWindowMailbox()
{
    // The window goes: what it has not taken is dropped.
    if (CurrentMailbox == this)
        DropPendingCalls();
}

} // namespace

void CreateSharedLists(TWindowPort *port)
{
    delete CurrentMailbox;
    DropPendingCalls();
    if (port)
        CurrentMailbox = new TWindowMailbox(port->context());
    PreviewList.Open();
    std::lock_guard lock(StateLock);
    Alive = true;
    SpeedText.clear();
    WindowPort = port;
}

void ReleaseSharedLists()
{
    {
        std::lock_guard lock(StateLock);
        Alive = false;
        WindowPort = nullptr;
    }
    PreviewList.Release();
    DropPendingCalls();
}

void PostToWindow(std::function<void(TWindowPort &)> fn)
{
    std::lock_guard lock(StateLock);
    if (!WindowPort || !SharedStateAlive())
        return;
    {
        std::lock_guard mail(Mail().mutex);
        Mail().calls.push_back(std::move(fn));
    }
    Mail().box.Wake();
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
