// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "download/Dispatcher.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "core/SharedState.h"
#include "core/Tpictodownload.h"
#include "download/DownloadPicture.h"
#include "download/DownloadQueue.h"
#include "download/DownloadStatus.h"
#include "download/Log.h"
#include "download/PartFile.h"
#include "util/TickCount.h"

namespace {

// How far ahead of now the tick due lies; 0 once it is reached.
quint32 msUntil(quint32 due, quint32 now)
{
    return TickReached(due, now) ? 0 : due - now;
}

} // namespace

TDispatcher::TDispatcher()
    : m_finisher([this] { lookAgain(); },
                 [this] {
                     std::lock_guard lock(m_lock);
                     endIfIdle();
                 })
{
}

void TDispatcher::Wake()
{
    std::lock_guard lock(m_lock);
    if (!m_workerStarted) {
        try {
            std::thread(&TDispatcher::runWorker, this).detach();
        } catch (const std::system_error &error) {
            qCWarning(lcDownload) << "no download worker started, tried again at the next wake:"
                                  << error.what();
            return; // no thread now; the next Wake tries again
        }
        m_workerStarted = true;
    }
    m_woken = true;
    m_activity.Begin();
    m_wake.notify_one();
}

// Pictures got their names (or their attempts ended otherwise): the worker
// looks again, which drops the finished entries and sees when the others
// fall due, as after an attempt of its own.
void TDispatcher::lookAgain()
{
    std::lock_guard lock(m_lock);
    m_woken = true;
    m_activity.Begin();
    m_wake.notify_one();
}

bool TDispatcher::IsWorking() const
{
    std::lock_guard lock(m_lock);
    return isWorking();
}

// The finisher's pictures count until they are stored; it wakes the worker
// (under m_lock) before its count falls, so under m_lock the two never both
// read as idle while one hands over to the other.
bool TDispatcher::isWorking() const
{
    return m_attempting || m_woken || m_looking || m_finisher.IsHoldingPictures();
}

void TDispatcher::endIfIdle()
{
    if (!isWorking())
        m_activity.End();
}

void TDispatcher::SetClock(TClock clock)
{
    std::lock_guard lock(m_lock);
    m_clock.swap(clock);
}

void TDispatcher::MakeWaitingDue()
{
    DownloadQueue.MakeWaitingDue();
}

void TDispatcher::StopChecking()
{
    CheckingStopped = true;
}

void TDispatcher::runWorker()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        // Look when woken, or when the earliest waiting entry has fallen due.
        const TClock clock = m_clock; // kept for the look and the attempt
        const quint32 now = clock->Now();
        const bool due = m_nextDueAt && msUntil(*m_nextDueAt, now) == 0;
        if (!m_woken && !due) {
            if (m_nextDueAt)
                m_wake.wait_for(lock, std::chrono::milliseconds(msUntil(*m_nextDueAt, now)));
            else
                m_wake.wait(lock);
            continue;
        }
        // A wake from here on asks for another look.
        m_woken = false;
        m_looking = true;
        m_activity.Begin(); // the look of an entry fallen due comes without a wake
        lock.unlock();

        TDownloadQueue::TNext next;
        if (CheckingStopped) {
            DownloadQueue.ForgetLook(); // the next look, after "Start Checking!", is a whole one
        } else {
            // The bar starts again from 0 for whatever comes next.
            if (DownloadQueue.Count() > 0)
                DownloadStatus().SetPosition(0);
            next = DownloadQueue.TakeNextDue(now);
        }
        std::shared_ptr<Tpictodownload> item = std::move(next.item);
        const bool attempting = item != nullptr;
        if (!attempting)
            m_finisher.DropSpares(); // nothing is fetched for now

        lock.lock();
        m_looking = false;
        m_nextDueAt = next.dueAt;
        m_attempting = attempting;
        endIfIdle();

        lock.unlock();
        const bool goOn = attempting && DownloadPicture(std::move(item), clock, &m_finisher);
        if (attempting && !goOn)
            m_finisher.DropSpares(); // cancelled: nothing is fetched until a wake
        lock.lock();
        if (m_attempting) {
            m_attempting = false;
            // After a cancelled attempt the worker waits to be woken, unless
            // it was woken meanwhile ("Start Checking!" while it ended).
            if (goOn)
                m_woken = true;
            endIfIdle();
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
        bool Enqueue(const QList<TDownloadQueueEntry> &entries) override
        {
            if (!DownloadQueue.Append(entries))
                return false;
            Dispatcher().Wake();
            return true;
        }
    };
    static TPort port;
    return port;
}
