// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>

class QDialog;
class QWidget;

// A file's properties, for the picture menu. Window's thread only.

// Asks the desktop's file manager to show the file's properties; where none
// takes the request, shows ShowOwnFileProperties instead, once the bus has
// answered (util/FileManager.h). Returns at once. owner: the window.
void ShowFileProperties(QWidget *owner, const QString &path);

// A small modeless dialog, owned by owner and deleted when closed, with the
// file's name, folder, size, type, picture dimensions and modification time.
QDialog *ShowOwnFileProperties(QWidget *owner, const QString &path);
