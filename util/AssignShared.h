// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <utility>

// Gives field a new value, releasing the old one in inline code. Qt's
// assignment operators of implicitly shared types (QString, QByteArray, ...)
// are compiled into its library, where ThreadSanitizer cannot see the
// reference count they drop: when another thread's copy of the old value was
// released just before, the library's free looks like a race. A swap and the
// destructor are inline, so the hand-over is seen. For fields that a lock
// guards and that other threads copy out. Any thread.
template <typename T> void AssignShared(T &field, T value)
{
    field.swap(value);
}
