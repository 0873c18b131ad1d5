// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>

// The desktop's file manager, asked over the session bus (FileManager1) and
// only when the session has one (DBUS_SESSION_BUS_ADDRESS, or the bus socket
// in XDG_RUNTIME_DIR); no bus is started for it. A question to the bus the
// window waits for waits at most a second. Window's thread only.
// Windows: SHOpenFolderAndSelectItems; the properties through SHObjectProperties.

// Opens the file manager at the file's folder with the file selected; where no
// file manager takes that request, opens the folder itself. Returns at once:
// the bus's answer comes later on the window's thread (the folder is opened
// then where it is an error, or none comes within 10 seconds).
void ShowInFileManager(const QString &path);

// Asks the file manager to show the file's properties; false when no file
// manager is there to take the request.
bool FileManagerShowsProperties(const QString &path);
