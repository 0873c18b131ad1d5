// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

class QIcon;
class QImage;
class QPainter;

// The program's icon, the shapes of app/desktop/quorvex.svg, drawn on a
// 256 x 256 canvas (scale the painter for another size). Any thread that may
// paint on an image.
void DrawProgramIcon(QPainter &painter);

// The icon drawn on a transparent image of side x side pixels. Any thread.
QImage ProgramIconImage(int side);

// The icon at the sizes a tray or a menu asks for, drawn here: the program
// shows it without an installed icon theme or an SVG plugin. The window's
// thread (pixmaps).
QIcon ProgramIcon();
