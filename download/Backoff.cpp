#include "download/Backoff.h"

#include <algorithm>

quint32 RetryDelayMs(int failures, std::optional<qint64> retryAfterSeconds)
{
    quint32 delay = FirstRetryDelayMs;
    for (int n = 1; n < failures && delay < MaxRetryDelayMs; ++n)
        delay *= 2;
    delay = std::min(delay, MaxRetryDelayMs);
    if (retryAfterSeconds && *retryAfterSeconds > 0) {
        const qint64 asked = std::min<qint64>(*retryAfterSeconds, MaxRetryAfterMs / 1000) * 1000;
        delay = std::max(delay, quint32(asked));
    }
    return delay;
}

std::optional<quint32> HostPauseMs(const TAttemptOutcome &outcome, int failures,
                                   std::optional<qint64> retryAfterSeconds)
{
    if (outcome.kind != TAttemptOutcome::Kind::Answered)
        return std::nullopt;
    const bool asked = retryAfterSeconds && *retryAfterSeconds > 0;
    if (asked && (outcome.status == 429 || outcome.status == 503))
        return quint32(std::min<qint64>(*retryAfterSeconds, MaxRetryAfterMs / 1000) * 1000);
    if (outcome.status == 429)
        return RetryDelayMs(failures, std::nullopt);
    return std::nullopt;
}
