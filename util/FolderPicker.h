// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>

class QWidget;

// Folder-picker flags the callers pass (the picker only ever offers
// file-system folders; without NewDialogStyle it offers no "new folder").
inline constexpr int BrowseOnlyFileSystemFolders = 1;
inline constexpr int BrowseNewDialogStyle = 64;

// Shows a modal folder picker owned by owner and centred over it, opened at
// startFolder (one trailing '/' removed; empty: its default place). title,
// when not empty, is the picker's caption. Returns the chosen folder, or an
// empty text when the user cancels. Window's thread only.
// Windows: IFileOpenDialog with FOS_PICKFOLDERS.
QString BrowseForFolder(QWidget *owner, const QString &title, int flags, const QString &startFolder);
