// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include "util/Log.h"

// The traces of net/ ("quorvex.net"), off by default (util/Log.h): the internet client: curl's codes behind a
// failed request, and the set-up of curl's handles. Any thread may trace.
Q_DECLARE_LOGGING_CATEGORY(lcNet)
