// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>

// "settings.ini": the recent download folders ([Paths] 1 to 15) and the
// board's optional keys ([Board] ImageHostBaseUrl, UserAgent), which are read
// at start and never written. Everything here runs on the window's thread.

// Path of "settings.ini": SettingsFileFor the executable's folder, unless a
// test set another.
QString SettingsFilePath();
extern QString SettingsFileOverride;

// Where "settings.ini" lives for a program in programFolder: beside it when
// that folder takes a new file (the file is saved by writing a new one beside
// it and renaming it over the old) and a file already there may be written,
// else in the user's configuration folder (an installed program).
QString SettingsFileFor(const QString &programFolder);

// Set from the command line before the window is created; when not empty it
// replaces the image host of settings.ini for this run only (never written).
extern QString ImageHostBaseUrlOverride;

// Fills RecentFolders (created here) from settings.ini and sets the board's
// keys that the file gives, with one read of the file. A missing file leaves
// the built-in values. The folders keep the bytes of their names (see
// util/FileNames.h).
void LoadSettings();

// Writes RecentFolders to settings.ini as keys 1 to n of [Paths], with one
// read and one write of the file; other keys stay. Throws TError when the
// file cannot be written; it is then left as it was.
void SaveRecentFolders();
