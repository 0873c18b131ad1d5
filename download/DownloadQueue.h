// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QList>
#include <QStringList>

#include "core/Tpictodownload.h"
#include "download/HostPauses.h"
#include "util/RunIds.h"

// The pictures waiting to be downloaded, their retry state and the hosts that
// asked for a pause, and the order in which they are taken: among the due
// entries, those never tried go first, in queue order; then those being
// retried, the one due longest first. A picture of a paused host is not due.
//
// An entry taken is its attempt's until the attempt's end is recorded
// (Finished, RetryLater or Cancelled), which may come on another thread once
// the next entries are taken (the picture's name is given by the download
// finisher): until then no look takes it again or drops it.
//
// A look that finds nothing due notes how far it read and when the earliest
// entry falls due; until then the next look reads only the entries appended
// since, so a queue held back by a paused host or by back-offs costs a look
// nothing per entry. A whole look drops the finished entries first.
//
// Threading: every call, any thread; each is one step under the queue's own
// lock, which is held while nothing else is called but the plans RetryLater
// is given (pure) and the observer's calls (TQueueObserver), which only hand
// the change on. Checks append (through the dispatcher's port), the
// download worker takes and records its ends, the window counts and makes
// the waiting due. Between Open and Release the queue is alive; before and
// after it every call finds it empty and changes nothing. An entry's retry
// state (Failures, Waiting, RetryAt) is the queue's, changed only here.
class TQueueObserver;

class TDownloadQueue final
{
public:
    TDownloadQueue() = default;
    TDownloadQueue(const TDownloadQueue &) = delete;
    TDownloadQueue &operator=(const TDownloadQueue &) = delete;

    // An empty queue without pauses, alive (the window's start).
    void Open();
    // Empties the queue and ends it (the window's close).
    void Release();

    // Appends entries in their order, each given an id (Tpictodownload::Id);
    // false, with nothing appended, once released. An entry's thread count
    // (Tpictodownload::Queued) is raised by the check that made it and
    // lowered here when the entry is dropped.
    bool Append(const QList<TDownloadQueueEntry> &entries);
    // Appends entries kept from an earlier run, with their ids and retry
    // state as given (their RetryAt ticks of this run), without telling the
    // observer, which holds them; false once released. Their thread counts
    // are raised by the caller.
    bool Restore(const QList<TDownloadQueueEntry> &entries);

    // Every change of an entry goes to observer from now on (none:
    // nowhere), until Release; it is told every unfinished entry there is
    // now first.
    void SetObserver(std::shared_ptr<TQueueObserver> observer);
    qsizetype Count() const;
    // Every entry's URL, in queue order.
    QStringList Urls() const;
    // Every entry, in queue order, in a list of its own.
    QList<TDownloadQueueEntry> Entries() const;

    // An entry's retry state as it is now.
    struct TRetryState
    {
        bool waiting = false;
        int failures = 0;    // attempts in a row that ended "retry later"
        quint32 retryAt = 0; // the tick it waits for while waiting
    };
    TRetryState RetryStateOf(const Tpictodownload &item) const;

    // What a look found: the entry to download next, or none, and then when
    // the earliest waiting entry falls due (none when none waits).
    struct TNext
    {
        std::shared_ptr<Tpictodownload> item;
        std::optional<quint32> dueAt; // a tick
    };
    TNext TakeNextDue(quint32 now);
    // The next look reads the whole queue.
    void ForgetLook();

    // "Start Checking!": every waiting entry is due at once, its back-off
    // starting over, and every paused host is asked again.
    void MakeWaitingDue();

    // The end of an attempt that stored item or gave it up: its back-off
    // starts over.
    void Finished(Tpictodownload &item);
    // The end of a cancelled attempt: the entry is as it was before it.
    void Cancelled(Tpictodownload &item);
    // The end of an attempt to be tried again. plan gets the failures in a
    // row, this one counted, and gives the back-off and the host's pause, if
    // any: the entry waits the back-off from now, its host the pause.
    struct TRetry
    {
        quint32 delayMs = 0;
        std::optional<quint32> pauseMs;
    };
    TRetry RetryLater(Tpictodownload &item, quint32 now, const std::function<TRetry(int failures)> &plan);

    // No picture of host is due for pauseMs from now (see THostPauses).
    void PauseHost(const QString &host, quint32 now, quint32 pauseMs);

private:
    void dropFinished();
    qsizetype firstUnseen() const;
    void forgetLook();
    bool isTaken(const Tpictodownload *item) const;
    void ended(const Tpictodownload &item);

    mutable std::mutex m_lock;
    bool m_alive = false;
    QList<TDownloadQueueEntry> m_entries;
    THostPauses m_pauses;
    // The last entry the latest look read, none of which was due; null when
    // the next look is a whole one. Kept alive here, so it is never taken for
    // another entry at its address.
    std::shared_ptr<Tpictodownload> m_lookedUpTo;
    std::optional<quint32> m_nextDueAt; // when the earliest entry it saw falls due
    // The entries taken whose attempts have not ended: one, and those waiting
    // for their names behind it (download/PictureFinisher.h bounds them).
    std::vector<std::shared_ptr<Tpictodownload>> m_taken;
    std::shared_ptr<TQueueObserver> m_observer;
    // The next entry's id: the run's own range (util/RunIds.h).
    quint64 m_nextId = FirstIdOfRun();
};

// What the changes of the download queue are told to: the session kept
// across runs (app/SessionKeeper.h). Called with the queue's lock held, on
// the thread that made the change, so the changes arrive in their order and
// the entry's retry state may be read: a call only hands the change on.
class TQueueObserver
{
public:
    virtual ~TQueueObserver() = default;
    // The entry is new, or its retry state changed.
    virtual void EntryPut(const Tpictodownload &item) = 0;
    // The entry is finished: stored, there already or given up.
    virtual void EntryFinished(const Tpictodownload &item) = 0;
};

// The download queue of the program.
extern TDownloadQueue DownloadQueue;
