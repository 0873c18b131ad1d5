// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QMessageBox>

// The program's message box: its text is shown as plain text whatever it
// holds (a path, an address or a server's file name may look like rich text
// to Qt). Window's thread.
class TPlainBox : public QMessageBox
{
public:
    TPlainBox(Icon icon, const QString &caption, const QString &text, StandardButtons buttons,
              QWidget *owner);
};

// Shows a TPlainBox modally; the button pressed. defaultButton: the one Return
// presses, or NoButton for Qt's choice.
QMessageBox::StandardButton ShowPlainBox(QWidget *owner, QMessageBox::Icon icon, const QString &caption,
                                         const QString &text,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
