// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "app/ProgramIcon.h"

#include <QIcon>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace {

// Paints the icon as flat shapes in layers, each covering what lies below it: a tile, a white
// frame, a landscape, and a badge with an arrow over the lower right corner. The painting routine
// uses fixed coordinates; the image function scales its painter to them, and the icon function
// calls that once for each size, so a small icon is drawn anew and not shrunk from a larger
// bitmap.
QPolygonF polygon(std::initializer_list<QPointF> points)
{
    return QPolygonF(QList<QPointF>(points));
}

} // namespace

void DrawProgramIcon(QPainter &painter)
{
    painter.setPen(Qt::NoPen);

    QLinearGradient tile(0, 16, 0, 240);
    tile.setColorAt(0, QColor(0x42, 0x63, 0xeb));
    tile.setColorAt(1, QColor(0x1c, 0x2a, 0x7a));
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(16, 16, 224, 224), 40, 40);

    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(44, 52, 168, 132), 10, 10);

    QLinearGradient sky(0, 66, 0, 170);
    sky.setColorAt(0, QColor(0x74, 0xc0, 0xfc));
    sky.setColorAt(1, QColor(0xe7, 0xf5, 0xff));
    painter.fillRect(QRectF(54, 62, 148, 112), sky);

    painter.setBrush(QColor(0xff, 0xd4, 0x3b));
    painter.drawEllipse(QPointF(166, 94), 14, 14);
    painter.setBrush(QColor(0x37, 0xb2, 0x4d));
    painter.drawPolygon(polygon({{54, 174}, {100, 112}, {128, 146}, {152, 122}, {202, 174}}));
    painter.setBrush(QColor(0x2b, 0x8a, 0x3e));
    painter.drawPolygon(polygon({{54, 174}, {86, 148}, {122, 174}}));

    // The pen is centred on the circle's edge, so the white ring runs from radius 39 to 45 and
    // ends at 231, still inside the tile's edge at 240.
    painter.setPen(QPen(Qt::white, 6));
    painter.setBrush(QColor(0xf7, 0x67, 0x07));
    painter.drawEllipse(QPointF(186, 186), 42, 42);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(177, 158, 18, 24));
    painter.drawPolygon(polygon({{162, 178}, {210, 178}, {186, 204}}));
    painter.drawRoundedRect(QRectF(164, 208, 44, 7), 3, 3);
}

QImage ProgramIconImage(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; the fill is what makes the area around the tile
    // transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Side 32 gives a factor of 0.125, so the 224 wide tile takes 28 pixels. The divisor must stay
    // floating point: in integers, each side below 256 would give 0.
    painter.scale(side / 256.0, side / 256.0);
    DrawProgramIcon(painter);
    painter.end();
    return image;
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64, 128})
        icon.addPixmap(QPixmap::fromImage(ProgramIconImage(side)));
    return icon;
}
