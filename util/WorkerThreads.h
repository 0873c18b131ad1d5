// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <functional>
#include <string>

// The worker threads that come and go (page checks, picture decodes), counted
// from their first step to their very last, and the work of the threads that
// stay (the download worker, the finisher), counted while it runs, so that the
// end of the program waits for all of them at once: once none is counted,
// nothing of theirs runs while the program's static objects and libraries are
// torn down. Any thread.

// How long the end of the program waits for its workers, in all: the 2
// seconds the manual promises. Every wait at the end (the picture loader's
// for its decodes, main's for the download worker and the rest) takes from
// one deadline started when the event loop ends; whatever still runs then
// is left behind.
inline constexpr int ExitWaitMs = 2000;

// Starts work on a detached thread of its own, counted from its first step
// (CountThisWorkerThread) to its last. False when no thread can be made now
// (the system's limit on threads or memory): failure then says why, and work
// has not run.
bool StartWorkerThread(std::function<void()> work, std::string &failure);

// The work of a thread that stays for the program's life: counted from Begin
// to End, each of which counts once however often it comes. The owner calls
// both under a lock of its own, so they come in the order its state changes.
class TWorkerActivity final
{
public:
    void Begin();
    void End();

private:
    bool m_counted = false; // guarded by the count's lock
};

// A worker thread calls this as its first step, before any other object of
// its own thread (a thread's objects go in the reverse order they came, so it
// is counted out only after its connections and buffers are gone).
void CountThisWorkerThread();

// Waits until no worker thread and no activity is counted, or timeoutMs has
// passed; true when none is.
bool WaitForWorkerThreads(int timeoutMs);
