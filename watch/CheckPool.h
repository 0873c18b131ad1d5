// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include <QString>

// Where page checks run: at most a few at a time to one host, so that a board
// sees a steady trickle of page reads instead of hundreds at once, and the
// process holds a few threads instead of one per check. A check asked for
// while its host has no free place waits its turn; the waiting ones run in
// the order they were asked for, those asked for now (a thread just added,
// "Check thread") before those merely due.
//
// A worker thread runs one check, then the longest-waiting check of any host
// with a free place, and ends when none waits. At most MaxChecksPerHost run to
// one host and MaxCheckWorkers in all.
//
// Eight per host: 500 watched threads checked every 30 s on the soak's board,
// whose pages take 0.48 s on average (one in five up to 3.3 s), had their
// pages read a median of 2.0 s (longest 6.9 s) after their interval with
// eight at a time, 9.6 s (17.1 s) with six and 31.5 s (41.3 s) with four:
// one round of all pages took 30, 39 and 61 s (bench/soak --checks-per-host).
//
// Threading: any thread may call Start and the figures; a check runs on a
// worker and may itself call Start.
class TCheckPool final
{
public:
    using TCheck = std::function<void()>;

    static constexpr int MaxChecksPerHost = 8;
    static constexpr int MaxCheckWorkers = 16;

    // Whether a check was asked for by the user (it goes ahead of those
    // waiting that are merely due) or by its interval.
    enum class TAskedBy { Schedule, User };

    // Runs check for host now if the host has a free place, else once its
    // turn comes. Throws std::system_error when no thread can be made and no
    // worker runs that could take the check later; the check is then dropped.
    void Start(const QString &host, TCheck check, TAskedBy askedBy = TAskedBy::Schedule);

    // Checks waiting for their turn, and workers running, right now.
    int Waiting() const;
    int Workers() const;
    // The most workers that ran at once since the start or the last call of
    // ResetPeak.
    int PeakWorkers() const;
    void ResetPeak();

    // Tests and benchmarks lower or raise the limits (1 at least each);
    // checks already running keep theirs.
    void SetLimits(int perHost, int workers);

private:
    struct TWaiting
    {
        quint64 order = 0; // those asked for now below DueOrders, the due ones from it
        TCheck check;
    };
    static constexpr quint64 DueOrders = quint64(1) << 62;
    struct THost
    {
        int running = 0;
        std::deque<TWaiting> waiting;
    };

    void work(QString host, TCheck check);
    // Puts check in its host's line, behind those of its turn and ahead of
    // those due when it is asked for now. Call with m_lock held.
    void enqueue(THost &slot, TCheck check, TAskedBy askedBy);
    // The host whose longest-waiting check goes next: it has a free place,
    // and of all such hosts its check was asked for first. Null when none.
    std::map<QString, THost>::iterator nextHost();
    void dropIfIdle(std::map<QString, THost>::iterator host);

    mutable std::mutex m_lock;
    std::map<QString, THost> m_hosts; // only hosts with checks running or waiting
    quint64 m_nextNow = 0;
    quint64 m_nextDue = DueOrders;
    int m_waiting = 0;
    int m_workers = 0;
    int m_peakWorkers = 0;
    int m_perHost = MaxChecksPerHost;
    int m_maxWorkers = MaxCheckWorkers;
};

// The pool of every page check of the program.
TCheckPool &CheckPool();
