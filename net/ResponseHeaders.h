// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <cstddef>

#include <QByteArray>
#include <QList>

// True when value may be sent back as a validator (If-None-Match,
// If-Modified-Since): not empty, at most MaxValidatorBytes, and without a
// control character, so no line break can smuggle a header in. Pure.
bool IsSendableValidator(const QByteArray &value);

// The codings a body comes in, as the values of a response's
// Transfer-Encoding and Content-Encoding fields name them (one value a line,
// each a comma-separated list; identity is no coding). Pure.
// A transfer coding other than chunked: none is asked for, yet libcurl 7.88
// inflates a gzip or deflate one all the same.
bool HasUnaskedTransferCoding(const QList<QByteArray> &transferEncodings);
// A content coding other than those zlib inflates (gzip, deflate; br and
// zstd take windows of up to 16 and 128 MiB).
bool HasContentCodingBeyondZlib(const QList<QByteArray> &contentEncodings);

// What libcurl does not tell of the responses a request receives, read from
// their header lines as curl hands them over: every response of a redirect
// chain and every interim 1xx one starts them over, until the final
// response's blank line. curl keeps the fields themselves (curl_easy_header).
// Belongs to one client, on its thread.
struct TResponseHeaders
{
    int code = 0; // the status code of the status line, 0 when unreadable
    // A Location curl follows: libcurl 7.88 takes the first line of a 3xx
    // answer that begins "Location:" (any case, no blank before the colon)
    // whose value is not empty once blanks are trimmed. An empty one it
    // ignores, and the answer is then the final one.
    bool followableLocation = false;
    // The final response's headers are complete.
    bool final = false;
    // The latest complete response was a redirect that curl goes on to follow.
    bool followingRedirect = false;

    // One line: a status line, a field, or the blank line that ends a
    // response's headers; true for that blank line. Lines after the final
    // response (a chunked body's trailers) are the caller's to leave out.
    bool take(const char *line, size_t length);
};
