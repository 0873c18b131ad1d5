// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>
#include <QStringView>

// Text and size helpers. None keeps state; all may be called from any thread.

// The last name of a URL: the characters before the first '#' back to the
// last of " % * / < = > ? \ (not included). Empty when that would be the
// whole URL.
QString FileNameFromUrl(const QString &url);

// A byte count as "#.## GB", "#.## MB", "#.## KB" or "#.## " (binary units).
QString FormatSize(qint64 bytes);

// value with at most two decimals, no leading zero, no trailing zeros, the
// locale's decimal separator and no grouping; empty when it rounds to zero.
QString ShortDecimalText(double value);

// Whether the text holds a line break (LF or CR): a name or value that must
// stay on one line of a file.
bool HoldsLineBreak(QStringView text);

// Whether the text holds a blank or a control character (any character up to
// U+0020, or U+007F): what no URL may hold.
bool HoldsBlankOrControl(QStringView text);

inline QString IfThenText(bool condition, const QString &whenTrue, const QString &whenFalse)
{
    return condition ? whenTrue : whenFalse;
}
