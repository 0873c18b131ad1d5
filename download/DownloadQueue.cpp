// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "download/DownloadQueue.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "util/TickCount.h"

TDownloadQueue DownloadQueue;

namespace {

// How far ahead of now the tick due lies; 0 once it is reached.
quint32 msUntil(quint32 due, quint32 now)
{
    return TickReached(due, now) ? 0 : due - now;
}

// No entry waits: no wait is this long (back-offs and pauses are capped at an hour).
constexpr quint32 NoneWaiting = UINT32_MAX;

} // namespace

void TDownloadQueue::Open()
{
    QList<TDownloadQueueEntry> gone;
    std::shared_ptr<TQueueObserver> observer;
    std::lock_guard lock(m_lock);
    gone.swap(m_entries);
    observer.swap(m_observer);
    m_pauses.Clear();
    forgetLook();
    m_taken.clear();
    m_alive = true;
}

void TDownloadQueue::Release()
{
    QList<TDownloadQueueEntry> gone; // freed after the lock is let go
    std::shared_ptr<Tpictodownload> lookedUpTo;
    std::vector<std::shared_ptr<Tpictodownload>> taken;
    std::shared_ptr<TQueueObserver> observer;
    std::lock_guard lock(m_lock);
    gone.swap(m_entries);
    lookedUpTo.swap(m_lookedUpTo);
    taken.swap(m_taken);
    observer.swap(m_observer);
    m_nextDueAt.reset();
    m_alive = false;
}

bool TDownloadQueue::Append(const QList<TDownloadQueueEntry> &entries)
{
    std::lock_guard lock(m_lock);
    if (!m_alive)
        return false;
    for (const TDownloadQueueEntry &entry : entries) {
        if (entry.Item)
            entry.Item->Id = m_nextId++;
    }
    m_entries += entries;
    if (m_observer) {
        for (const TDownloadQueueEntry &entry : entries) {
            if (entry.Item)
                m_observer->EntryPut(*entry.Item);
        }
    }
    return true;
}

bool TDownloadQueue::Restore(const QList<TDownloadQueueEntry> &entries)
{
    std::lock_guard lock(m_lock);
    if (!m_alive)
        return false;
    m_entries += entries;
    forgetLook();
    return true;
}

void TDownloadQueue::SetObserver(std::shared_ptr<TQueueObserver> observer)
{
    std::shared_ptr<TQueueObserver> before; // released after the lock is let go
    std::lock_guard lock(m_lock);
    before.swap(m_observer);
    if (!m_alive)
        return;
    m_observer = std::move(observer);
    if (!m_observer)
        return;
    for (const TDownloadQueueEntry &entry : std::as_const(m_entries)) {
        if (entry.Item && !entry.Item->finished())
            m_observer->EntryPut(*entry.Item);
    }
}

qsizetype TDownloadQueue::Count() const
{
    std::lock_guard lock(m_lock);
    return m_entries.size();
}

QStringList TDownloadQueue::Urls() const
{
    QStringList urls;
    std::lock_guard lock(m_lock);
    urls.reserve(m_entries.size());
    for (const TDownloadQueueEntry &entry : m_entries)
        urls.append(entry.Url);
    return urls;
}

QList<TDownloadQueueEntry> TDownloadQueue::Entries() const
{
    QList<TDownloadQueueEntry> entries;
    std::lock_guard lock(m_lock);
    entries.reserve(m_entries.size());
    for (const TDownloadQueueEntry &entry : m_entries)
        entries.append(entry);
    return entries;
}

TDownloadQueue::TRetryState TDownloadQueue::RetryStateOf(const Tpictodownload &item) const
{
    std::lock_guard lock(m_lock);
    return {item.Waiting, item.Failures, item.RetryAt};
}

void TDownloadQueue::dropFinished()
{
    m_entries.removeIf([this](const TDownloadQueueEntry &entry) {
        if (entry.Item && (!entry.Item->finished() || isTaken(entry.Item.get())))
            return false;
        if (entry.Item && entry.Item->Queued)
            --entry.Item->Queued->Entries;
        return true;
    });
}

qsizetype TDownloadQueue::firstUnseen() const
{
    if (!m_lookedUpTo)
        return 0;
    for (qsizetype n = m_entries.size(); n-- > 0;) {
        if (m_entries.at(n).Item == m_lookedUpTo)
            return n + 1;
    }
    return 0;
}

void TDownloadQueue::forgetLook()
{
    m_lookedUpTo.reset();
    m_nextDueAt.reset();
}

