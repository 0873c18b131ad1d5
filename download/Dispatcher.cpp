// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "download/Dispatcher.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "core/SharedState.h"
#include "core/Tpictodownload.h"
#include "download/DownloadPicture.h"
#include "download/PartFile.h"
#include "download/ProgressRelay.h"
#include "util/TickCount.h"

namespace {

// Retry after a refused thread creation.
constexpr quint32 ThreadRetryMs = 1000;

// How far ahead of now the tick due lies; 0 once it is reached.
quint32 Ahead(quint32 due, quint32 now)
{
    return TickReached(due, now) ? 0 : due - now;
}

} // namespace

thread_local bool TDispatcher::t_countedIn = false;

// Drops the finished entries and gives the first due unfinished one: never
// tried or its back-off run out, and its host not paused. With none due,
// notes when the earliest falls due. StateLock held.
std::shared_ptr<Tpictodownload> TDispatcher::takeDueEntry(quint32 now)
{
    std::shared_ptr<Tpictodownload> due;
    bool waiting = false;
    quint32 earliest = 0; // ahead of now
    const bool pauses = !m_pauses.IsEmpty();
    for (qsizetype i = 0; i < DownloadQueue->size();) {
        const std::shared_ptr<Tpictodownload> &item = (*DownloadQueue)[i].Item;
        if (!item || item->finished()) {
            DownloadQueue->removeAt(i);
            continue;
        }
        if (!due) {
            quint32 wait = item->Waiting ? Ahead(item->RetryAt, now) : 0;
            if (pauses) {
                if (const std::optional<quint32> until = m_pauses.PausedUntil(item->Host, now))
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
    m_dispatchWanted = !due && waiting;
    m_dispatchAt = now + earliest;
    return due;
}


void TDispatcher::StartNext()
{
    bool postReset = false;
    {
        std::lock_guard lock(StateLock);
        // The calling worker, if it still counts, is counted out as this
        // step ends: after a successor started here has been counted in.
        struct TCountOutOnExit
        {
            TDispatcher *dispatcher;
            ~TCountOutOnExit() { dispatcher->countOutCallingWorker(); }
        } const countOut{this};
        if (CheckingStopped || !SharedStateAlive() || m_busy)
            return;
        if (m_running.load() > (t_countedIn ? 1 : 0)) {
            m_owed = true;
            return;
        }
        m_owed = false;

        if (!DownloadQueue->isEmpty())
            postReset = StoreDownloadPosition(0);
        std::shared_ptr<Tpictodownload> item = takeDueEntry(GetTickCount());
        if (item) {
            m_busy = true;
            m_running.fetch_add(1);
            try {
                hand(item);
            } catch (...) {
                // No thread: the entry stays; the status timer asks again shortly.
                m_running.fetch_sub(1);
                m_busy = false;
                m_dispatchWanted = true;
                m_dispatchAt = GetTickCount() + ThreadRetryMs;
            }
        }
    }
    if (postReset)
        PostDownloadProgress();
}

void TDispatcher::StartDue()
{
    {
        std::lock_guard lock(StateLock);
        if (!m_dispatchWanted || !TickReached(m_dispatchAt, GetTickCount()))
            return;
    }
    StartNext();
}

void TDispatcher::MakeWaitingDue()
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
    m_pauses.Clear();
    m_dispatchWanted = false;
}

void TDispatcher::StopChecking()
{
    CheckingStopped = true;
    m_busy = false;
}

void TDispatcher::AttemptEnded(bool dispatchNext)
{
    m_busy = false;
    if (dispatchNext)
        StartNext();
    bool owed = false;
    {
        // A closing dispatch has counted this attempt out already. Without
        // one, a dispatch refused while it still counted is made now; it
        // counts the attempt out in the step that may start the next one, as
        // a closing dispatch does, so the worker touches nothing once counted
        // out.
        std::lock_guard lock(StateLock);
        if (t_countedIn)
            owed = std::exchange(m_owed, false);
        if (!owed)
            countOutCallingWorker();
    }
    if (owed)
        StartNext();
}

bool TDispatcher::WaitForWorkers(int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_running.load() > 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void TDispatcher::countOutCallingWorker()
{
    if (t_countedIn) {
        t_countedIn = false;
        m_running.fetch_sub(1);
    }
}

void TDispatcher::hand(std::shared_ptr<Tpictodownload> &item)
{
    std::lock_guard lock(m_workerLock);
    if (!m_workerStarted) {
        std::thread(&TDispatcher::runWorker, this).detach();
        m_workerStarted = true;
    }
    m_next = std::move(item);
    m_wake.notify_one();
}

void TDispatcher::runWorker()
{
    for (;;) {
        std::shared_ptr<Tpictodownload> item;
        {
            std::unique_lock lock(m_workerLock);
            m_wake.wait(lock, [this] { return m_next != nullptr; });
            item = std::move(m_next);
        }
        t_countedIn = true;
        DownloadPicture(std::move(item)); // ends with AttemptEnded
    }
}

TDispatcher &Dispatcher()
{
    // Never destroyed: the worker thread waits on it until the process ends.
    static TDispatcher *dispatcher = new TDispatcher;
    return *dispatcher;
}

TDownloadPort &DispatcherPort()
{
    class TPort final : public TDownloadPort
    {
    public:
        void FolderInUse(const QString &folder) override { RemoveOrphanPartFilesOnce(folder); }
        void PicturesQueued() override { Dispatcher().StartNext(); }
    };
    static TPort port;
    return port;
}
