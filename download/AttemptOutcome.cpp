// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "download/AttemptOutcome.h"

#include "util/Translated.h"

// Turns the record of one download attempt into a verdict on its queue entry and a phrase for the
// user. DecideAttemptEnd and AttemptOutcomeText switch over the same kinds with no default in the
// outer switch, so a new kind needs a case in both; one left out would fall through to RetryLater
// and an empty text.
TAttemptEnd DecideAttemptEnd(const TAttemptOutcome &outcome)
{
    using Kind = TAttemptOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Stored:
    case Kind::FileThere:
    case Kind::SameBytesThere:
    case Kind::NameUnusable:
    case Kind::TooLarge:
        return TAttemptEnd::Finished;
    case Kind::Answered: {
        const int status = outcome.status;
        // A 404 ends the entry, while 408, 503 and an unreadable 0 leave it to be tried again.
        const bool refusedForGood = status >= 400 && status <= 499 && status != 408 && status != 429;
        return refusedForGood ? TAttemptEnd::Finished : TAttemptEnd::RetryLater;
    }
    case Kind::NetFailure:
        switch (outcome.failure) {
        case TNetFailure::Cancelled:
            return TAttemptEnd::Cancelled;
        case TNetFailure::BadUrl:
        case TNetFailure::RefusedRedirect:
            return TAttemptEnd::Finished;
        // Also takes None, the field's initial value, so a failure recorded without its reason is
        // retried, not dropped.
        default:
            return TAttemptEnd::RetryLater;
        }
    case Kind::BodyCutShort:
    case Kind::BodyTooLong:
    case Kind::FolderUnwritable:
    case Kind::DiskFull:
        return TAttemptEnd::RetryLater;
    case Kind::Cancelled:
        return TAttemptEnd::Cancelled;
    }
    return TAttemptEnd::RetryLater;
}

bool IsPictureStatus(int status)
{
    // 200 and 204 pass; 206 and 300 do not, nor does the 0 of an unreadable status.
    return status >= 200 && status <= 299 && status != 206;
}

QString AttemptOutcomeText(const TAttemptOutcome &outcome)
{
    using Kind = TAttemptOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Stored:
    case Kind::FileThere:
    case Kind::SameBytesThere:
    case Kind::Cancelled:
        return QString();
    case Kind::Answered:
        // The test keeps "HTTP 0" from being shown.
        return outcome.status > 0 ? Translated("AttemptOutcome", "HTTP %1").arg(outcome.status)
                                  : Translated("AttemptOutcome", "an unreadable status");
    case Kind::NetFailure:
        // Passed on as it came, so an empty detail reads the same as no trouble.
        return outcome.detail;
    case Kind::BodyCutShort:
        return Translated("AttemptOutcome", "the answer ended early");
    case Kind::BodyTooLong:
        return Translated("AttemptOutcome", "more data than the server announced");
    case Kind::FolderUnwritable:
        return Translated("AttemptOutcome", "cannot write into the folder: %1").arg(outcome.detail);
    case Kind::DiskFull:
        return Translated("AttemptOutcome", "the disk is full");
    case Kind::NameUnusable:
        return Translated("AttemptOutcome", "its name cannot be a file name");
    case Kind::TooLarge:
        return Translated("AttemptOutcome", "too large to download (2 GiB or more)");
    }
    return QString();
}
