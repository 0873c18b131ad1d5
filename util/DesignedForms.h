// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QFont>
#include <QString>

class QPushButton;
class QWidget;

// What the program's forms share in their look. Window's thread.

// Font of the designed forms: Tahoma at 8 points, or the closest sans-serif.
QFont DesignFont();

// A push button named name (tests and screen readers find it by it) that a
// Return press in its form does not trigger.
QPushButton *MakeButton(QWidget *parent, const char *name, const QString &caption);
