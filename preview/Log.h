// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include "util/Log.h"

// The traces of preview/ ("quorvex.preview"), off by default (util/Log.h): the viewer and its decoder: why a
// picture is not shown (the file and the reason), a decode worker that cannot start. Any thread may trace.
Q_DECLARE_LOGGING_CATEGORY(lcPreview)
