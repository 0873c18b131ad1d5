// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/ScreenCentredBox.h"

#include <QEvent>
#include <QScreen>

TScreenCentredBox::TScreenCentredBox(const QString &caption, const QString &text, QWidget *owner)
    : TPlainBox(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner)
{
    owner->installEventFilter(this);
}

void TScreenCentredBox::showEvent(QShowEvent *event)
{
    TPlainBox::showEvent(event);
    if (const QScreen *where = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(where->availableGeometry().center());
        move(frame.topLeft());
    }
}

bool TScreenCentredBox::eventFilter(QObject *watched, QEvent *event)
{
    // The owner is hidden by the program when it closes; one minimised by the
    // user gets no HideToParent.
    if (watched == parent() && event->type() == QEvent::HideToParent)
        done(QMessageBox::Ok);
    return TPlainBox::eventFilter(watched, event);
}
