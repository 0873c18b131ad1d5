// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>

// Moves a file (or a link, not what it points at) to the user's trash, laid
// out as freedesktop.org desktops share it: the home trash when the file is on
// the data folder's volume, else its volume's own trash folder. The file keeps
// its bytes and the information file names the original path, so a desktop's
// trash can put it back. Asks nothing and shows nothing: an empty text when
// the file went, else why not. It touches no widget; the program calls it on
// the window's thread, through FileDeletion.
// Windows: SHFileOperationW with FO_DELETE and FOF_ALLOWUNDO.
QString MoveToTrash(const QString &path);
