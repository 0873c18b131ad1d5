// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <optional>

#include <QtGlobal>

#include "core/DownloadPort.h"
#include "download/HostPauses.h"

class Tpictodownload;

// The one download worker and the order in which it takes the pictures of
// DownloadQueue. The worker is a thread made on the first StartNext and kept
// for the rest of the process (a new thread per picture cost a third of the
// rate with small pictures, bench/connections); one worker means one attempt
// at a time.
//
// The worker takes the next entry itself, under StateLock, which guards the
// queue, and sleeps on a condition while none is due. It looks again when
// woken (StartNext: pictures queued, "Start Checking!") and when the earliest
// waiting entry falls due (its back-off or its host's pause has run out).
// While checking is stopped it takes nothing; after a cancelled attempt it
// waits to be woken.
//
// The order: among the due entries, those never tried go first,
// in queue order; then those being retried, the one due longest first. An
// attempt that failed waits at least as long as it held the worker (Backoff),
// so a slow failing picture costs each healthy one at most one slow attempt.
//
// Threading: StartNext, Busy, RunningWorkers and WaitForWorkers any thread
// but the worker's, without StateLock held; MakeWaitingDue and StopChecking
// the window's thread; Pauses() with StateLock held.
class TDispatcher final
{
public:
    // Wakes the worker to look for a due entry.
    void StartNext();

    // "Start Checking!": every waiting entry is due at once, its back-off
    // starting over, and every paused host is asked again. The caller wakes
    // the worker afterwards.
    void MakeWaitingDue();

    // "Stop Checking!": nothing new starts; a running attempt is not
    // interrupted, and the worker takes nothing after it.
    void StopChecking();

    // An attempt is under way and checking was not stopped since it began.
    bool Busy() const { return m_busy.load(); }

    // 1 while the worker runs an attempt or has yet to look after a wake, else
    // 0: once it is 0 the worker touches nothing of the queue's until woken.
    // Tests wait for 0 so that no attempt outlives them.
    int RunningWorkers() const { return m_attempting.load() || m_woken.load() ? 1 : 0; }

    // Waits, without handling events, until RunningWorkers() is 0 or timeoutMs
    // has passed; true when it is 0. For the end of the program, once
    // shutdown has cancelled the downloads.
    bool WaitForWorkers(int timeoutMs);

    // Hosts that asked for a pause. StateLock held.
    THostPauses &Pauses() { return m_pauses; }

private:
    [[noreturn]] void runWorker();
    // Takes the next due entry (see the order above); with none due, notes
    // how far it looked and when the earliest entry falls due, so that the
    // next look, until then, reads only the entries queued meanwhile: a
    // queue held back by a paused host or back-offs costs a wake nothing per
    // entry. A whole look drops the finished entries first. StateLock held.
    std::shared_ptr<Tpictodownload> takeDueEntry(quint32 now);
    void dropFinished();
    // The position after the last entry looked at; 0 when the next look is a whole one.
    qsizetype firstUnseen() const;
    // The next look is a whole one.
    void forgetLook();

    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_attempting{false};
    std::atomic<bool> m_woken{false}; // written under StateLock

    // Guarded by StateLock.
    THostPauses m_pauses;
    bool m_workerStarted = false;
    // The last entry the latest look read, none of which was due; null when
    // the next look is a whole one. Kept alive here, so it is never taken
    // for another entry at its address.
    std::shared_ptr<Tpictodownload> m_lookedUpTo;
    std::optional<quint32> m_nextDueAt; // the tick at which the earliest waiting entry falls due

    // Wakes the worker (StartNext, MakeWaitingDue), and those waiting for it
    // to be idle (WaitForWorkers); both wait on StateLock.
    std::condition_variable m_wake;
    std::condition_variable m_idle;
};

// The port page checks reach the downloads through: a check's folder gets its
// leftover temporary files swept, queued pictures are dispatched.
TDownloadPort &DispatcherPort();

// The dispatcher of the program; never destroyed, since its worker thread
// waits on it until the process ends.
TDispatcher &Dispatcher();
