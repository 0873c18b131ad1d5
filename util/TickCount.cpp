// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/TickCount.h"

#include <chrono>

namespace {

// Milliseconds of the monotonic clock, cut to 32 bits like the system's
// tick count, so it wraps after about 49.7 days.
quint32 SystemTickCount()
{
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return quint32(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

class TSystemTicks final : public TTickClock
{
public:
    quint32 Now() const override { return SystemTickCount(); }
};

} // namespace

quint32 GetTickCount()
{
    return SystemTickCount();
}

const TClock &SystemTicks()
{
    static const TClock *const clock = new TClock(std::make_shared<TSystemTicks>());
    return *clock;
}

bool TickReached(quint32 due, quint32 now)
{
    const quint32 ahead = due - now;
    return ahead == 0 || ahead > MaxTickWaitMs;
}
