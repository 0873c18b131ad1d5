// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "watch/CheckNote.h"

#include "util/Translated.h"
#include "watch/TchanThread.h"

namespace {

// Failures where the server did not answer, as opposed to an answer or an
// address that is of no use.
bool IsSilence(TNetFailure failure)
{
    // Any value not listed here, Cancelled and TooLarge among them, counts as no silence, so a new
    // kind of failure reads as "page not read" until it gets a case.
    switch (failure) {
    case TNetFailure::NoConnection:
    case TNetFailure::ConnectTimeout:
    case TNetFailure::Stalled:
    case TNetFailure::TooSlow:
    case TNetFailure::ConnectionLost:
    case TNetFailure::BodyCutShort:
        return true;
    default:
        return false;
    }
}

QString PicturesText(qsizetype count)
{
    if (count == 0)
        return Translated("CheckNote", "no new pictures");
    if (count == 1)
        return Translated("CheckNote", "1 new picture");
    return Translated("CheckNote", "%1 new pictures").arg(count);
}

} // namespace

QString CheckResultText(const TCheckResult &result)
{
    // TooLarge belongs here even when a response came: opened may be true, yet no picture count is
    // told.
    if (!result.opened || result.failure == TNetFailure::TooLarge) {
        // Tested before failureText is used, so that a cancelled opening is not told as a server's
        // silence or an unread page.
        if (result.cancelled || result.failure == TNetFailure::Cancelled)
            return Translated("CheckNote", "cancelled, nothing read");
        return (IsSilence(result.failure) ? Translated("CheckNote", "no answer from the server: ")
                                          : Translated("CheckNote", "page not read: ")) +
               result.failureText;
    }
    // This and the two gone tests must come before PageCame: 304, 404 and 410 lie outside 200 to
    // 299, and a 304 would read "HTTP 304, page not scanned".
    if (result.unchanged)
        return Translated("CheckNote", "page not changed");
    if (result.gone && result.status == 410)
        return Translated("CheckNote", "thread gone (HTTP 410)");
    if (result.gone)
        return Translated("CheckNote", "thread gone (404 page)");
    if (!result.PageCame())
        return (result.status > 0 ? Translated("CheckNote", "HTTP %1").arg(result.status)
                                  : Translated("CheckNote", "unreadable status")) +
               Translated("CheckNote", ", page not scanned");

    // Only a 2xx answer gets here. The text grows in order: the count, what was held back, then
    // how the reading ended.
    QString text = PicturesText(result.newPictures);
    // threadFull decides what heldBack means: links dropped for good, or links left to a later
    // check.
    if (result.threadFull)
        text += Translated("CheckNote", "; %1 more not fetched (a thread keeps at most %2 pictures)")
                    .arg(result.heldBack)
                    .arg(MaxThreadPictures);
    else if (result.heldBack > 0)
        text += Translated("CheckNote",
                           "; %1 more at a later check (at most %2 of a thread's pictures wait at once)")
                    .arg(result.heldBack)
                    .arg(MaxQueuedPerThread);
    // Cancelled also differs from None, so testing it second would tell a cancelled reading as a
    // page cut short.
    if (result.cancelled || result.failure == TNetFailure::Cancelled)
        text += Translated("CheckNote", " (reading cancelled)");
    else if (result.failure != TNetFailure::None)
        text += Translated("CheckNote", " (page cut short: ") + result.failureText + QLatin1Char(')');
    return text;
}
