// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <memory>

#include <QtGlobal>

// The system's millisecond tick count, taken modulo 2^32 (it wraps after
// about 49.7 days). Callable from any thread.
quint32 GetTickCount();

// A millisecond tick count modulo 2^32, which the code that counts time is
// given: the program gives the system's (SystemTicks), a test one it moves.
// Now is called from any thread.
class TTickClock
{
public:
    virtual ~TTickClock() = default;
    virtual quint32 Now() const = 0;
};

// A clock shared by whoever keeps it, so that it outlives every worker that
// counts by it.
using TClock = std::shared_ptr<const TTickClock>;

// GetTickCount as a clock.
const TClock &SystemTicks();

// The longest wait any tick comparison here is asked about: one hour.
inline constexpr quint32 MaxTickWaitMs = 60 * 60 * 1000;

// True once the tick count now has reached due. Waits never exceed
// MaxTickWaitMs, so a due tick further ahead than that lies in the past
// (across a wrap of the 32-bit count, or long ago).
bool TickReached(quint32 due, quint32 now);
