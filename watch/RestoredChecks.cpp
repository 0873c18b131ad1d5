// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "watch/RestoredChecks.h"

#include <algorithm>

namespace {

// A thread counts down from LastChecked and is due once more whole seconds
// than its interval have passed (TchanThread::CountDown).
qint64 DueAfterMs(qint32 intervalSeconds)
{
    return (qint64(std::max(intervalSeconds, 0)) + 1) * 1000;
}

bool IsOverdue(const TRestoredCheck &thread, qint64 nowUtcMs)
{
    if (thread.LastCheckedUtcMs == 0 || thread.CutShort)
        return true;
    // A last check in the future (the clock was put back) is taken as now.
    // Compared, not subtracted: a damaged store may hold any time.
    return thread.LastCheckedUtcMs <= nowUtcMs - DueAfterMs(thread.IntervalSeconds);
}

} // namespace

QList<quint32> RestoredCheckTicks(const QList<TRestoredCheck> &threads, qint64 nowUtcMs, quint32 now)
{
    const qsizetype overdueCount =
        std::count_if(threads.begin(), threads.end(),
                      [&](const TRestoredCheck &t) { return !t.Gone && IsOverdue(t, nowUtcMs); });
    QList<quint32> ticks;
    ticks.reserve(threads.size());
    qint64 k = 0; // overdue threads before this one
    for (const TRestoredCheck &thread : threads) {
        if (thread.Gone) {
            ticks.append(now);
        } else if (!IsOverdue(thread, nowUtcMs)) {
            ticks.append(now - quint32(std::max<qint64>(0, nowUtcMs - thread.LastCheckedUtcMs)));
        } else {
            // k steps of the interval divided by n, not rounded down first:
            // with more threads than milliseconds in it, a step of 0 would
            // make them all due at once.
            const qint64 dueInMs =
                std::min(k * MaxRestoredCheckStepMs, k * DueAfterMs(thread.IntervalSeconds) / overdueCount);
            ++k;
            ticks.append(now + quint32(dueInMs) - quint32(DueAfterMs(thread.IntervalSeconds)));
        }
    }
    return ticks;
}
