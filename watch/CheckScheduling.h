// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include "core/BoardSettings.h"

class TThreadListView;

// The thread list's part of the status timer's tick: rows marked for deletion
// go once no check holds them; every other row's status counts down, and the
// threads whose interval ran out are asked for, longest overdue first. Only
// the records change for every row; the rows in view show them afterwards.
// Window's thread.
void SweepAndScheduleChecks(TThreadListView &list, const TBoardSettings &board);
