// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/RaceSeams.h"

#ifdef QUORVEX_RACE_SEAMS

#include <atomic>

namespace {

constexpr int SeamCount = int(TRaceSeam::EmptyNameLocked) + 1;
std::atomic<void (*)()> Seams[SeamCount];

} // namespace

void PassRaceSeam(TRaceSeam seam)
{
    if (void (*run)() = Seams[int(seam)].load())
        run();
}

void SetRaceSeam(TRaceSeam seam, void (*run)())
{
    Seams[int(seam)].store(run);
}

#endif
