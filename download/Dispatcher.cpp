// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "download/Dispatcher.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>

#include "core/SharedState.h"
#include "core/Tpictodownload.h"
#include "download/DownloadPicture.h"
#include "download/PartFile.h"
#include "download/ProgressRelay.h"
#include "util/TickCount.h"

namespace {

// How far ahead of now the tick due lies; 0 once it is reached.
quint32 Ahead(quint32 due, quint32 now)
{
    return TickReached(due, now) ? 0 : due - now;
}

// No entry waits: no wait is this long (back-offs and pauses are capped at an hour).
constexpr quint32 NoneWaiting = UINT32_MAX;

} // namespace

void TDispatcher::dropFinished()
{
    DownloadQueue->removeIf([](const TDownloadQueueEntry &entry) {
        if (entry.Item && !entry.Item->finished())
            return false;
        if (entry.Item && entry.Item->Queued)
            --entry.Item->Queued->Entries;
        return true;
    });
}

qsizetype TDispatcher::firstUnseen() const
{
    if (!m_lookedUpTo)
        return 0;
    for (qsizetype n = DownloadQueue->size(); n-- > 0;) {
        if (DownloadQueue->at(n).Item == m_lookedUpTo)
            return n + 1;
    }
    return 0; // not there (another queue): everything is unseen
}

std::shared_ptr<Tpictodownload> TDispatcher::takeDueEntry(quint32 now)
{
    // Entries already looked at cannot have fallen due before m_nextDueAt:
    // only the ones queued since need a look. Otherwise the whole queue is
    // looked at again, and its finished entries dropped first.
    const bool fellDue = m_nextDueAt && Ahead(*m_nextDueAt, now) == 0;
    const qsizetype start = fellDue ? 0 : firstUnseen();
    if (start == 0) {
        forgetLook();
        dropFinished();
    }

    std::shared_ptr<Tpictodownload> retried; // the retried entry due longest
    quint32 retriedOverdue = 0;
    quint32 earliest = m_nextDueAt ? Ahead(*m_nextDueAt, now) : NoneWaiting; // ms until the earliest falls due
    const bool pauses = !m_pauses.IsEmpty();
    const TDownloadQueue &queue = *DownloadQueue;
    for (qsizetype n = start; n < queue.size(); ++n) {
        const std::shared_ptr<Tpictodownload> &item = queue[n].Item;
        quint32 wait = item->Waiting ? Ahead(item->RetryAt, now) : 0;
        if (pauses) {
            if (const std::optional<quint32> until = m_pauses.PausedUntil(item->Host, now))
                wait = std::max(wait, Ahead(*until, now));
        }
        if (wait > 0) {
            earliest = std::min(earliest, wait);
        } else if (item->Failures == 0) {
            forgetLook();
            return item; // never tried: the first in queue order
        } else {
            const quint32 overdue = item->Waiting ? now - item->RetryAt : 0;
            if (!retried || overdue > retriedOverdue) {
                retried = item;
                retriedOverdue = overdue;
            }
        }
    }
    if (retried) {
        forgetLook();
        return retried;
    }
    // Nothing due: remember how far the look went and when the earliest
    // entry falls due.
    m_lookedUpTo = queue.isEmpty() ? nullptr : queue.constLast().Item;
    m_nextDueAt = earliest == NoneWaiting ? std::nullopt : std::optional<quint32>(now + earliest);
    return nullptr;
}

void TDispatcher::forgetLook()
{
    // The attempt about to run changes its entry, and may pause a host.
    m_lookedUpTo.reset();
    m_nextDueAt.reset();
}

void TDispatcher::StartNext()
{
    std::lock_guard lock(StateLock);
    if (!m_workerStarted) {
        try {
            std::thread(&TDispatcher::runWorker, this).detach();
        } catch (const std::system_error &) {
            return; // no thread now; the next StartNext tries again
        }
        m_workerStarted = true;
    }
    m_woken = true;
    m_wake.notify_one();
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
    forgetLook();
}

void TDispatcher::StopChecking()
{
    CheckingStopped = true;
    m_busy = false;
}

bool TDispatcher::WaitForWorkers(int timeoutMs)
{
    std::unique_lock lock(StateLock);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return RunningWorkers() == 0; });
}

void TDispatcher::runWorker()
{
    std::unique_lock lock(StateLock);
    for (;;) {
        // Look when woken, or when the earliest waiting entry has fallen due.
        const quint32 now = GetTickCount();
        const bool due = m_nextDueAt && Ahead(*m_nextDueAt, now) == 0;
        if (!m_woken && !due) {
            if (m_nextDueAt)
                m_wake.wait_for(lock, std::chrono::milliseconds(Ahead(*m_nextDueAt, now)));
            else
                m_wake.wait(lock);
            continue;
        }

        std::shared_ptr<Tpictodownload> item;
        bool resetBar = false;
        if (CheckingStopped || !SharedStateAlive()) {
            forgetLook(); // the next look, after "Start Checking!", is a whole one
        } else {
            // The bar starts again from 0 for whatever comes next.
            resetBar = !DownloadQueue->isEmpty() && StoreDownloadPosition(0);
            item = takeDueEntry(now);
        }
        m_woken = false;
        m_attempting = item != nullptr;
        m_busy = item != nullptr;
        if (!item)
            m_idle.notify_all();

        lock.unlock();
        if (resetBar)
            PostDownloadProgress();
        const bool goOn = item && DownloadPicture(std::move(item));
        lock.lock();
        if (m_attempting) {
            m_busy = false;
            m_attempting = false;
            // After a cancelled attempt the worker waits to be woken, unless
            // it was woken meanwhile ("Start Checking!" while it ended).
            if (goOn)
                m_woken = true;
            if (!m_woken)
                m_idle.notify_all();
        }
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
