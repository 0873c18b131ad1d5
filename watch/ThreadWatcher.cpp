// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The thread list's row menu and its commands, the row keys, a check by
// hand, and a check's reports to its row. All run on the window's thread.

#include "watch/ThreadWatcher.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>

#include "util/FileNames.h"
#include "util/PlainBox.h"
#include "watch/CheckScheduling.h"
#include "watch/CheckThread.h"
#include "watch/ThreadListView.h"

namespace {

// The row keys: Enter opens the focused row's folder ("Open download
// folder"), Delete removes the selected rows ("delete"). The list gets keys
// only while it has the focus; every other key is the list's own.
class TRowKeys final : public QObject
{
public:
    TRowKeys(TThreadListView &list, TThreadWatcher &watcher) : m_list(list), m_watcher(watcher)
    {
        list.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &m_list || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        const Qt::KeyboardModifiers held =
            key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (held != Qt::NoModifier)
            return false;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_list.FocusedRow()) {
            m_watcher.OpenFolder();
            return true;
        }
        if (key->key() == Qt::Key_Delete && !m_list.SelectedRows().isEmpty()) {
            m_watcher.MarkSelectedForDeletion();
            return true;
        }
        return false;
    }

private:
    TThreadListView &m_list;
    TThreadWatcher &m_watcher;
};

} // namespace

TThreadWatcher::TThreadWatcher(QWidget &owner, TThreadListView &list, QMenu &rowMenu,
                               const TBoardSettings &board, TClock clock)
    : m_owner(owner), m_list(list), m_rowMenu(rowMenu), m_board(board), m_clock(std::move(clock)),
      m_rowKeys(std::make_unique<TRowKeys>(list, *this))
{
}

TThreadWatcher::~TThreadWatcher() = default;

void TThreadWatcher::OpenRowMenu()
{
    m_rowMenu.popup(QCursor::pos());
}

// The desktop opens the page or the folder; an opener that cannot be started
// or fails says so in a box of its own (util/DesktopOpener).
void TThreadWatcher::OpenPage()
{
    if (TThreadRow *row = m_list.FocusedRow())
        QDesktopServices::openUrl(QUrl::fromUserInput(row->Data->Url));
}

void TThreadWatcher::OpenFolder()
{
    if (TThreadRow *row = m_list.FocusedRow())
        QDesktopServices::openUrl(LocalFileUrl(row->Data->Folder));
}

void TThreadWatcher::MarkSelectedForDeletion()
{
    for (TThreadRow *row : m_list.SelectedRows())
        row->Data->MarkForDeletion();
}

void TThreadWatcher::ShowUrl()
{
    if (TThreadRow *row = m_list.FocusedRow())
        ShowPlainBox(&m_owner, QMessageBox::Information,
                     QCoreApplication::translate("TThreadWatcher", "thread url"), row->Data->Url);
}

void TThreadWatcher::ShowFolder()
{
    if (TThreadRow *row = m_list.FocusedRow())
        ShowPlainBox(&m_owner, QMessageBox::Information,
                     QCoreApplication::translate("TThreadWatcher", "thread's download folder"),
                     row->Data->Folder);
}

// The record holds the outcome by now, so the row's tooltip shows it.
void TThreadWatcher::ThreadChanged(const TchanThread *record)
{
    const int row = m_model.RowOf(record);
    if (row >= 0)
        m_list.ShowRecord(row);
}

TThreadRow *TThreadWatcher::AppendThread(const QString &url, const QString &folder, qint32 checkInterval)
{
    return m_list.AppendRow(m_model.Append(url, folder, checkInterval));
}

void TThreadWatcher::InsertRestored(const std::vector<std::shared_ptr<TchanThread>> &records)
{
    m_model.InsertRestored(records);
    for (int row = 0; row < int(records.size()); ++row) {
        m_list.InsertRow(row, records[size_t(row)]);
        m_list.ShowRecord(row);
    }
}

void TThreadWatcher::CheckNow()
{
    if (m_list.SelectedRows().isEmpty())
        return;
    TThreadRow *row = m_list.FocusedRow();
    if (!row)
        return;
    if (!row->Data->AskForCheck())
        return;
    StartCheckWorker(row->Data, m_board, m_clock,
                     TCheckPool::TAskedBy::User); // ahead of the checks merely due
}

void TThreadWatcher::Tick()
{
    SweepAndScheduleChecks(m_model, m_list, m_board, m_clock);
}
