// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>

#include <curl/curl.h>

#include "net/InternetClient.h"

// How a failed transfer is told to the callers: the kind they act on, and
// words for the user. Pure, any thread.

// What the client knew about the transfer when it failed.
struct TTransferFacts
{
    long osError = 0;               // the system's error of the connection, 0 when none
    bool followingRedirect = false; // the latest response was a redirect being followed
    bool headersTooLarge = false;   // our header callback refused more
    bool codingRefused = false;     // our header callback refused an encoding not asked for
    bool bodyTooLarge = false;      // our body callback refused more
    qint64 bodyLimit = -1;          // the caller's body limit
    bool pastDeadline = false;      // the request's deadline has passed
    int deadlineMs = 0;             // and that deadline
    bool connected = false;         // a connection was made (a timeout then is the low-speed limit's)
};

struct TTransferFailure
{
    TNetFailure failure = TNetFailure::Other;
    QString text;
};

TTransferFailure TransferFailure(CURLcode result, const TTransferFacts &facts);

// "5 minutes", "1 second", "250 ms".
QString DurationWords(int ms);

// "32 MiB", "1000 bytes".
QString SizeWords(qint64 bytes);
