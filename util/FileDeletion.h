// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>

// Ask the user to confirm, then move the file to the desktop's trash or
// remove it for good. True exactly when the file is gone; false when the user
// declines or the deletion fails (a failure is shown in a message box).
// Window's thread only: both boxes are modal to the active window. The
// boxes' captions: "Confirm File Delete" (Yes, No; Yes the default) and
// "Error Deleting File" (Ok).
// Windows: DeleteFileW for the permanent deletion; the trash, see Trash.h.
bool DeleteToRecycleBin(const QString &path);
bool DeletePermanently(const QString &path);
