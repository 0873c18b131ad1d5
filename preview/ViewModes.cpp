// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// How the panel shows the picture: the two view modes (fit and actual size),
// the re-centring of the picture when the panel changes size, and the
// panel's colour. Everything here runs on the window's thread.

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include "preview/PictureLoader.h"
#include "preview/PictureView.h"
#include "preview/Viewer.h"
#include "util/Anchors.h"

bool TViewer::ActualSize() const
{
    return !m_controls.MainImage->FitMode();
}

// Puts the image at rect in the scrolled area and lets the area reach to its
// right and bottom edges, so the panel scrolls over it.
void TViewer::placeImage(const QRect &rect)
{
    SetAnchoredGeometry(m_controls.MainImage, rect);
    m_controls.PicPanel->widget()->setMinimumSize(rect.x() + rect.width(), rect.y() + rect.height());
    m_controls.PicPanel->setWidgetResizable(true); // takes the new extent at once
}

// Actual-size mode: the image is the picture's size, scrolled to the top left
// and centred along each axis where it is smaller than the panel. A
// placeholder takes the whole panel.
void TViewer::layOutActualSize()
{
    QScrollArea *panel = m_controls.PicPanel;
    const QSize picture = m_controls.MainImage->PictureSize();
    panel->horizontalScrollBar()->setValue(0);
    panel->verticalScrollBar()->setValue(0);
    if (!m_controls.MainImage->Placeholder().isEmpty()) {
        placeImage(QRect(QPoint(0, 0), panel->size()));
        return;
    }
    const int left = picture.width() < panel->width() ? (panel->width() - picture.width()) / 2 : 0;
    const int top = picture.height() < panel->height() ? (panel->height() - picture.height()) / 2 : 0;
    placeImage(QRect(QPoint(left, top), picture));
}

void TViewer::SwitchMode(QMouseEvent *event)
{
    if (event->button() != Qt::MiddleButton)
        return;
    SetActualSize(!ActualSize());
}

void TViewer::SetActualSize(bool actualSize)
{
    if (actualSize == ActualSize())
        return;
    // A picture decoded ahead for the other mode is of no use any more.
    m_prepared.reset();
    m_prepareFailed.reset();
    if (actualSize) {
        m_controls.MainImage->SetFitMode(false);
        ChangeAnchors(m_controls.MainImage, akLeft | akTop);
        layOutActualSize();
    } else {
        m_controls.MainImage->SetFitMode(true);
        m_loader->FreeSpareBuffers();
        QWidget *area = m_controls.PicPanel->widget();
        area->setMinimumSize(0, 0);
        m_controls.PicPanel->setWidgetResizable(true);
        SetAnchors(m_controls.MainImage, QRect(QPoint(0, 0), area->size()), area->size(), akAll);
    }
    fitImageToView();
    prepareNextPicture();
}

void TViewer::PanelResized()
{
    if (!ActualSize()) {
        m_refitTimer.start();
        return;
    }
    if (!m_controls.MainImage->Placeholder().isEmpty()) {
        placeImage(QRect(QPoint(0, 0), m_controls.PicPanel->size()));
        return;
    }
    // Along an axis where the picture is smaller than the panel it is centred
    // again; along the other it keeps its place.
    const QScrollArea *panel = m_controls.PicPanel;
    const QSize picture = m_controls.MainImage->PictureSize();
    QRect rect = m_controls.MainImage->geometry();
    if (picture.width() < panel->width())
        rect.moveLeft((panel->width() - rect.width()) / 2);
    if (picture.height() < panel->height())
        rect.moveTop((panel->height() - rect.height()) / 2);
    placeImage(rect);
}

void TViewer::SetPanelColor(const QColor &color)
{
    QPalette palette = m_controls.PicPanel->palette();
    palette.setColor(m_controls.PicPanel->backgroundRole(), color);
    m_controls.PicPanel->setPalette(palette);
}

void TViewer::ResetPanelColor()
{
    // The button-face colour the panel starts with.
    m_controls.PicPanel->setPalette(QPalette());
}

QColor TViewer::PanelColor() const
{
    return m_controls.PicPanel->palette().color(m_controls.PicPanel->backgroundRole());
}

void TViewer::ApplySettings(const TViewSettings &settings, const TViewSettings &before)
{
    // Setting the interval of a running timer starts its countdown afresh.
    if (settings.SlideshowSeconds != before.SlideshowSeconds)
        m_controls.SlideshowTimer->setInterval(settings.SlideshowSeconds * 1000);
    if (settings.PanelColor == before.PanelColor)
        return;
    if (settings.PanelColor)
        SetPanelColor(*settings.PanelColor);
    else
        ResetPanelColor();
}
