// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/RunIds.h"

#include <QRandomGenerator>

quint64 FirstIdOfRun()
{
    // Below 2^62 with room above for any count of ids a run makes (SQLite
    // keeps them as signed 64-bit numbers); never 0, which means "none".
    return (QRandomGenerator::system()->generate64() >> 2) % (quint64(1) << 61) + 1;
}
