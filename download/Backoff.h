// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <optional>

#include <QtGlobal>

#include "download/AttemptOutcome.h"
#include "util/TickCount.h"

// How long a picture, and its host, wait after an attempt that failed. Pure
// functions, callable from any thread.

// Back-off after failures in a row: 5 s after the first, doubling with each
// further one (10 s, 20 s, 40 s, 80 s, 160 s, 320 s) up to 10 minutes. A
// server's Retry-After is used instead when it asks for longer, up to 1 hour.
inline constexpr quint32 FirstRetryDelayMs = 5 * 1000;
inline constexpr quint32 MaxRetryDelayMs = 10 * 60 * 1000;
inline constexpr quint32 MaxRetryAfterMs = 60 * 60 * 1000;
static_assert(MaxRetryAfterMs <= MaxTickWaitMs, "a wait must stay within what TickReached can tell");

// The wait before the next attempt after failures (>= 1) in a row, given the
// server's Retry-After in seconds, if it sent a usable one.
quint32 RetryDelayMs(int failures, std::optional<qint64> retryAfterSeconds);

// A host that asks for a pause (429, or 503 with a Retry-After) gets one for
// all its pictures: as long as it asked (up to 1 hour), or the entry's own
// back-off after failures in a row when a 429 says nothing. None for any
// other end.
std::optional<quint32> HostPauseMs(const TAttemptOutcome &outcome, int failures,
                                   std::optional<qint64> retryAfterSeconds);
