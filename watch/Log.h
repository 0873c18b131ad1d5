// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include "util/Log.h"

// The traces of watch/ ("quorvex.watch"), off by default (util/Log.h): the page checks and the thread list's
// commands: a check or a command ended by an error, a worker that cannot start. Any thread may trace.
Q_DECLARE_LOGGING_CATEGORY(lcWatch)
