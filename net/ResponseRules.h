// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringView>

// Rules for the parts of a server's answer that a download acts on. Pure
// functions over outside text: no state, callable from any thread, and
// defined for any input.

// The status code a status text stands for: exactly three digits. No value
// for anything else.
std::optional<int> StatusCodeNumber(QStringView text);

// How many seconds a Retry-After value asks to wait, counted from now (UTC):
// either whole seconds (digits only, as large as they come up to about 31
// years) or an HTTP date (IMF-fixdate "Sun, 06 Nov 1994 08:49:37 GMT", the
// obsolete RFC 850 "Sunday, 06-Nov-94 08:49:37 GMT" and asctime "Sun Nov  6
// 08:49:37 1994" forms). A date now or in the past gives 0. Blanks around the
// value are ignored. No value when it is neither.
std::optional<qint64> RetryAfterSeconds(QStringView value, const QDateTime &now);

// The file name a Content-Disposition header gives, read after its first
// "filename=": a quoted name is the text between the quotes, an unquoted one
// runs to the next ';' (or the end) and is trimmed; of that only the part after
// the last slash or backslash is kept, so a name never leads out of its
// folder. No value when "filename=" is absent.
std::optional<QString> ContentDispositionName(const QString &header);
