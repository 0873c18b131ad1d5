// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "preview/PictureView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>

#include "preview/PictureDecoder.h"

namespace {

// Qt calls this with an object's class name and then those of its base classes until a factory
// answers; null leaves the object to the others. The literal must match the class's own name, or
// the view loses its Graphic role.
QAccessibleInterface *pictureAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("TPictureView") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
    return nullptr;
}

} // namespace

TPictureView::TPictureView(QWidget *parent) : QWidget(parent)
{
    // A static initialiser runs once, so later views do not install the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(pictureAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

void TPictureView::SetPicture(const QImage &image, const QSize &pictureSize)
{
    m_image = image;
    m_pictureSize = pictureSize;
    m_placeholder.clear();
    update();
}

void TPictureView::SetImage(const QImage &image)
{
    m_image = image;
    // The picture's own size is unchanged, so its place is too, and the margins need no repaint.
    update(PictureRect());
}

void TPictureView::ClearPicture()
{
    m_image = QImage();
    m_pictureSize = QSize(0, 0);
    m_placeholder.clear();
    update();
}

void TPictureView::SetPlaceholder(const QString &text)
{
    // This also empties m_placeholder, so the text is set after it. The update() inside only
    // schedules a paint, which then finds the new text.
    ClearPicture();
    m_placeholder = text;
}

void TPictureView::SetFitMode(bool fit)
{
    if (m_fit == fit)
        return;
    m_fit = fit;
    update();
}

QRect TPictureView::PictureRect() const
{
    // True when either side is zero or less. The empty rectangle then keeps paintEvent from
    // dividing by a zero width or height.
    if (m_pictureSize.isEmpty())
        return QRect();
    if (!m_fit)
        return QRect(QPoint(0, 0), m_pictureSize);
    const QSize shown = FitSize(m_pictureSize, size());
    // Half the space left over goes before the picture: shown at 800 x 450 in an 800 x 600 widget,
    // it starts at (0, 75).
    return QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

void TPictureView::paintEvent(QPaintEvent *event)
{
    if (!m_placeholder.isEmpty()) {
        QPainter painter(this);
        const bool darkPanel = qGray(palette().color(QPalette::Button).rgb()) < 128;
        painter.setPen(darkPanel ? Qt::white : Qt::black);
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_placeholder);
        return;
    }
    const QRect target = PictureRect();
    const QRect exposed = event->rect() & target;
    if (!m_image.isNull() && !exposed.isEmpty()) {
        QPainter painter(this);
        if (m_image.size() == target.size()) {
            // Moves the exposed part into image coordinates: with the target at (0, 75), widget
            // point (10, 100) is image point (10, 25).
            painter.drawImage(exposed.topLeft(), m_image, exposed.translated(-target.topLeft()));
        } else {
            // Only the exposed part, sampled from the matching part of the
            // image. Smooth when shrinking; an image smaller than its place
            // stands in only until a sharper one is decoded, and smoothing
            // it up would cost a frame.
            const qreal sx = qreal(m_image.width()) / target.width();
            const qreal sy = qreal(m_image.height()) / target.height();
            // For an image 400 wide in a place 800 wide, sx is 0.5: an exposed strip 100 wide, 200
            // from the place's left, samples 50 columns from column 100.
            const QRectF source((exposed.x() - target.x()) * sx, (exposed.y() - target.y()) * sy,
                                exposed.width() * sx, exposed.height() * sy);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, sx > 1 || sy > 1);
            painter.drawImage(QRectF(exposed), m_image, source);
        }
    }
}
