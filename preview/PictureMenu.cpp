// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The picture menu and its commands: open the picture, show it in its folder,
// delete it, its properties, its path. Everything here runs on the window's
// thread.

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QMenu>
#include <QMouseEvent>
#include <QUrl>

#include "core/PreviewList.h"
#include "preview/PictureView.h"
#include "preview/Viewer.h"
#include "util/FileDeletion.h"
#include "util/FileManager.h"
#include "util/FileNames.h"
#include "util/FileProperties.h"
#include "util/PlainBox.h"

void TViewer::OpenMenu(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton || m_currentPath.isEmpty())
        return;
    m_menuPath = m_currentPath;
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    chooseDeletion(held == Qt::ShiftModifier && event->buttons() == Qt::RightButton);
    m_controls.PictureMenu->popup(QCursor::pos());
}

// The action keeps which deletion it stands for; its caption only says so.
void TViewer::chooseDeletion(bool permanently)
{
    m_controls.DeleteAction->setData(permanently);
    m_controls.DeleteAction->setText(permanently ? tr("Completely &Delete!") : tr("&Delete"));
}

// Delete (Shift+Delete) on the panel: the menu's command on the file on view,
// through the menu's own action, so it runs as the window runs the menu's.
void TViewer::deleteByKey(bool permanently)
{
    if (m_currentPath.isEmpty())
        return;
    m_menuPath = m_currentPath;
    chooseDeletion(permanently);
    m_controls.DeleteAction->trigger();
}

void TViewer::MenuOpening()
{
    m_menuPath = m_currentPath;
}

void TViewer::OpenPicture()
{
    QDesktopServices::openUrl(LocalFileUrl(m_menuPath));
}

void TViewer::ShowInFolder()
{
    ShowInFileManager(m_menuPath);
}

void TViewer::ShowProperties()
{
    ShowFileProperties(m_controls.Window, m_menuPath);
}

void TViewer::ShowPath()
{
    ShowPlainBox(m_controls.Window, QMessageBox::NoIcon, QCoreApplication::translate("Quorvex", "Quorvex"),
                 m_menuPath);
}

// The entry removed is the deleted file's own. It need not stand at the
// index: a step may have moved the index on while its picture was still
// decoding or could not be shown, and the slideshow steps on while the
// confirmation is open. The index is then put just before that entry's
// place, so the picture that followed it is shown (the one before it when it
// was the last).
void TViewer::DeletePicture()
{
    const QString path = m_menuPath;
    const bool deleted =
        m_controls.DeleteAction->data().toBool() ? DeletePermanently(path) : DeleteToRecycleBin(path);
    if (!deleted)
        return;
    // The same file may stand more than once: the entry nearest the index goes.
    const TPreviewList::TRemoved removed = PreviewList.RemoveNearest(path, m_index);
    if (removed.at < 0)
        return;
    m_index = int(removed.at) - 1;
    const bool empty = removed.left == 0;
    const bool wasLast = m_index == removed.left - 1;
    if (m_prepared && m_prepared->request.path == path)
        m_prepared.reset();
    if (empty) {
        // The panels and the current path keep the deleted picture's texts.
        clearPicture();
        return;
    }
    if (wasLast)
        Show(0);
    else
        StepByHand(+1);
}
