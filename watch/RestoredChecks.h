// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QList>
#include <QtGlobal>

// When the checks of the threads kept from an earlier run come due. A thread
// whose interval has not yet run out since its last check (on the wall
// clock) is checked when it does, as it would have been. The others, never
// checked, cut short by the end of that run, or overdue after a pause, are
// spread out in their order: the k-th of n is due k steps after the start,
// each step its interval divided by n, at most MaxRestoredCheckStepMs, so
// that all of them are checked within one interval and a few come at once,
// not all in the first tick. Gone threads are never checked again.

// The longest step between two overdue checks: a short list is checked
// within seconds of the start.
inline constexpr qint64 MaxRestoredCheckStepMs = 1000;

struct TRestoredCheck
{
    qint32 IntervalSeconds = 30;
    qint64 LastCheckedUtcMs = 0; // 0: never checked
    bool CutShort = false;       // it was being checked when the run ended
    bool Gone = false;
};

// The tick each thread's next check counts from (TchanThread::TState::LastChecked),
// at tick now and wall-clock time nowUtcMs. Any thread.
QList<quint32> RestoredCheckTicks(const QList<TRestoredCheck> &threads, qint64 nowUtcMs, quint32 now);
