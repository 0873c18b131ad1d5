// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

// The worker threads that come and go (page checks, picture decodes), counted
// from their first step to their very last, so that the end of the program
// can wait for them: once none is left, nothing of theirs runs while the
// program's static objects and libraries are torn down. Any thread.

// How long the end of the program waits for its workers, in all: the 2
// seconds the manual promises. Every wait at the end (the picture loader's
// for its decodes, main's for the download worker and the rest) takes from
// one deadline started when the event loop ends; whatever still runs then
// is left behind.
inline constexpr int ExitWaitMs = 2000;

// A worker thread calls this as its first step, before any other object of
// its own thread (a thread's objects go in the reverse order they came, so it
// is counted out only after its connections and buffers are gone).
void CountThisWorkerThread();

// Waits until no counted worker thread is left or timeoutMs has passed; true
// when none is left.
bool WaitForWorkerThreads(int timeoutMs);
