// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>
#include <QTime>

// A note for a row's tooltip: the wall-clock time, a dash and the words
// ("12:03:10 — HTTP 503"). Any thread.
QString TimedNote(const QTime &at, const QString &words);
