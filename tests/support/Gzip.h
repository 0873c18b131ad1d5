// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QByteArray>

// bytes as gzip writes them (Content-Encoding: gzip): Qt's deflate in gzip's
// frame, made in the process (a test with threads running cannot fork a gzip
// under ThreadSanitizer). Any thread.
QByteArray Gzip(const QByteArray &bytes);
