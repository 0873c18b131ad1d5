// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/TimedNote.h"

QString TimedNote(const QTime &at, const QString &words)
{
    return at.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" \u2014 ") + words;
}
