// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "net/ResponseHeaders.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include <QByteArray>
#include <QList>

#include "net/NetLimits.h"

namespace {

bool startsWithNoCase(const char *text, size_t length, const char *prefix)
{
    const size_t prefixLength = std::strlen(prefix);
    return length >= prefixLength && qstrnicmp(text, prefix, prefixLength) == 0;
}

// True when every coding of a header's comma-separated list is one of
// allowed (compared in any case); empty items are none.
bool onlyCodings(const QByteArray &list, std::initializer_list<const char *> allowed)
{
    for (const QByteArray &item : list.split(',')) {
        const QByteArray coding = item.trimmed();
        if (!coding.isEmpty() && std::none_of(allowed.begin(), allowed.end(), [&](const char *name) {
                return coding.compare(name, Qt::CaseInsensitive) == 0;
            }))
            return false;
    }
    return true;
}

// A validator as the answer brought it, or empty when it cannot be sent back.
QByteArray validator(const QByteArray &value)
{
    return IsSendableValidator(value) ? value : QByteArray();
}

} // namespace

bool IsSendableValidator(const QByteArray &value)
{
    return !value.isEmpty() && value.size() <= MaxValidatorBytes &&
           std::none_of(value.cbegin(), value.cend(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

void TResponseHeaders::take(const char *line, size_t length)
{
    if (startsWithNoCase(line, length, "HTTP/")) {
        // A new response of the redirect chain (or after an interim 1xx one).
        *this = {};
        // "HTTP/1.1 302 Found", "HTTP/2 200": the code follows the first space.
        const QByteArray statusLine(line, qsizetype(length));
        const qsizetype space = statusLine.indexOf(' ');
        if (space > 0)
            code = statusLine.mid(space + 1, 3).toInt();
        return;
    }

    QByteArray text = QByteArray(line, qsizetype(length)).trimmed();
    if (text.isEmpty()) {
        // End of this response's headers. curl follows a 3xx with a Location
        // it takes and skips its body; a 1xx is followed by the real response.
        const bool redirect = code >= 300 && code < 400 && followableLocation;
        const bool interim = code >= 100 && code < 200;
        if (!redirect && !interim)
            final = true;
        followingRedirect = redirect;
        return;
    }

    // Matched on the line as it came, as curl matches it.
    if (code >= 300 && code < 400 && startsWithNoCase(line, length, "Location:") &&
        !text.mid(qsizetype(std::strlen("Location:"))).trimmed().isEmpty()) {
        followableLocation = true;
        return;
    }

    const qsizetype colon = text.indexOf(':');
    if (colon <= 0)
        return;
    const QByteArray name = text.left(colon).trimmed();
    if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
        unaskedTransferCoding |= !onlyCodings(text.mid(colon + 1), {"chunked", "identity"});
    } else if (name.compare("Content-Encoding", Qt::CaseInsensitive) == 0) {
        contentCodingBeyondZlib |=
            !onlyCodings(text.mid(colon + 1), {"gzip", "x-gzip", "deflate", "identity"});
    } else if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
        sawContentLength = true;
    } else if (name.compare("Content-Disposition", Qt::CaseInsensitive) == 0 && !haveDisposition) {
        haveDisposition = true;
        disposition = text.mid(colon + 1).trimmed();
    } else if (name.compare("Retry-After", Qt::CaseInsensitive) == 0 && !haveRetryAfter) {
        haveRetryAfter = true;
        retryAfter = text.mid(colon + 1).trimmed();
    } else if (name.compare("ETag", Qt::CaseInsensitive) == 0 && etag.isEmpty()) {
        etag = validator(text.mid(colon + 1).trimmed());
    } else if (name.compare("Last-Modified", Qt::CaseInsensitive) == 0 && lastModified.isEmpty()) {
        lastModified = validator(text.mid(colon + 1).trimmed());
    }
}
