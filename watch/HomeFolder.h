// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>

// A folder typed as a shell takes it: "~" alone and a folder starting with
// "~/" are in the user's home folder. Names are carried as util/FileNames.h
// carries them, so a home or a folder whose name is not UTF-8 keeps its
// bytes. Any thread.

// The home folder: HOME, else the password database's entry for the user;
// empty when neither names one.
QString HomeFolder();

// folder with its leading "~" standing for home (without its trailing
// slashes); any other folder, and every folder while home is empty, as it is.
// "~user/" is left alone.
QString ExpandHome(const QString &folder, const QString &home);
