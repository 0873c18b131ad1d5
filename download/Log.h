// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include "util/Log.h"

// The traces of download/ ("quorvex.download"), off by default (util/Log.h): the downloads: an attempt ended
// by an error, the temporary files a failure leaves, the worker's start. Any thread may trace.
Q_DECLARE_LOGGING_CATEGORY(lcDownload)
