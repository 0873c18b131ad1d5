// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "app/SessionFeed.h"

#include <QDateTime>

// Turns each observer call into a single call on the session store, copying the fields it needs so
// that the store gets records of its own types. Threads and queue entries are matched by their
// ids, previews by their path. A thread's state takes the same conversion whether the thread is
// put or only changed. The queue's retry time is the one value computed here, from the run's ticks
// to UTC milliseconds.
TSessionFeed::TSessionFeed(std::shared_ptr<TSessionStore> store, TClock clock)
    : m_store(std::move(store)), m_clock(std::move(clock))
{
}

TSavedThreadState TSessionFeed::SavedState(const TchanThread::TKept &kept)
{
    TSavedThreadState state;
    state.interval = kept.CheckInterval;
    state.status = kept.Status;
    state.etag = kept.PageETag;
    state.lastModified = kept.PageLastModified;
    state.lastCheckedUtcMs = kept.LastCheckedUtcMs;
    return state;
}

void TSessionFeed::ThreadPut(const TchanThread &record, const TchanThread::TKept &kept,
                             const QStringList &pictureLinks)
{
    m_store->PutThread(TSavedThread{record.Id, record.Url, record.Folder, SavedState(kept), pictureLinks});
}

void TSessionFeed::ThreadChanged(const TchanThread &record, const TchanThread::TKept &kept)
{
    // Only the state goes over; the address, folder and links were handed over by ThreadPut, and
    // later links come through LinksAppended.
    m_store->SetThreadState(record.Id, SavedState(kept));
}

void TSessionFeed::LinksAppended(const TchanThread &record, const QStringList &pictureLinks)
{
    m_store->AppendLinks(record.Id, pictureLinks);
}

void TSessionFeed::ThreadRemoved(const TchanThread &record)
{
    m_store->RemoveThread(record.Id);
}

void TSessionFeed::EntryPut(const Tpictodownload &item)
{
    TSavedQueueEntry entry;
    entry.id = item.Id;
    entry.threadId = item.ThreadId;
    entry.url = item.Url;
    entry.folder = item.Folder;
    entry.failures = item.Failures;
    entry.waiting = item.Waiting;
    if (item.Waiting) {
        // The tick it waits for, as the wall clock's time: ticks mean
        // nothing in another run.
        const quint32 now = m_clock->Now();
        // RetryAt 5000 at tick 2000 gives 3000 ms. A tick already reached must be caught first:
        // 1000 - 1500 in unsigned arithmetic would wrap to 4294966796 ms, a wait of almost 50
        // days.
        const quint32 waitMs = TickReached(item.RetryAt, now) ? 0 : item.RetryAt - now;
        entry.retryAtUtcMs = QDateTime::currentMSecsSinceEpoch() + waitMs;
    }
    m_store->PutQueueEntry(std::move(entry));
}

void TSessionFeed::EntryFinished(const Tpictodownload &item)
{
    m_store->RemoveQueueEntry(item.Id);
}

void TSessionFeed::PreviewAppended(const QString &path)
{
    m_store->AppendPreview(path);
}

void TSessionFeed::PreviewRemoved(const QString &path)
{
    m_store->RemovePreview(path);
}
