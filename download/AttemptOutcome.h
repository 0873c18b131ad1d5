// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>

#include "net/InternetClient.h"

// The decision that ends one attempt at a picture: what the attempt came to,
// and whether the entry is then finished, waits to be tried again, or was
// cancelled. Pure functions, callable from any thread.

// How one attempt ended, as the download worker saw it.
struct TAttemptOutcome
{
    enum class Kind {
        Stored,           // the whole body is stored under the picture's name (an empty one too)
        FileThere,        // a file that is not empty under the URL's name before the request
        SameBytesThere,   // the body stored is the file already under a name it was to get
        Answered,         // the server's status (status, 0 when unreadable) means no picture was stored
        NetFailure,       // no usable answer or body: see failure
        BodyCutShort,     // the body ended before its announced length
        BodyTooLong,      // the body ran past its announced length
        FolderUnwritable, // the folder is gone or does not take the file
        DiskFull,         // the file system has no room for the body
        NameUnusable,     // the name the URL gives cannot be a file name
        TooLarge,         // larger than an entry's counters hold (2 GiB)
        Cancelled,        // CancelRequested ended it
    };

    Kind kind = Kind::Cancelled;
    int status = 0;                          // Answered: the HTTP status
    TNetFailure failure = TNetFailure::None; // NetFailure: why
    QString detail;                          // NetFailure, FolderUnwritable: the reason in words
};

// The three ends of an attempt:
// - Finished: the entry is dropped at the next dispatch. A body stored, a file
//   already on disk, or a refusal that will not change: a 4xx status other
//   than 408 and 429, a URL the client refuses as malformed, a redirect to a
//   scheme other than http/https, a name that can never be a file name, a
//   picture too large to count.
// - RetryLater: the entry waits for its back-off and is tried again. Anything
//   that may heal: no connection, timeouts, stalls, 5xx, 408, 429, other
//   statuses that carry no picture (1xx, 206, unfollowed 3xx, unreadable),
//   redirect loops, malformed answers, cut or overlong bodies, a folder that
//   cannot be written, a full disk.
// - Cancelled: nothing changes and nobody dispatches (Cancel holds until
//   "Stop Checking!" and "Start Checking!").
enum class TAttemptEnd { Finished, RetryLater, Cancelled };

TAttemptEnd DecideAttemptEnd(const TAttemptOutcome &outcome);

// True when a response with this status carries the picture: 2xx except 206,
// which answers a range request this program never makes.
bool IsPictureStatus(int status);

// What went wrong, in plain words for the user ("HTTP 503", "connection
// refused", "the disk is full"); empty for Stored, FileThere, SameBytesThere and
// Cancelled.
QString AttemptOutcomeText(const TAttemptOutcome &outcome);
