// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// What a download reads from a server's answer, and what it does with it: the
// status text, the Retry-After wait, the back-off that follows and the end of
// the attempt. An input is
//     now (4 bytes) | delta (4) | failures (2) | kind (1) | failure (1) | text
// (numbers little-endian; a short input is padded with zeros). now is a tick
// count, and now times delta the seconds libcurl read from the text as a
// Retry-After value; the text is read as its bytes, the way curl hands a
// header value on, and as Latin-1 and raw UTF-16 units. Then:
//  - StatusCodeNumber accepts exactly three ASCII digits, as their number;
//  - RetryAfterWait lies within 0 .. 2^30: curl's seconds clamped, or, where
//    curl read 0, the longest wait for digits that are not all 0 (too many
//    for curl) and 0 for anything else; blanks around the value change
//    nothing;
//  - RetryDelayMs agrees with its stated rule, lies within 5 s .. 1 hour and
//    never shrinks with more failures;
//  - a tick due after that delay is not reached before it and is reached from
//    it on, across a wrap of the 32-bit count too;
//  - DecideAttemptEnd agrees with its table, and AttemptOutcomeText has words
//    for exactly the ends that went wrong.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include "download/AttemptOutcome.h"
#include "download/Backoff.h"
#include "net/ResponseRules.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr qint64 MaxWait = qint64(1) << 30;

struct TInput
{
    quint32 now = 0;
    qint32 delta = 0;
    qint16 failures = 0;
    quint8 kind = 0;
    quint8 failure = 0;
};

