// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

// The places in the product where a test makes a race happen: it has
// something run at the very moment another copy of the program or another
// program could act, which no test could time from outside. A seam is passed
// by the product (PassRaceSeam) and does nothing unless a test set it.
//
// Seams exist only in builds with the tests (QUORVEX_RACE_SEAMS, set by the
// build with BUILD_TESTING); in any other build PassRaceSeam is nothing and
// SetRaceSeam does not exist.
//
// Threading: SetRaceSeam before the code under test runs, or between runs;
// PassRaceSeam any thread.
enum class TRaceSeam {
    SettingsFileLocked, // settings.ini is read and locked, its new keys staged, not yet written
                        // (TIniFile::UpdateFile)
    EmptyNameSeen,      // an empty file lies under a picture's name (TPartFile::Place)
    EmptyNameLocked,    // the attempt holds the empty file's lock, about to swap names with it
};

#ifdef QUORVEX_RACE_SEAMS
void PassRaceSeam(TRaceSeam seam);
// run is called at seam from then on; null: nothing is.
void SetRaceSeam(TRaceSeam seam, void (*run)());
#else
inline void PassRaceSeam(TRaceSeam) {}
#endif
