// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "watch/CheckScheduling.h"

#include "core/SharedState.h"
#include "util/Errors.h"
#include "util/TickCount.h"
#include "watch/CheckThread.h"
#include "watch/Log.h"
#include "watch/ThreadListView.h"
#include "watch/ThreadModel.h"

void SweepAndScheduleChecks(TThreadModel &model, TThreadListView &list, const TBoardSettings &board,
                            const TClock &clock)
{
    list.RemoveRows(model.SweepDeleted());
    if (model.Count() == 0 || CheckingStopped)
        return;
    const QList<std::shared_ptr<TchanThread>> due = model.TakeDue(clock->Now());
    list.RefreshStatusInView();

    // A check started here may move on at once; its own row texts are posted
    // to this thread and arrive after the tick's.
    for (const std::shared_ptr<TchanThread> &record : due) {
        // A check the system refuses to start is tried again at the next
        // tick; the timer reports nothing.
        try {
            StartCheckWorker(record, board, clock);
        } catch (const TError &) {
            TraceCaught(lcWatch(), "check not started, tried again at the next tick:", record->Url);
        }
    }
}
