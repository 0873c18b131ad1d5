// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "net/Log.h"

Q_LOGGING_CATEGORY(lcNet, "quorvex.net", TracesOffByDefault)