bool TDownloadQueue::isTaken(const Tpictodownload *item) const
{
    return std::any_of(m_taken.begin(), m_taken.end(),
                       [item](const std::shared_ptr<Tpictodownload> &taken) { return taken.get() == item; });
}

// An attempt's end: its entry may be taken again, and may have a new due
// time that the next look must see (a look meanwhile passed it over).
void TDownloadQueue::ended(const Tpictodownload &item)
{
    const auto taken =
        std::find_if(m_taken.begin(), m_taken.end(),
                     [&item](const std::shared_ptr<Tpictodownload> &entry) { return entry.get() == &item; });
    if (taken == m_taken.end())
        return;
    m_taken.erase(taken);
    forgetLook();
}

void TDownloadQueue::ForgetLook()
{
    std::lock_guard lock(m_lock);
    forgetLook();
}

TDownloadQueue::TNext TDownloadQueue::TakeNextDue(quint32 now)
{
    std::lock_guard lock(m_lock);
    if (!m_alive)
        return {};
    // Entries already looked at cannot have fallen due before m_nextDueAt:
    // only the ones appended since need a look. Otherwise the whole queue is
    // looked at again, its finished entries dropped first.
    const bool fellDue = m_nextDueAt && msUntil(*m_nextDueAt, now) == 0;
    const qsizetype start = fellDue ? 0 : firstUnseen();
    if (start == 0) {
        forgetLook();
        dropFinished();
    }

    std::shared_ptr<Tpictodownload> retried; // the retried entry due longest
    quint32 retriedOverdue = 0;
    quint32 earliest =
        m_nextDueAt ? msUntil(*m_nextDueAt, now) : NoneWaiting; // ms until the earliest falls due
    const bool pauses = !m_pauses.IsEmpty();
    for (qsizetype n = start; n < m_entries.size(); ++n) {
        const std::shared_ptr<Tpictodownload> &item = m_entries[n].Item;
        quint32 wait = item->Waiting ? msUntil(item->RetryAt, now) : 0;
        if (pauses) {
            if (const std::optional<quint32> until = m_pauses.PausedUntil(item->Host, now))
                wait = std::max(wait, msUntil(*until, now));
        }
        if (wait > 0) {
            earliest = std::min(earliest, wait);
        } else if (isTaken(item.get())) {
            continue; // its attempt has yet to end
        } else if (item->Failures == 0) {
            forgetLook(); // the attempt changes its entry, and may pause a host
            m_taken.push_back(item);
            return {item, std::nullopt}; // never tried: the first in queue order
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
        m_taken.push_back(retried);
        return {retried, std::nullopt};
    }
    // Nothing due: how far the look went, and when the earliest entry falls due.
    m_lookedUpTo = m_entries.isEmpty() ? nullptr : m_entries.constLast().Item;
    m_nextDueAt = earliest == NoneWaiting ? std::nullopt : std::optional<quint32>(now + earliest);
    return {nullptr, m_nextDueAt};
}

void TDownloadQueue::MakeWaitingDue()
{
    std::lock_guard lock(m_lock);
    for (const TDownloadQueueEntry &entry : std::as_const(m_entries)) {
        if (entry.Item && (entry.Item->Waiting || entry.Item->Failures != 0)) {
            entry.Item->Waiting = false;
            entry.Item->Failures = 0;
            if (m_observer && !entry.Item->finished())
                m_observer->EntryPut(*entry.Item);
        }
    }
    m_pauses.Clear();
    forgetLook();
}

void TDownloadQueue::Finished(Tpictodownload &item)
{
    std::lock_guard lock(m_lock);
    item.Failures = 0;
    item.Waiting = false;
    ended(item);
    if (m_observer)
        m_observer->EntryFinished(item);
}

void TDownloadQueue::Cancelled(Tpictodownload &item)
{
    std::lock_guard lock(m_lock);
    ended(item);
}

TDownloadQueue::TRetry TDownloadQueue::RetryLater(Tpictodownload &item, quint32 now,
                                                  const std::function<TRetry(int failures)> &plan)
{
    std::lock_guard lock(m_lock);
    ++item.Failures;
    const TRetry retry = plan(item.Failures);
    item.RetryAt = now + retry.delayMs;
    item.Waiting = true;
    ended(item);
    if (m_observer)
        m_observer->EntryPut(item);
    if (retry.pauseMs)
        m_pauses.Pause(item.Host, now, *retry.pauseMs);
    return retry;
}

void TDownloadQueue::PauseHost(const QString &host, quint32 now, quint32 pauseMs)
{
    std::lock_guard lock(m_lock);
    m_pauses.Pause(host, now, pauseMs);
}
