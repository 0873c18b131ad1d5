// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>

// The host a URL asks, as host pauses and the check pool name hosts: scheme
// and host name in lower case, the port always given. Empty for a URL without
// a host. Any thread.
QString HostOfUrl(const QString &url);
