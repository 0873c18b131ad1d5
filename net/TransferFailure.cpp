// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "net/TransferFailure.h"

#include <cerrno>

#include "util/Translated.h"

namespace {

// Words for the system's reason a connection failed, where it gave one.
QString connectErrorText(long osError)
{
    // An osError of 0, meaning no system error, matches no case and takes the default like an
    // unlisted one.
    switch (osError) {
    case ECONNREFUSED:
        return Translated("TransferFailure", "connection refused");
    case ECONNRESET:
        return Translated("TransferFailure", "connection reset");
    case EHOSTUNREACH:
        return Translated("TransferFailure", "host unreachable");
    case ENETUNREACH:
        return Translated("TransferFailure", "network unreachable");
    case ETIMEDOUT:
        return Translated("TransferFailure", "no answer in time");
    default:
        // The empty string tells TransferFailure to fall back on its own general wording.
        return QString();
    }
}

} // namespace

// Picks the largest unit that divides ms exactly, so nothing is rounded away: 300000 gives "5
// minutes", 90000 gives "90 seconds" and 1500 gives "1500 ms".
QString DurationWords(int ms)
{
    // The lower bound matters because 0 also divides evenly: without it and the one below, 0 would
    // read "0 minutes" instead of "0 ms".
    if (ms >= 60 * 1000 && ms % (60 * 1000) == 0)
        return ms == 60 * 1000 ? Translated("TransferFailure", "1 minute")
                               : Translated("TransferFailure", "%1 minutes").arg(ms / (60 * 1000));
    if (ms >= 1000 && ms % 1000 == 0)
        return ms == 1000 ? Translated("TransferFailure", "1 second")
                          : Translated("TransferFailure", "%1 seconds").arg(ms / 1000);
    return Translated("TransferFailure", "%1 ms").arg(ms);
}

// The curl code chooses the case, and facts settle it where one code covers several causes. Within
// a case the first matching fact wins, so the order of the tests is part of the result.
TTransferFailure TransferFailure(CURLcode result, const TTransferFacts &facts)
{
    // Used only by the connect, send and receive cases; the others have wording of their own.
    const QString systemReason = connectErrorText(facts.osError);
    switch (result) {
    case CURLE_URL_MALFORMAT:
        return {TNetFailure::BadUrl, Translated("TransferFailure", "malformed address")};
    case CURLE_UNSUPPORTED_PROTOCOL:
        // Either a redirect to a scheme we do not speak, or an answer in no
        // HTTP version we accept (HTTP/0.9, garbage for a status line).
        if (facts.followingRedirect)
            return {TNetFailure::RefusedRedirect,
                    Translated("TransferFailure", "redirected to an address that is not http or https")};
        return {TNetFailure::BadResponse, Translated("TransferFailure", "an answer that is not HTTP")};
    case CURLE_TOO_MANY_REDIRECTS:
        return {TNetFailure::RedirectLoop, Translated("TransferFailure", "too many redirects")};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return {TNetFailure::NoConnection, Translated("TransferFailure", "host not found")};
    case CURLE_COULDNT_CONNECT:
        return {TNetFailure::NoConnection,
                systemReason.isEmpty() ? Translated("TransferFailure", "cannot connect") : systemReason};
    // curl gives this one code for every kind of timeout. The deadline is tested first because a
    // transfer past it may well be connected too, and would otherwise be told as TooSlow.
    case CURLE_OPERATION_TIMEDOUT:
        if (facts.pastDeadline)
            return {TNetFailure::TooLong, Translated("TransferFailure", "the answer took longer than %1")
                                              .arg(DurationWords(facts.deadlineMs))};
        if (facts.connected)
            return {TNetFailure::TooSlow, Translated("TransferFailure", "the server sends too slowly")};
        // Neither past the deadline nor connected: the time ran out while still connecting.
        return {TNetFailure::ConnectTimeout, Translated("TransferFailure", "no answer in time")};
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return {TNetFailure::BadResponse, Translated("TransferFailure", "malformed answer")};
    case CURLE_PARTIAL_FILE:
        return {TNetFailure::BodyCutShort, Translated("TransferFailure", "the answer ended early")};
    // curl only knows that a callback did not take all its data; the flags tell which limit was
    // hit. Headers are tested before the body, and each size message names the limit, not the size
    // received.
    case CURLE_WRITE_ERROR:
        // Our callbacks refused more: the limits of what is held.
        if (facts.headersTooLarge)
            return {TNetFailure::BadResponse,
                    Translated("TransferFailure", "headers larger than ") + SizeWords(MaxHeaderBytes)};
        if (facts.codingRefused)
            return {TNetFailure::BadResponse,
                    Translated("TransferFailure", "an encoding that was not asked for")};
        if (facts.bodyTooLarge)
            return {TNetFailure::TooLarge,
                    Translated("TransferFailure", "the answer is larger than ") + SizeWords(facts.bodyLimit)};
        // No flag explains the refusal, so curl's own description is used, in lower case like the
        // other texts.
        return {TNetFailure::Other, QString::fromUtf8(curl_easy_strerror(result)).toLower()};
    case CURLE_GOT_NOTHING:
        return {TNetFailure::ConnectionLost,
                Translated("TransferFailure", "the server closed the connection without an answer")};
    // The connection existed and then broke, hence ConnectionLost where a failed connect gives
    // NoConnection, though both prefer the system's reason when there is one.
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return {TNetFailure::ConnectionLost,
                systemReason.isEmpty() ? Translated("TransferFailure", "connection lost") : systemReason};
    // CURLE_OK has no case either and would come out as a failure of kind Other, so call this only
    // for a transfer that failed.
    default:
        return {TNetFailure::Other, QString::fromUtf8(curl_easy_strerror(result)).toLower()};
    }
}

// Like DurationWords, uses the larger unit only when it is exact: 33554432 gives "32 MiB", while
// 1572864 (one and a half) stays "1572864 bytes".
QString SizeWords(qint64 bytes)
{
    constexpr qint64 MiB = 1024 * 1024;
    return bytes >= MiB && bytes % MiB == 0 ? Translated("TransferFailure", "%1 MiB").arg(bytes / MiB)
                                            : Translated("TransferFailure", "%1 bytes").arg(bytes);
}
