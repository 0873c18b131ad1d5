// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The thread list's row menu and its commands, a check by hand, and a check's
// reports to its row. All run on the window's thread.

#include "watch/ThreadWatcher.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>

#include "core/SharedState.h"
#include "util/FileNames.h"
#include "watch/CheckScheduling.h"
#include "watch/CheckThread.h"
#include "watch/ThreadListView.h"

namespace {

// A copy of a record's field, taken under the lock.
template <typename Field> Field readField(const TchanThread &record, Field TchanThread::*field)
{
    std::lock_guard lock(StateLock);
    return record.*field;
}

void showPlainBox(QWidget &owner, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, &owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

TThreadWatcher::TThreadWatcher(QWidget &owner, TThreadListView &list, QMenu &rowMenu,
                               const TBoardSettings &board)
    : m_owner(owner), m_list(list), m_rowMenu(rowMenu), m_board(board)
{
}

void TThreadWatcher::OpenRowMenu()
{
    m_rowMenu.popup(QCursor::pos());
}

// The desktop opens the page or the folder; whatever it answers is ignored.
void TThreadWatcher::OpenPage()
{
    if (TThreadRow *row = m_list.focusedRow())
        QDesktopServices::openUrl(QUrl::fromUserInput(readField(*row->Data, &TchanThread::Url)));
}

void TThreadWatcher::OpenFolder()
{
    if (TThreadRow *row = m_list.focusedRow())
        QDesktopServices::openUrl(LocalFileUrl(readField(*row->Data, &TchanThread::Folder)));
}

void TThreadWatcher::MarkSelectedForDeletion()
{
    const QList<TThreadRow *> rows = m_list.selectedRows();
    std::lock_guard lock(StateLock);
    for (TThreadRow *row : rows)
        row->Data->MarkedForDeletion = true;
}

void TThreadWatcher::ShowUrl()
{
    if (TThreadRow *row = m_list.focusedRow())
        showPlainBox(m_owner, QCoreApplication::translate("TThreadWatcher", "thread url"),
                     readField(*row->Data, &TchanThread::Url));
}

void TThreadWatcher::ShowFolder()
{
    if (TThreadRow *row = m_list.focusedRow())
        showPlainBox(m_owner, QCoreApplication::translate("TThreadWatcher", "thread's download folder"),
                     readField(*row->Data, &TchanThread::Folder));
}

// The record holds the outcome by now, so the row's tooltip shows it. A row
// that turns "404" is struck out in every cell at once, not only in the one
// that changed.
void TThreadWatcher::SetRowText(const TchanThread *record, int subItem, const QString &text)
{
    TThreadRow *row = m_list.rowOf(record);
    if (!row)
        return;
    row->setSubItem(subItem, subItem == StatusSubItem ? TThreadListView::ShownStatus(text) : text);
    if (subItem == StatusSubItem && text == StatusGone)
        row->repaintWholeRow();
}

void TThreadWatcher::CheckNow()
{
    if (m_list.selectedRows().isEmpty())
        return;
    TThreadRow *row = m_list.focusedRow();
    if (!row)
        return;
    {
        std::lock_guard lock(StateLock);
        if (row->Data->Status == StatusChecking || row->Data->Status == StatusGone)
            return;
        row->Data->Status = StatusToCheck;
    }
    StartCheckWorker(row->Data, m_board, TCheckPool::TTurn::Now); // ahead of the checks merely due
}

void TThreadWatcher::Tick()
{
    SweepAndScheduleChecks(m_list, m_board);
}
