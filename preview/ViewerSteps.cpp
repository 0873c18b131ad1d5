// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// Stepping through the preview queue: Next and Back, the slideshow, the
// wheel and the picture panel's keys. A step moves the index at once; its
// picture follows when decoded (ViewerPipeline.cpp). Everything here runs on
// the window's thread.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include "core/PreviewList.h"
#include "preview/Log.h"
#include "preview/Viewer.h"

namespace {

// One notch of a mouse wheel.
constexpr int WheelNotch = 120;

} // namespace

void TViewer::Show(qint16 step)
{
    // Only this thread takes pictures out of the list, so the count may only
    // grow before the path is read.
    const int count = int(PreviewList.Count());
    if (m_index >= count)
        m_index = count - 1;
    if (step > 0 && m_index == count - 1)
        return;
    if (step < 0 && m_index <= 0)
        return;
    if (count == 0)
        return;
    m_index += step;
    showEntryAtIndex();
}

// The index stays moved whatever follows; an index that names no entry
// ends the step like any other error.
void TViewer::showEntryAtIndex()
{
    if (m_index < 0 || m_index >= int(PreviewList.Count()))
        return;
    const QString path = PreviewList.At(m_index);
    // A picture that cannot be shown leaves everything as it was; nothing
    // of this reaches the user.
    try {
        requestPicture(path);
    } catch (...) {
        TraceCaught(lcPreview(), "picture not shown:", path);
    }
}

void TViewer::StepByHand(qint16 step)
{
    const bool running = !m_slideshowPaused;
    if (running)
        m_controls.SlideshowTimer->stop();
    Show(step);
    if (running)
        m_controls.SlideshowTimer->start();
}

void TViewer::StepByHandTo(int index)
{
    const int count = int(PreviewList.Count());
    if (count == 0)
        return;
    index = qBound(0, index, count - 1);
    if (index == m_index)
        return;
    const bool running = !m_slideshowPaused;
    if (running)
        m_controls.SlideshowTimer->stop();
    m_index = index;
    showEntryAtIndex();
    if (running)
        m_controls.SlideshowTimer->start();
}

// The panel gets its keys only while it has the focus.
bool TViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_controls.PicPanel && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        return keyPressed(key->key(), key->modifiers());
    }
    return QObject::eventFilter(watched, event);
}

// Whether the key was one of the viewer's (then the panel does not scroll by it).
bool TViewer::keyPressed(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key == Qt::Key_Delete && (held == Qt::NoModifier || held == Qt::ShiftModifier)) {
        deleteByKey(held == Qt::ShiftModifier);
        return true;
    }
    if (held != Qt::NoModifier)
        return false;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Backspace:
        StepByHand(-1);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Space:
        StepByHand(+1);
        return true;
    case Qt::Key_Home:
        StepByHandTo(0);
        return true;
    case Qt::Key_End:
        StepByHandTo(int(PreviewList.Count()) - 1);
        return true;
    default:
        return false;
    }
}

void TViewer::ToggleSlideshow()
{
    if (m_controls.SlideshowTimer->isActive()) {
        m_slideshowPaused = true;
        m_controls.SlideshowTimer->stop();
        m_controls.PauseButton->setText(QCoreApplication::translate("TmainForm", "Start Slideshow"));
    } else {
        m_slideshowPaused = false;
        m_controls.SlideshowTimer->start();
        m_controls.PauseButton->setText(tr("Pause Preview"));
    }
}

// One step per notch, down for Next; finer wheels add up to a notch first.
void TViewer::WheelTurned(int angleDelta)
{
    if ((m_wheelDelta < 0 && angleDelta > 0) || (m_wheelDelta > 0 && angleDelta < 0))
        m_wheelDelta = 0;
    m_wheelDelta += angleDelta;
    while (m_wheelDelta <= -WheelNotch) {
        m_wheelDelta += WheelNotch;
        StepByHand(+1);
    }
    while (m_wheelDelta >= WheelNotch) {
        m_wheelDelta -= WheelNotch;
        StepByHand(-1);
    }
}
