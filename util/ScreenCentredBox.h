// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include "util/PlainBox.h"

// A message box (TPlainBox: plain text, OK) placed in the middle of the screen
// rather than over its owner. It goes (as if OK was pressed)
// when its owner is closed, so that a worker waiting on it at shutdown goes
// on. Window's thread.
class TScreenCentredBox final : public TPlainBox
{
public:
    TScreenCentredBox(const QString &caption, const QString &text, QWidget *owner);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
