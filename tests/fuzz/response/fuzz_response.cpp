// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// What a download reads from a server's answer, and what it does with it: the
// status text, the Retry-After value, the back-off that follows and the end of
// the attempt. An input is
//     now (4 bytes) | delta (4) | failures (2) | kind (1) | failure (1) | text
// (numbers little-endian; a short input is padded with zeros). now is the
// clock in seconds since 1970 (UTC); the text is read as Latin-1, the way the
// client hands header values on, and as raw UTF-16 units. Then:
//  - StatusCodeNumber accepts exactly three ASCII digits, as their number;
//  - RetryAfterSeconds lies within 0 .. 2^30; digits (blanks around them
//    ignored) read as their number, capped; blanks around any value change
//    nothing; a date's wait moves with the clock second by second; now plus
//    delta written in each of the three date forms, and delta written in
//    digits, read back as delta (0 when past);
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

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTimeZone>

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

// Digits as their number, capped at MaxWait.
qint64 CappedNumber(QStringView digits)
{
    qint64 value = 0;
    for (QChar c : digits)
        value = std::min(MaxWait, value * 10 + (c.unicode() - u'0'));
    return value;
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

void CheckRetryAfter(const QString &value, const QDateTime &now)
{
    const std::optional<qint64> wait = RetryAfterSeconds(value, now);
    if (wait)
        FUZZ_CHECK(*wait >= 0 && *wait <= MaxWait, "a wait outside 0 .. 2^30 seconds");
    const QStringView trimmed = QStringView(value).trimmed();
    if (IsAsciiDigits(trimmed)) {
        FUZZ_CHECK(wait == CappedNumber(trimmed), "seconds read as another number");
        FUZZ_CHECK(RetryAfterSeconds(value, now.addSecs(12345)) == wait, "seconds that depend on the clock");
    } else if (wait) {
        // A date: one second later on the clock, one second less to wait.
        const std::optional<qint64> later = RetryAfterSeconds(value, now.addSecs(1));
        FUZZ_CHECK(later.has_value(), "a date read at one moment and not at the next");
        if (*wait == 0)
            FUZZ_CHECK(*later == 0, "a date in the past came back into the future");
        else if (*wait < MaxWait)
            FUZZ_CHECK(*later == *wait - 1, "a date's wait did not move with the clock");
    }
    const QString padded = QStringLiteral(" \t") + value + QStringLiteral("  ");
    FUZZ_CHECK(RetryAfterSeconds(padded, now) == wait, "blanks around the value changed it");
}

// now + delta, written in the three forms of an HTTP date, and delta in
// digits, read back.
void CheckRoundTrip(const QDateTime &now, qint32 delta)
{
    const qint64 expected = std::clamp<qint64>(delta, 0, MaxWait);
    const QDateTime when = now.addSecs(delta);
    const QLocale c = QLocale::c();
    const int year = when.date().year();
    if (year >= 1000 && year <= 9999) {
        const QString imf = c.toString(when, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
        FUZZ_CHECK(RetryAfterSeconds(imf, now) == expected, "an IMF-fixdate did not read back");
        const QString day = QString::number(when.date().day()).rightJustified(2, u' ');
        const QString asctime = c.toString(when, QStringLiteral("ddd MMM ")) + day +
                                c.toString(when, QStringLiteral(" HH:mm:ss yyyy"));
        FUZZ_CHECK(RetryAfterSeconds(asctime, now) == expected, "an asctime date did not read back");
    }
    if (year >= 1970 && year <= 2069) {
        const QString rfc850 = c.toString(when, QStringLiteral("dddd, dd-MMM-yy HH:mm:ss 'GMT'"));
        FUZZ_CHECK(RetryAfterSeconds(rfc850, now) == expected, "an RFC 850 date did not read back");
    }
    const quint32 seconds = quint32(delta);
    FUZZ_CHECK(RetryAfterSeconds(QString::number(seconds), now) == std::min<qint64>(seconds, MaxWait),
               "seconds did not read back");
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

    const QDateTime now = QDateTime::fromSecsSinceEpoch(in.now, QTimeZone::utc());
    for (const QString &text :
         {QString::fromLatin1(rest, restSize),
          QStringView(reinterpret_cast<const char16_t *>(rest), restSize / 2).toString()}) {
        CheckStatus(text);
        CheckRetryAfter(text, now);
        const std::optional<qint64> wait = RetryAfterSeconds(text, now);
        CheckBackOff(in.failures, wait, in.now, quint32(in.delta));
        CheckAttemptEnd(in, text);
    }
    CheckRoundTrip(now, in.delta);
    return 0;
}
