// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QByteArray>

// bytes as gzip writes them (Content-Encoding: gzip): Qt's deflate in gzip's
// frame, made in the process (a test with threads running cannot fork a gzip
// under ThreadSanitizer). Any thread.
QByteArray Gzip(const QByteArray &bytes);

// size zero bytes as gzip writes them, made in pieces (a crafted bomb: 200 MiB
// come to about 200 KB) without holding them. Any thread.
QByteArray GzipOfZeros(qint64 size);
