// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <memory>

#include <QtGlobal>

#include "core/BoardSettings.h"
#include "util/TickCount.h"
#include "watch/CheckPool.h"

class TchanThread;

// One check of a watched thread's page: announce, read, test for the 404 page,
// scan for picture links, queue the new ones oldest first, finish. Runs on a
// worker of the check pool; several may run at once. Lowers
// record->ChecksRunning when it ends. A check whose row was marked for
// deletion while it waited ends at once, without reading. board: the
// board's settings as they were when the check was asked for; clock: what
// stamps its end (it outlives every check).
void CheckThread(std::shared_ptr<TchanThread> record, const TBoardSettings &board, const TTickClock &clock);

// Asks the check pool (CheckPool.h) for a check of record's page: it runs at
// once when the page's host has a free place, else when its turn comes (asked
// for now, ahead of the checks merely due); the row keeps its "to check.."
// meanwhile. ChecksRunning is raised before the
// check is handed over, so the record counts as held from this moment until
// the check has ended. Throws TError when the system refuses to create a
// worker and none runs that could take the check later (ChecksRunning is
// lowered again). Any thread.
void StartCheckWorker(const std::shared_ptr<TchanThread> &record, const TBoardSettings &board,
                      const TClock &clock, TCheckPool::TAskedBy askedBy = TCheckPool::TAskedBy::Schedule);
