// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <optional>

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Rules for the parts of a server's answer that a download acts on. Pure
// functions over outside text: no state, callable from any thread, and
// defined for any input.

// The status code a status text stands for: exactly three digits. No value
// for anything else.
std::optional<int> StatusCodeNumber(QStringView text);

// How many seconds a final response's Retry-After asks to wait, from what
// libcurl read of it (CURLINFO_RETRY_AFTER) and its value as it came. curl
// reads whole seconds (the digits at the start), or an HTTP date in any of
// its forms and in any time zone it knows (GMT, UTC, CET, PST, +0200, ...,
// none being GMT), counted from now; anything else as 0. A date now or in the
// past gives 0, and the wait is at most about 31 years. Digits too many for
// curl, which it reads as 0, are the longest wait.
qint64 RetryAfterWait(qint64 curlSeconds, QByteArrayView value);

// The file name a Content-Disposition header gives, read after its first
// "filename=": a quoted name is the text between the quotes, an unquoted one
// runs to the next ';' (or the end) and is trimmed; of that only the part after
// the last slash or backslash is kept, so a name never leads out of its
// folder. No value when "filename=" is absent.
std::optional<QString> ContentDispositionName(const QString &header);
