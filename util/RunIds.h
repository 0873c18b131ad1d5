// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QtGlobal>

// The first of the ids a run gives the things it makes one after the other
// (watched threads, queued pictures), each kind counting on from it. The
// session kept across runs holds the ids of earlier runs, and the threads and
// pictures a run makes before that session is read back must meet none of
// them: the start is a random number below 2^62, so that two runs' ranges
// meet with a chance of about a million in 2^62. Any thread.
quint64 FirstIdOfRun();
