// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>
#include <memory>

#include <QString>

#include "util/HostOfUrl.h"

// The latest trouble with a watched thread's pictures, for its row's tooltip:
// shared by the thread's record and its queue entries, guarded by StateLock.
struct TPictureTrouble
{
    QString Text; // "12:04:40 — 5.jpg: HTTP 503, next try at 12:04:45"; empty when none
    QString Url;  // the picture it tells about
};

// How many of a watched thread's pictures are in DownloadQueue: raised by the
// check that queues them, lowered by the dispatcher when it drops them once
// finished. Shared by the thread's record and its entries, so the check can
// hold the thread to its bound (MaxQueuedPerThread) without walking the
// queue; guarded by StateLock.
struct TQueuedCount
{
    qsizetype Entries = 0;
};

// One queued picture. The download queue owns it; the download worker holds a
// reference for the length of its attempt, so the record outlives a queue that
// shutdown released. Url and Folder never change after creation; the two
// counters are written by the worker and read by the dispatcher on any thread.
class Tpictodownload final
{
public:
    Tpictodownload(QString url, QString folder, std::shared_ptr<TPictureTrouble> trouble = nullptr,
                   std::shared_ptr<TQueuedCount> queued = nullptr)
        : Url(std::move(url)), Folder(std::move(folder)), Host(HostOfUrl(Url)), Trouble(std::move(trouble)),
          Queued(std::move(queued))
    {
    }

    const QString Url;
    const QString Folder; // with a trailing '/'
    const QString Host;   // the host Url asks, as HostPauses names it
    // Of the latest attempt only: each attempt starts them from 0.
    std::atomic<qint32> BytesDone{0};
    std::atomic<qint32> TotalSize{0};

    // Where the worker tells about trouble with this picture; may be null.
    const std::shared_ptr<TPictureTrouble> Trouble;
    // The count of its thread's entries this one is counted in; may be null.
    const std::shared_ptr<TQueuedCount> Queued;

    // Retry state, guarded by StateLock. After an attempt that ended "retry
    // later" the entry waits until the tick count reaches RetryAt; Failures
    // counts such attempts in a row and sets the back-off.
    int Failures = 0;
    bool Waiting = false;
    quint32 RetryAt = 0;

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
