// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "store/StoreLog.h"

Q_LOGGING_CATEGORY(StoreLog, "quorvex.store", QtCriticalMsg)
