// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <functional>

#include <QString>

// The desktop's file manager, asked over the session bus (FileManager1) and
// only when the session has one (DBUS_SESSION_BUS_ADDRESS, or the bus socket
// in XDG_RUNTIME_DIR); no bus is started for it. The window never waits for
// the bus: each request returns at once and its answer comes later on the
// window's thread. Window's thread only.
// Windows: SHOpenFolderAndSelectItems; the properties through SHObjectProperties.

// How long the file manager may take to answer a request: the bus may have
// to start it first. Without an answer by then it counts as not taken.
inline constexpr int FileManagerAnswerMs = 10000;

// Opens the file manager at the file's folder with the file selected; where no
// file manager takes that request, opens the folder itself.
void ShowInFileManager(const QString &path);

// Asks the file manager to show the file's properties; where none takes the
// request (no bus, an error, no answer in time), calls otherwise instead.
void ShowPropertiesInFileManager(const QString &path, std::function<void()> otherwise);
