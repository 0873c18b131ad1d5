// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include <QString>

#include "net/InternetClient.h"
#include "util/AssignShared.h"
#include "util/HostOfUrl.h"

// The latest trouble with a watched thread's pictures, for its row's tooltip:
// shared by the thread's record and its queue entries. Any thread; each call
// is one step under the note's own lock.
class TPictureTrouble final
{
public:
    // "12:04:40 — 5.jpg: HTTP 503, next try at 12:04:45"; empty when none.
    QString Text() const
    {
        std::lock_guard lock(m_lock);
        return m_text;
    }
    // The trouble with the picture at url.
    void Set(const QString &text, const QString &url)
    {
        std::lock_guard lock(m_lock);
        AssignShared(m_text, text);
        AssignShared(m_url, url);
    }
    // The picture at url gave no trouble after all: a note about it goes.
    void ClearFor(const QString &url)
    {
        std::lock_guard lock(m_lock);
        if (m_url != url)
            return;
        AssignShared(m_text, QString());
        AssignShared(m_url, QString());
    }

private:
    mutable std::mutex m_lock;
    QString m_text;
    QString m_url; // the picture the note tells about
};

// How many of a watched thread's pictures are in the download queue: raised
// by the check that claims them, lowered by the queue when it drops them once
// finished. Shared by the thread's record and its entries, so the check can
// hold the thread to its bound (MaxQueuedPerThread) without walking the
// queue. Any thread.
struct TQueuedCount
{
    std::atomic<qsizetype> Entries{0};
};

// One queued picture. The download queue owns it; the download worker holds a
// reference for the length of its attempt, so the record outlives a queue that
// shutdown released. Url and Folder never change after creation; the two
// counters are written by the worker and read by the dispatcher on any thread.
class Tpictodownload final
{
public:
    Tpictodownload(QString url, QString folder, std::shared_ptr<TPictureTrouble> trouble = nullptr,
                   std::shared_ptr<TQueuedCount> queued = nullptr, TClientOptions client = {},
                   quint64 threadId = 0)
        : Url(std::move(url)), Folder(std::move(folder)), Host(HostOfUrl(Url)), Client(std::move(client)),
          ThreadId(threadId), Trouble(std::move(trouble)), Queued(std::move(queued))
    {
    }

    const QString Url;
    const QString Folder;        // with a trailing '/'
    const QString Host;          // the host Url asks, as HostPauses names it
    const TClientOptions Client; // how the board the picture came from is asked
    const quint64 ThreadId;      // the watched thread it came from (TchanThread::Id); 0: none
    // Of the latest attempt only: each attempt starts them from 0.
    std::atomic<qint32> BytesDone{0};
    std::atomic<qint32> TotalSize{0};

    // Where the worker tells about trouble with this picture; may be null.
    const std::shared_ptr<TPictureTrouble> Trouble;
    // The count of its thread's entries this one is counted in; may be null.
    const std::shared_ptr<TQueuedCount> Queued;

    // Retry state, the download queue's (download/DownloadQueue.h): read and
    // written under its lock only. After an attempt that ended "retry later"
    // the entry waits until the tick count reaches RetryAt; Failures counts
    // such attempts in a row and sets the back-off.
    int Failures = 0;
    bool Waiting = false;
    quint32 RetryAt = 0;
    // The entry's id in the queue, unique among the pictures of a session and
    // kept across runs; given by the queue when appended. Under its lock too.
    quint64 Id = 0;

    // The server's file name box was shown for this picture; it is not shown
    // again for a later attempt.
    std::atomic<bool> NameShown{false};

    // Finished: a complete download, or marked 1/1 (stored empty, file already
    // there, refused for good).
    bool finished() const
    {
        const qint32 done = BytesDone.load();
        return done != 0 && done == TotalSize.load();
    }

    // Marks an entry that needs no further download.
    void markFinished()
    {
        TotalSize = 1;
        BytesDone = 1;
    }
};

// One entry of the download queue: a picture's URL and its record.
struct TDownloadQueueEntry
{
    QString Url;
    std::shared_ptr<Tpictodownload> Item;
};
