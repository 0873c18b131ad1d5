// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>

#include "util/TickCount.h"

// A clock that stands still until the test sets or moves it, for the code a
// test gives it to (the window's run options, the dispatcher). Any thread.
class TFakeClock final : public TTickClock
{
public:
    explicit TFakeClock(quint32 start = 0) : Ticks(start) {}
    quint32 Now() const override { return Ticks.load(); }

    std::atomic<quint32> Ticks;
};
