// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QLoggingCategory>

// The session store's trace, off by default: QT_LOGGING_RULES="quorvex.store.*=true".
Q_DECLARE_LOGGING_CATEGORY(StoreLog)
