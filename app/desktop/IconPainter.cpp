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
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

namespace {

// Paints fixed shapes in a square of 256 by 256 units and leaves the pixel size to the painter's
// scale. main checks the arguments, prepares a transparent image and a scaled painter, and hands
// that painter to drawIcon, which lays the shapes back to front. The exit status is 2 for wrong
// arguments, 1 for a failed save and 0 otherwise.
QPolygonF polygon(std::initializer_list<QPointF> points)
{
    return QPolygonF(QList<QPointF>(points));
}

void drawIcon(QPainter &painter)
{
    painter.setPen(Qt::NoPen);

    // Gradients use the same units as the shapes: 16 to 240 is the tile's full height.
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

    // The pen straddles the outline, so the white ring covers radii 39 to 45.
    painter.setPen(QPen(Qt::white, 6));
    painter.setBrush(QColor(0xf7, 0x67, 0x07));
    painter.drawEllipse(QPointF(186, 186), 42, 42);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(177, 158, 18, 24));
    painter.drawPolygon(polygon({{162, 178}, {210, 178}, {186, 204}}));
    painter.drawRoundedRect(QRectF(164, 208, 44, 7), 3, 3);
}

} // namespace

int main(int argc, char *argv[])
{
    // Must precede the application object, which picks its platform when constructed; no display
    // is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    bool ok = false;
    // With a wrong argument count ok stays false and args[2] is not touched.
    const int size = args.size() == 3 ? args[2].toInt(&ok) : 0;
    if (!ok || size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: quorvex_iconpng OUTPUT.png SIZE (16 to 1024)\n");
        return 2;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are uninitialised, and the tile leaves the corners unpainted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Size 48 gives 0.1875, so the 16-unit margin becomes 3 pixels.
    painter.scale(size / 256.0, size / 256.0);
    drawIcon(painter);
    painter.end();
    if (!image.save(args[1], "png")) {
        std::fprintf(stderr, "quorvex_iconpng: cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
