// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "core/SharedState.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include <QObject>
#include <QPointer>

#include "core/Mailbox.h"
#include "core/PreviewList.h"

quint32 StartTick = 0;
std::atomic<bool> CancelRequested{false};
std::atomic<bool> CheckingStopped{false};

namespace {

using TWindowCall = std::function<void(TWindowPort &)>;

// The calls posted for the window, waiting to be delivered on its thread,
// and the window they go to.
struct TWindowMail
{
    std::mutex mutex;
    TWindowPort *port = nullptr; // none before the window's start and after its close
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

TWindowPort *CurrentPort()
{
    std::lock_guard lock(Mail().mutex);
    return Mail().port;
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
        if (TWindowPort *port = CurrentPort())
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
    std::lock_guard lock(Mail().mutex);
    Mail().port = port;
}

void ReleaseSharedLists()
{
    ForgetWindow(CurrentPort());
    PreviewList.Release();
    DropPendingCalls();
}

void ForgetWindow(TWindowPort *port)
{
    std::lock_guard lock(Mail().mutex);
    if (Mail().port == port)
        Mail().port = nullptr;
}

void PostToWindow(std::function<void(TWindowPort &)> fn)
{
    {
        std::lock_guard lock(Mail().mutex);
        if (!Mail().port)
            return; // fn, and what it holds, go after the lock is let go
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
