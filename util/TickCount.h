// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QtGlobal>

// The system's millisecond tick count, taken modulo 2^32 (it wraps after
// about 49.7 days). Callable from any thread.
quint32 GetTickCount();

// Replaces the tick source, for tests that need to move time or wrap it;
// nullptr restores the system's counter.
using TickSource = quint32 (*)();
void SetTickSource(TickSource source);

// The longest wait any tick comparison here is asked about: one hour.
inline constexpr quint32 MaxTickWaitMs = 60 * 60 * 1000;

// True once the tick count now has reached due. Waits never exceed
// MaxTickWaitMs, so a due tick further ahead than that lies in the past
// (across a wrap of the 32-bit count, or long ago).
bool TickReached(quint32 due, quint32 now);
