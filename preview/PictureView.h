// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QImage>
#include <QWidget>

// The picture on view (the main window's MainImage). It draws an image that
// may have been decoded at another size than it is shown at (a fitted decode,
// or one made for an earlier size while a better one is on its way), scaled
// to the place the picture takes. Where it draws nothing, its parent's
// background shows (transparent parts, the margins of a fitted picture).
//
// Fit mode: the picture is centred in the widget, scaled down with its aspect
// ratio kept when it is larger, never enlarged. Actual-size mode: the picture
// is drawn pixel for pixel from the top left; the window sizes the widget to
// the picture.
//
// A picture that cannot be shown has a placeholder in its place: a short
// text, centred, in black or white, whichever stands out from the panel's
// colour (the palette's Button colour, which the panel passes on).
//
// Screen readers see it as a graphic named by its accessible name, which the
// window sets to the picture's file name. Window's thread only.
class TPictureView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPictureView)

public:
    explicit TPictureView(QWidget *parent);

    // A new picture: an image of it and the picture's own size.
    void SetPicture(const QImage &image, const QSize &pictureSize);
    // Another image of the same picture: another size, or an animation's next frame.
    void SetImage(const QImage &image);
    // No picture.
    void ClearPicture();
    // No picture, and text in its place; a new picture or ClearPicture ends it.
    void SetPlaceholder(const QString &text);
    // The placeholder's text; empty while none is shown.
    const QString &Placeholder() const { return m_placeholder; }

    const QImage &Image() const { return m_image; }
    // The picture's own size; 0 x 0 without a picture.
    QSize PictureSize() const { return m_pictureSize; }

    void SetFitMode(bool fit);
    bool FitMode() const { return m_fit; }
    // Where the picture is drawn, in the widget's coordinates.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QSize m_pictureSize{0, 0};
    QString m_placeholder;
    bool m_fit = true;
};
