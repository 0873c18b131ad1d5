// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>

#include "net/InternetClient.h"

// What one check of a thread page came to, told in plain words for the
// thread row's tooltip. Pure; callable from any thread.
struct TCheckResult
{
    bool opened = false;                     // the page was opened: a response came
    int status = 0;                          // its HTTP status; 0 when unreadable
    bool gone = false;                       // gone: answered 404 or 410, or the board's 404 page
    bool unchanged = false;                  // answered 304: the page had not changed
    qsizetype newPictures = 0;               // links queued by this check
    qsizetype heldBack = 0;                  // new links the thread's bounds left out (TchanThread.h)
    bool threadFull = false;                 // left out for good: the thread holds the most pictures kept
    bool cancelled = false;                  // reading was cancelled
    TNetFailure failure = TNetFailure::None; // why the page could not be opened or read to its end
    QString failureText;                     // the same in words

    // The answer carries the thread's page (a 2xx status), as opposed to a
    // status that tells of trouble.
    bool PageCame() const { return status >= 200 && status <= 299; }
};

// "no answer from the server: connection refused", "HTTP 503, page not
// scanned", "page not changed", "3 new pictures", "thread gone (404 page)", "thread gone (HTTP
// 410)", "1 new picture (page cut short: the answer ended early)", "page not
// read: the answer is larger than 32 MiB", "2500 new pictures; 40 more at a
// later check (at most 2500 of a thread's pictures wait at once)".
QString CheckResultText(const TCheckResult &result);
