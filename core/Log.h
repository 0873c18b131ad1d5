// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include "util/Log.h"

// The traces of core/ ("quorvex.core"), off by default (util/Log.h): the shared lists and the window's
// mailbox. Any thread may trace.
Q_DECLARE_LOGGING_CATEGORY(lcCore)
