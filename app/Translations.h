// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QLocale>
#include <QStringList>

// The program's texts in the user's language: Qt's own translation (its
// standard buttons, dialogs and command-line errors) and the program's, each
// for the first of locale's languages that has one. English, the language of
// the sources, needs none. The application object must exist; Qt's
// translator is its child, the program's stays until the process ends and is
// the one workers use (util/Translated.h). Main's thread, before the first
// text is made and before any worker starts. Returns whether the program's own
// translation was found.
bool InstallTranslations(const QLocale &locale, const QStringList &folders);

// Where the program's .qm files are: translations/ beside the program (a
// build folder), then ../share/quorvex/translations from it (an installed
// program). Needs the application object.
QStringList ProgramTranslationFolders();
