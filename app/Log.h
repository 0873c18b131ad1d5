// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include "util/Log.h"

// The traces of app/ ("quorvex.app"), off by default (util/Log.h): the window: its status tick, the quit
// signals, the translations. Any thread may trace.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
