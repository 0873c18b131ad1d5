// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <memory>
#include <vector>

#include <QHash>
#include <QList>
#include <QString>

#include "util/RunIds.h"
#include "watch/TchanThread.h"

// The watched threads, in the order they were added: it owns their records,
// finds a record's row by a map, and does the status tick's part for them:
// the threads marked for deletion go once no check holds them, the others
// count down, and the due ones are handed out longest overdue first. The
// thread list (ThreadListView.h) shows one row per record, in this order;
// what changes here tells it which rows to change. No widgets.
//
// Threading: the window's thread. The records themselves may be used by any
// thread (TchanThread.h).
class TThreadModel final
{
public:
    int Count() const { return int(m_records.size()); }
    const std::shared_ptr<TchanThread> &At(int row) const { return m_records[size_t(row)]; }
    // The row of record, or -1 when it has none.
    int RowOf(const TchanThread *record) const;

    // Appends a new watched thread (folder trimmed) with an id of its own;
    // its row is the last. The observer, if any, is told the thread whole.
    std::shared_ptr<TchanThread> Append(const QString &url, const QString &folder, qint32 checkInterval);
    // Puts the threads restored from an earlier run (TchanThread::TRestored),
    // which keep their ids, in their order above the rows this run added
    // before them, as the session keeps them.
    void InsertRestored(const std::vector<std::shared_ptr<TchanThread>> &records);

    // Every record's changes go to observer from now on, and those of every
    // record appended later (none: nowhere); each record there is now is
    // told whole to it first (TchanThread::Observe).
    void SetObserver(std::shared_ptr<TThreadObserver> observer);
    const std::shared_ptr<TThreadObserver> &Observer() const { return m_observer; }

    // The records marked for deletion that no check holds go; returns
    // their rows as they were, last first.
    QList<int> SweepDeleted();

    // Every record counts down at tick now (TchanThread::CountDown); returns
    // those whose interval ran out, now "to check..", longest overdue first
    // (in row order among equals), so that checks waiting for their turn
    // keep that order too.
    QList<std::shared_ptr<TchanThread>> TakeDue(quint32 now);

private:
    void indexRows();

    std::vector<std::shared_ptr<TchanThread>> m_records;
    QHash<const TchanThread *, int> m_rows;
    std::shared_ptr<TThreadObserver> m_observer;
    // The next new thread's id: the run's own range (util/RunIds.h), so that
    // it meets no id a kept session holds.
    quint64 m_nextId = FirstIdOfRun();
};
