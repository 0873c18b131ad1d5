// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "watch/CheckScheduling.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "core/SharedState.h"
#include "core/TchanThread.h"
#include "util/Errors.h"
#include "util/TickCount.h"
#include "watch/CheckThread.h"
#include "watch/ThreadListView.h"

namespace {

// Gives status the text, unless it has it already: most ticks change few of
// thousands of statuses, and a text made anew for each would cost more than
// the comparison.
void setStatus(QString &status, QLatin1StringView text)
{
    if (status != text)
        status = text;
}

// "<seconds> secs".
void setCountdown(QString &status, qint64 seconds)
{
    char text[32];
    char *end = std::to_chars(text, text + 20, seconds).ptr;
    for (const char c : {' ', 's', 'e', 'c', 's'})
        *end++ = c;
    setStatus(status, QLatin1StringView(text, end - text));
}

} // namespace


void SweepAndScheduleChecks(TThreadListView &list, const TBoardSettings &board)
{
    // 6. Deletion sweep, last row first. A row stays while a check holds it:
    // one that shows "checking..", or one asked for that has not ended yet.
    for (int i = list.rowCount() - 1; i >= 0; --i) {
        TThreadRow *row = list.row(i);
        bool remove;
        {
            std::lock_guard lock(StateLock);
            remove = row->Data->MarkedForDeletion && row->Data->Status != StatusChecking &&
                     row->Data->ChecksRunning.load() == 0;
        }
        if (remove)
            delete row; // the record goes with the row's last reference
    }

    // 7. Scheduling. A row whose check is asked for and has not ended (it
    // waits for its turn in the check pool, or runs) keeps its status. Only
    // the records change here; the rows in view show them afterwards.
    if (list.rowCount() == 0 || CheckingStopped)
        return;
    const int count = list.rowCount();
    const quint32 now = GetTickCount();
    struct TDue
    {
        quint32 overdue; // seconds past the interval
        TThreadRow *row;
    };
    std::vector<TDue> due;
    for (int i = 0; i < count; ++i) {
        TThreadRow *row = list.row(i);
        TchanThread &record = *row->Data;
        std::lock_guard lock(StateLock);
        if (record.Status == StatusChecking || record.Status == StatusGone || record.ChecksRunning.load() > 0)
            continue;
        // Whole seconds since the end of the last check, across a wrap of the tick count.
        const quint32 elapsed = quint32(now - record.LastChecked) / 1000;
        if (elapsed > quint32(record.CheckInterval)) {
            due.push_back({elapsed - quint32(record.CheckInterval), row});
            setStatus(record.Status, StatusToCheck);
        } else {
            setCountdown(record.Status, qint64(record.CheckInterval) - qint64(elapsed));
        }
    }
    list.RefreshStatusInView();

    // The checks are asked for in the order their intervals ran out, so that
    // those that wait for their turn keep that order too. A check started
    // here may move on at once; its own row texts are posted to this thread
    // and arrive after the tick's.
    std::stable_sort(due.begin(), due.end(), [](const TDue &a, const TDue &b) { return a.overdue > b.overdue; });
    for (const TDue &check : due) {
        // A check the system refuses to start is tried again at the next
        // tick; the timer reports nothing.
        try {
            StartCheckWorker(check.row->Data, board);
        } catch (const TError &) {
        }
    }
}

