// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "net/ResponseHeaders.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "net/NetLimits.h"

namespace {

bool startsWithNoCase(const char *text, size_t length, const char *prefix)
{
    const size_t prefixLength = std::strlen(prefix);
    return length >= prefixLength && qstrnicmp(text, prefix, prefixLength) == 0;
}

// True when every coding of every value is one of allowed (compared in any
// case); empty items are none.
bool onlyCodings(const QList<QByteArray> &values, std::initializer_list<const char *> allowed)
{
    for (const QByteArray &value : values) {
        for (const QByteArray &item : value.split(',')) {
            const QByteArray coding = item.trimmed();
            if (!coding.isEmpty() && std::none_of(allowed.begin(), allowed.end(), [&](const char *name) {
                    return coding.compare(name, Qt::CaseInsensitive) == 0;
                }))
                return false;
        }
    }
    return true;
}

} // namespace

bool IsSendableValidator(const QByteArray &value)
{
    return !value.isEmpty() && value.size() <= MaxValidatorBytes &&
           std::none_of(value.cbegin(), value.cend(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool HasUnaskedTransferCoding(const QList<QByteArray> &transferEncodings)
{
    return !onlyCodings(transferEncodings, {"chunked", "identity"});
}

bool HasContentCodingBeyondZlib(const QList<QByteArray> &contentEncodings)
{
    return !onlyCodings(contentEncodings, {"gzip", "x-gzip", "deflate", "identity"});
}

bool TResponseHeaders::take(const char *line, size_t length)
{
    if (startsWithNoCase(line, length, "HTTP/")) {
        // A new response of the redirect chain (or after an interim 1xx one).
        *this = {};
        // "HTTP/1.1 302 Found", "HTTP/2 200": the code follows the first space.
        const QByteArray statusLine(line, qsizetype(length));
        const qsizetype space = statusLine.indexOf(' ');
        if (space > 0)
            code = statusLine.mid(space + 1, 3).toInt();
        return false;
    }

    const QByteArray text = QByteArray(line, qsizetype(length)).trimmed();
    if (text.isEmpty()) {
        // End of this response's headers. curl follows a 3xx with a Location
        // it takes and skips its body; a 1xx is followed by the real response.
        const bool redirect = code >= 300 && code < 400 && followableLocation;
        const bool interim = code >= 100 && code < 200;
        if (!redirect && !interim)
            final = true;
        followingRedirect = redirect;
        return true;
    }

    // Matched on the line as it came, as curl matches it.
    if (code >= 300 && code < 400 && startsWithNoCase(line, length, "Location:") &&
        !text.mid(qsizetype(std::strlen("Location:"))).trimmed().isEmpty())
        followableLocation = true;
    return false;
}