bool IsAsciiDigits(QStringView text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

void CheckStatus(const QString &text)
{
    const std::optional<int> code = StatusCodeNumber(text);
    const bool threeDigits = text.size() == 3 && IsAsciiDigits(text);
    FUZZ_CHECK(code.has_value() == threeDigits,
               "a status accepted that is not three digits, or refused that is");
    if (code)
        FUZZ_CHECK(*code == text.toInt() && *code >= 0 && *code <= 999, "a status read as another number");
}

void CheckRetryAfter(qint64 curlSeconds, QByteArrayView value)
{
    const qint64 wait = RetryAfterWait(curlSeconds, value);
    FUZZ_CHECK(wait >= 0 && wait <= MaxWait, "a wait outside 0 .. 2^30 seconds");
    const QByteArrayView trimmed = value.trimmed();
    const bool positiveDigits = IsAsciiDigits(QString::fromLatin1(trimmed)) &&
                                std::any_of(trimmed.begin(), trimmed.end(), [](char c) { return c != '0'; });
    if (curlSeconds != 0)
        FUZZ_CHECK(wait == std::clamp<qint64>(curlSeconds, 0, MaxWait),
                   "curl's seconds read as another wait");
    else
        FUZZ_CHECK(wait == (positiveDigits ? MaxWait : 0), "a value curl read as 0 gave another wait");
    const QByteArray padded = " \t" + value.toByteArray() + "  ";
    FUZZ_CHECK(RetryAfterWait(curlSeconds, padded) == wait, "blanks around the value changed it");
}

quint32 ReferenceDelay(int failures, std::optional<qint64> wait)
{
    quint64 delay = FirstRetryDelayMs;
    for (int n = 1; n < failures && delay < MaxRetryDelayMs; ++n)
        delay *= 2;
    delay = std::min<quint64>(delay, MaxRetryDelayMs);
    if (wait && *wait > 0)
        delay = std::max<quint64>(delay, quint64(std::min<qint64>(*wait, MaxRetryAfterMs / 1000)) * 1000);
    return quint32(delay);
}

void CheckBackOff(int failures, std::optional<qint64> wait, quint32 startTick, quint32 offset)
{
    const quint32 delay = RetryDelayMs(failures, wait);
    FUZZ_CHECK(delay == ReferenceDelay(failures, wait), "the back-off differs from its rule");
    FUZZ_CHECK(delay >= FirstRetryDelayMs && delay <= MaxRetryAfterMs, "a back-off outside 5 s .. 1 hour");
    if (failures < std::numeric_limits<int>::max())
        FUZZ_CHECK(RetryDelayMs(failures + 1, wait) >= delay, "more failures gave a shorter wait");

    // Reached exactly from the due tick on, for as long as the count has not
    // come round again (the first 2^32 - 1 hour milliseconds after it).
    const quint32 due = startTick + delay;
    const quint64 window = (quint64(1) << 32) - MaxRetryAfterMs;
    for (const quint64 elapsed : {quint64(0), quint64(delay) - 1, quint64(delay), quint64(delay) + 1,
                                  quint64(delay) + window - 1, quint64(offset)}) {
        if (elapsed >= quint64(delay) + window)
            continue;
        const bool reached = elapsed >= delay;
        FUZZ_CHECK(TickReached(due, startTick + quint32(elapsed)) == reached,
                   "a due tick reached at the wrong time");
    }
}

void CheckAttemptEnd(const TInput &in, const QString &text)
{
    using Kind = TAttemptOutcome::Kind;
    TAttemptOutcome outcome;
    outcome.kind = Kind(in.kind % (int(Kind::Cancelled) + 1));
    outcome.status = StatusCodeNumber(text).value_or(0);
    outcome.failure = TNetFailure(in.failure % (int(TNetFailure::Other) + 1));
    outcome.detail = QStringLiteral("connection refused");

    TAttemptEnd expected = TAttemptEnd::RetryLater;
    switch (outcome.kind) {
    case Kind::Stored:
    case Kind::FileThere:
    case Kind::SameBytesThere:
    case Kind::NameUnusable:
    case Kind::TooLarge:
        expected = TAttemptEnd::Finished;
        break;
    case Kind::Answered:
        if (outcome.status >= 400 && outcome.status < 500 && outcome.status != 408 && outcome.status != 429)
            expected = TAttemptEnd::Finished;
        break;
    case Kind::NetFailure:
        if (outcome.failure == TNetFailure::Cancelled)
            expected = TAttemptEnd::Cancelled;
        else if (outcome.failure == TNetFailure::BadUrl || outcome.failure == TNetFailure::RefusedRedirect)
            expected = TAttemptEnd::Finished;
        break;
    case Kind::Cancelled:
        expected = TAttemptEnd::Cancelled;
        break;
    default:
        break;
    }
    FUZZ_CHECK(DecideAttemptEnd(outcome) == expected, "the end of an attempt differs from its table");

    const bool wentWell = outcome.kind == Kind::Stored || outcome.kind == Kind::FileThere ||
                          outcome.kind == Kind::SameBytesThere || outcome.kind == Kind::Cancelled;
    FUZZ_CHECK(AttemptOutcomeText(outcome).isEmpty() == wentWell,
               "words for an end that went well, or none for one that did not");
    if (outcome.kind == Kind::Answered && outcome.status > 0)
        FUZZ_CHECK(AttemptOutcomeText(outcome) == QStringLiteral("HTTP ") + QString::number(outcome.status),
                   "a status named otherwise than by its number");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    unsigned char head[12] = {};
    const size_t headSize = std::min(size, sizeof head);
    std::memcpy(head, data, headSize);
    TInput in;
    in.now = quint32(head[0]) | quint32(head[1]) << 8 | quint32(head[2]) << 16 | quint32(head[3]) << 24;
    in.delta =
        qint32(quint32(head[4]) | quint32(head[5]) << 8 | quint32(head[6]) << 16 | quint32(head[7]) << 24);
    in.failures = qint16(quint16(head[8] | head[9] << 8));
    in.kind = head[10];
    in.failure = head[11];
    const char *rest = reinterpret_cast<const char *>(data) + headSize;
    const qsizetype restSize = qsizetype(size - headSize);

    for (const QString &text :
         {QString::fromLatin1(rest, restSize),
          QStringView(reinterpret_cast<const char16_t *>(rest), restSize / 2).toString()}) {
        CheckStatus(text);
        CheckAttemptEnd(in, text);
    }
    const QByteArrayView value(rest, restSize);
    const qint64 curlSeconds = qint64(in.delta) * qint64(in.now);
    CheckRetryAfter(curlSeconds, value);
    const std::optional<qint64> wait =
        restSize > 0 ? std::optional<qint64>(RetryAfterWait(curlSeconds, value)) : std::nullopt;
    CheckBackOff(in.failures, wait, in.now, quint32(in.delta));
    return 0;
}
