// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "download/Backoff.h"

#include <algorithm>

namespace {

// The wait a Retry-After of so many seconds asks for, capped; none for a
// missing or non-positive one.
std::optional<quint32> askedDelayMs(std::optional<qint64> retryAfterSeconds)
{
    if (!retryAfterSeconds || *retryAfterSeconds <= 0)
        return std::nullopt;
    return quint32(std::min<qint64>(*retryAfterSeconds, MaxRetryAfterMs / 1000) * 1000);
}

} // namespace

quint32 RetryDelayMs(int failures, std::optional<qint64> retryAfterSeconds)
{
    quint32 delay = FirstRetryDelayMs;
    for (int n = 1; n < failures && delay < MaxRetryDelayMs; ++n)
        delay *= 2;
    delay = std::min(delay, MaxRetryDelayMs);
    if (const std::optional<quint32> asked = askedDelayMs(retryAfterSeconds))
        delay = std::max(delay, *asked);
    return delay;
}

std::optional<quint32> HostPauseMs(const TAttemptOutcome &outcome, int failures,
                                   std::optional<qint64> retryAfterSeconds)
{
    if (outcome.kind != TAttemptOutcome::Kind::Answered)
        return std::nullopt;
    const std::optional<quint32> asked = askedDelayMs(retryAfterSeconds);
    if (asked && (outcome.status == 429 || outcome.status == 503))
        return asked;
    if (outcome.status == 429)
        return RetryDelayMs(failures, std::nullopt);
    return std::nullopt;
}
