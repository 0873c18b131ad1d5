// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// Draws the program's icon, the shapes of quorvex.svg, with QPainter and
// saves it as a PNG: run at build time for the hicolor theme's bitmap size.
//
//     quorvex_iconpng OUTPUT.png SIZE

#include <cstdio>

#include <QGuiApplication>
#include <QImage>

#include "app/ProgramIcon.h"

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    bool ok = false;
    const int size = args.size() == 3 ? args[2].toInt(&ok) : 0;
    if (!ok || size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: quorvex_iconpng OUTPUT.png SIZE (16 to 1024)\n");
        return 2;
    }
    if (!ProgramIconImage(size).save(args[1], "png")) {
        std::fprintf(stderr, "quorvex_iconpng: cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
