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
    return !m_c.MainImage->FitMode();
}

// Puts the image at rect in the scrolled area and lets the area reach to its
// right and bottom edges, so the panel scrolls over it.
void TViewer::placeImage(const QRect &rect)
{
    SetAnchoredGeometry(m_c.MainImage, rect);
    m_c.PicPanel->widget()->setMinimumSize(rect.x() + rect.width(), rect.y() + rect.height());
    m_c.PicPanel->setWidgetResizable(true); // takes the new extent at once
}

// Actual-size mode: the image is the picture's size, scrolled to the top left
// and centred along each axis where it is smaller than the panel.
void TViewer::layOutActualSize()
{
    QScrollArea *panel = m_c.PicPanel;
    const QSize picture = m_c.MainImage->PictureSize();
    panel->horizontalScrollBar()->setValue(0);
    panel->verticalScrollBar()->setValue(0);
    const int left = picture.width() < panel->width() ? (panel->width() - picture.width()) / 2 : 0;
    const int top = picture.height() < panel->height() ? (panel->height() - picture.height()) / 2 : 0;
    placeImage(QRect(QPoint(left, top), picture));
}

void TViewer::SwitchMode(QMouseEvent *event)
{
    if (event->button() != Qt::MiddleButton)
        return;
    // A picture decoded ahead for the other mode is of no use any more.
    m_prepared.reset();
    m_prepareFailed.reset();
    if (!ActualSize()) {
        m_c.MainImage->SetFitMode(false);
        ChangeAnchors(m_c.MainImage, akLeft | akTop);
        layOutActualSize();
    } else {
        m_c.MainImage->SetFitMode(true);
        m_loader->FreeSpareBuffers();
        QWidget *area = m_c.PicPanel->widget();
        area->setMinimumSize(0, 0);
        m_c.PicPanel->setWidgetResizable(true);
        SetAnchors(m_c.MainImage, QRect(QPoint(0, 0), area->size()), area->size(), akAll);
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
    // Along an axis where the picture is smaller than the panel it is centred
    // again; along the other it keeps its place.
    const QScrollArea *panel = m_c.PicPanel;
    const QSize picture = m_c.MainImage->PictureSize();
    QRect rect = m_c.MainImage->geometry();
    if (picture.width() < panel->width())
        rect.moveLeft((panel->width() - rect.width()) / 2);
    if (picture.height() < panel->height())
        rect.moveTop((panel->height() - rect.height()) / 2);
    placeImage(rect);
}

void TViewer::SetPanelColor(const QColor &color)
{
    QPalette palette = m_c.PicPanel->palette();
    palette.setColor(m_c.PicPanel->backgroundRole(), color);
    m_c.PicPanel->setPalette(palette);
}

void TViewer::ResetPanelColor()
{
    // The button-face colour the panel starts with.
    m_c.PicPanel->setPalette(QPalette());
}

QColor TViewer::PanelColor() const
{
    return m_c.PicPanel->palette().color(m_c.PicPanel->backgroundRole());
}

void TViewer::ApplySettings(const TViewSettings &settings, const TViewSettings &before)
{
    // Setting the interval of a running timer starts its countdown afresh.
    if (settings.SlideshowSeconds != before.SlideshowSeconds)
        m_c.SlideshowTimer->setInterval(settings.SlideshowSeconds * 1000);
    if (settings.PanelColor == before.PanelColor)
        return;
    if (settings.PanelColor)
        SetPanelColor(*settings.PanelColor);
    else
        ResetPanelColor();
}
