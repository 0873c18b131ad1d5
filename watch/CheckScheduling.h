// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include "core/BoardSettings.h"
#include "util/TickCount.h"

class TThreadListView;
class TThreadModel;

// The thread list's part of the status timer's tick: threads marked for
// deletion go, with their rows, once no check holds them; while checking is
// not stopped every other thread's status counts down, and the threads whose
// interval ran out are asked for, longest overdue first (TThreadModel). Only
// the records change for every row; the rows in view show them afterwards.
// Window's thread.
void SweepAndScheduleChecks(TThreadModel &model, TThreadListView &list, const TBoardSettings &board,
                            const TClock &clock);
