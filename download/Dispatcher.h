// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <QtGlobal>

#include "core/DownloadPort.h"
#include "download/HostPauses.h"

class Tpictodownload;

// Which picture of DownloadQueue is tried next, and the one download worker
// that tries it: at most one attempt runs at any time, in the program's one
// worker thread (made on the first dispatch and kept for the rest of the
// process, so a picture does not pay for a new thread: with small pictures
// that cost a third of the rate, bench/connections).
//
// A dispatch drops the finished entries of the queue, wherever they stand, and
// hands the first unfinished entry that is due (never tried, or its back-off
// has run out, and its host not paused) to the worker, unless checking is
// stopped or an attempt still runs. Queue order holds among the due entries.
//
// The rule, in one place: the test-and-start runs under StateLock, which also
// guards the queue, so two overlapping dispatches cannot both start an
// attempt. An attempt counts as running from its dispatch until the dispatch
// it makes at its end has counted it out (after counting in the successor it
// starts, so RunningWorkers() never reads 0 between the two), or, when it
// makes none, until its very last step. A dispatch refused only because an
// attempt still counts while the dispatcher is not busy ("Start Checking!"
// while the stopped attempt runs, or any dispatch while one is ending) is
// owed: the attempt makes it as it ends, so it is not lost. A dispatch refused
// while busy is served by the running attempt's closing dispatch.
//
// Threading: StartNext, Busy, RunningWorkers any thread; StartDue,
// MakeWaitingDue, StopChecking the window's thread; AttemptEnded the worker,
// last thing of an attempt; Pauses() with StateLock held; WaitForWorkers any
// thread but the worker's.
class TDispatcher final
{
public:
    void StartNext();

    // For the status timer's tick: dispatches once the earliest waiting entry
    // has fallen due, or when the worker could not be started before. Cheap
    // when nothing is wanted.
    void StartDue();

    // "Start Checking!": every waiting entry is due at once, its back-off
    // starting over, and every paused host is asked again. The caller
    // dispatches afterwards.
    void MakeWaitingDue();

    // "Stop Checking!": nothing new starts; a running attempt is not
    // interrupted, and its closing dispatch finds checking stopped.
    void StopChecking();

    // The worker at the end of an attempt, once its record is settled:
    // dispatches the next entry unless the attempt was cancelled (then only a
    // dispatch owed to it), and counts the attempt out.
    void AttemptEnded(bool dispatchNext);

    // An attempt is under way and checking was not stopped since it began.
    bool Busy() const { return m_busy.load(); }

    // Attempts dispatched and not yet counted out; after that an attempt
    // touches nothing but the progress relay. Tests wait for 0 so that no
    // attempt outlives them.
    int RunningWorkers() const { return m_running.load(); }

    // Waits, without handling events, until no attempt runs or timeoutMs has
    // passed; true when none runs. For the end of the program, once shutdown
    // has cancelled the downloads.
    bool WaitForWorkers(int timeoutMs) const;

    // Hosts that asked for a pause. StateLock held.
    THostPauses &Pauses() { return m_pauses; }

private:
    std::shared_ptr<Tpictodownload> takeDueEntry(quint32 now);
    // Hands item to the worker thread, making it on the first call. Throws
    // std::system_error when it cannot be made; item is then untouched.
    void hand(std::shared_ptr<Tpictodownload> &item);
    [[noreturn]] void runWorker();
    // Counts the calling worker out if it still counts. StateLock held.
    void countOutCallingWorker();

    // Set on the worker thread while its attempt still counts.
    static thread_local bool t_countedIn;

    std::atomic<bool> m_busy{false};
    std::atomic<int> m_running{0};

    // Guarded by StateLock.
    THostPauses m_pauses;
    bool m_owed = false;          // a dispatch refused while an attempt still counted
    bool m_dispatchWanted = false; // the tick dispatches once m_dispatchAt is reached
    quint32 m_dispatchAt = 0;

    // The worker thread and the attempt handed to it. One at a time: the next
    // is handed over only once the previous attempt has counted itself out,
    // which it does after taking it.
    std::mutex m_workerLock;
    std::condition_variable m_wake;
    std::shared_ptr<Tpictodownload> m_next;
    bool m_workerStarted = false;
};

// The port page checks reach the downloads through: a check's folder gets its
// leftover temporary files swept, queued pictures are dispatched.
TDownloadPort &DispatcherPort();

// The dispatcher of the program; never destroyed, since its worker thread
// waits on it until the process ends.
TDispatcher &Dispatcher();
