// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <functional>
#include <memory>

#include <QHash>
#include <QString>

#include "util/NoticeBatch.h"
#include "watch/ThreadModel.h"

// What the desktop is told about the watched threads, found from their
// records: a thread gone (404), a thread that began failing
// (TchanThread::IsFailing), and a picture given up for good (its thread's
// trouble note ends in the download's ", given up"). Each is told once: a
// thread again only after it stopped failing and began anew, a note only
// when another took its place. It also counts the failing threads, for the
// tray icon's tooltip.
//
// A check's reports (ThreadChanged) tell of the gone and failing threads. The
// notes change without a report, so Tick reads them, NotesPerTick records a
// tick in turn: every tick for up to that many threads, a round of a few
// seconds for ten thousand, at one short lock each.
//
// The records it remembers are kept as weak pointers, so a removed record's
// address taken by a new one is never mistaken for it; only gone, failing and
// given-up records are remembered, and those removed meanwhile are forgotten
// as the tables grow.
//
// Threading: the window's thread, as the thread model.
class TThreadNews final
{
public:
    using TReport = std::function<void(TNoticeKind kind, const QString &subject)>;
    // report is told each piece of news, with the thread's caption as its row shows it.
    TThreadNews(const TThreadModel &model, TReport report);
    Q_DISABLE_COPY_MOVE(TThreadNews)

    static constexpr int NotesPerTick = 1000;

    // A check's report about record (which may have no row any more).
    void ThreadChanged(const TchanThread *record);
    // The status tick: the next NotesPerTick records' picture notes.
    void Tick();
    // The threads failing now.
    int FailingCount();

private:
    using TRemembered = QHash<const TchanThread *, std::weak_ptr<TchanThread>>;
    struct TNoteSeen
    {
        std::weak_ptr<TchanThread> Record;
        QString Note;
    };

    // Whether remembered holds record itself, not one gone at its address.
    static bool holds(const TRemembered &remembered, const TchanThread *record);
    static bool isRemoved(const std::weak_ptr<TchanThread> &record);
    static bool isRemoved(const TNoteSeen &seen);
    // Forgets the records gone, once the table outgrows the model.
    template <typename Table> void forgetRemoved(Table &table) const;
    void readNote(const std::shared_ptr<TchanThread> &record, const QString &givenUp);

    const TThreadModel &m_model;
    const TReport m_report;
    TRemembered m_gone;
    TRemembered m_failing;
    QHash<const TchanThread *, TNoteSeen> m_givenUp;
    int m_nextNote = 0;
};
