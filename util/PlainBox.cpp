// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/PlainBox.h"

// Fixes a message box's text format at construction, and runs such a box in a nested event loop
// that holds the caller until it is answered.
TPlainBox::TPlainBox(Icon icon, const QString &caption, const QString &text, StandardButtons buttons,
                     QWidget *owner)
    : QMessageBox(icon, caption, text, buttons, owner)
{
    // The default, Qt::AutoText, would guess the format from the content.
    setTextFormat(Qt::PlainText);
}

QMessageBox::StandardButton ShowPlainBox(QWidget *owner, QMessageBox::Icon icon, const QString &caption,
                                         const QString &text, QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton)
{
    TPlainBox box(icon, caption, text, buttons, owner);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // With Ok as the sole button, Escape or closing the window returns Ok too.
    return QMessageBox::StandardButton(box.exec());
}
