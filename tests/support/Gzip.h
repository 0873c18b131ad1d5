// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QByteArray>

// bytes as gzip writes them (Content-Encoding: gzip), made by the system's
// gzip, which every Debian system has. Any thread.
QByteArray Gzip(const QByteArray &bytes);
