// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include <QtGlobal>

#include "core/DownloadPort.h"
#include "download/PictureFinisher.h"
#include "util/TickCount.h"
#include "util/WorkerThreads.h"

class Tpictodownload;

// The one download worker. It is a thread made on the first Wake and
// kept for the rest of the process (a new thread per picture cost a third of
// the rate with small pictures, bench/connections); one worker means one
// attempt at a time.
//
// The worker takes the next due entry itself from the download queue (whose
// order rule is in download/DownloadQueue.h), and sleeps on a condition
// while none is due. It looks again when woken (Wake: pictures queued,
// "Start Checking!") and when the earliest waiting entry falls due (its
// back-off or its host's pause has run out). While checking is stopped it
// takes nothing; after a cancelled attempt it waits to be woken. An attempt
// that failed waits at least as long as it held the worker (Backoff), so a
// slow failing picture costs each healthy one at most one slow attempt.
//
// A picture whose body came whole goes to the finisher (download/
// PictureFinisher.h), which gives it its name while the worker takes the next
// entry; the finisher wakes the worker once it has recorded their ends, as
// the end of an attempt does.
//
// Threading: Wake and IsWorking any thread
// but the worker's; MakeWaitingDue and StopChecking the window's thread. The
// dispatcher's own lock guards its wake-ups and is never held while the
// queue is asked or a picture downloaded or stored.
class TDispatcher final
{
public:
    TDispatcher();

    // Wakes the worker to look for a due entry.
    void Wake();

    // The clock back-offs and pauses are counted by (the system's unless
    // set): the window gives its own. An attempt under way keeps the clock
    // it began with.
    void SetClock(TClock clock);

    // "Start Checking!": every waiting entry is due at once, its back-off
    // starting over, and every paused host is asked again. The caller wakes
    // the worker afterwards.
    void MakeWaitingDue();

    // "Stop Checking!": nothing new starts; a running attempt is not
    // interrupted, and the worker takes nothing after it.
    void StopChecking();

    // Whether the worker runs an attempt, looks at the queue or has yet to
    // look after a wake, or pictures wait for their names: once it is false
    // neither the worker nor the finisher touches anything of the queue's
    // until woken. The same span is counted as a worker's activity
    // (util/WorkerThreads.h), which the end of the program waits for.
    bool IsWorking() const;

private:
    [[noreturn]] void runWorker();
    void lookAgain();
    // IsWorking, under m_lock.
    bool isWorking() const;
    // Counts the activity out once nothing is left to do. Under m_lock.
    void endIfIdle();

    // The worker's steps, read together under m_lock: each hands over to
    // the next while it holds the lock (a wake to the look, the look to the
    // attempt, the attempt to the next wake), so no reader finds it between
    // two of them.
    bool m_attempting = false; // guarded by m_lock
    bool m_woken = false;      // guarded by m_lock
    bool m_looking = false;    // guarded by m_lock

    mutable std::mutex m_lock;
    bool m_workerStarted = false;   // guarded by m_lock
    TClock m_clock = SystemTicks(); // guarded by m_lock
    std::optional<quint32>
        m_nextDueAt; // guarded by m_lock: the tick at which the earliest waiting entry falls due

    // Wakes the worker (Wake); waits on m_lock.
    std::condition_variable m_wake;
    TWorkerActivity m_activity; // begun and ended under m_lock

    TPictureFinisher m_finisher;
};

// The port page checks reach the downloads through: a check's folder gets its
// leftover temporary files swept, queued pictures are appended to the
// download queue and the worker woken.
TDownloadPort &DispatcherPort();

// The dispatcher of the program; never destroyed, since its worker thread
// waits on it until the process ends.
TDispatcher &Dispatcher();
