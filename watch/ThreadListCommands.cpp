// The thread list's handlers: row drawing, the menu rule and the menu
// commands that act on a row's record. All run on the window's thread.

#include "app/mUnit.h"

#include <QCursor>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStyleOptionViewItem>
#include <QUrl>

#include "util/FileNames.h"
#include "watch/CheckScheduling.h"
#include "watch/ThreadListView.h"

namespace {

// A copy of a record's field, taken under the lock.
template <typename Field> Field readField(const TchanThread &record, Field TchanThread::*field)
{
    std::lock_guard lock(StateLock);
    return record.*field;
}

void showPlainBox(TmainForm *owner, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void TmainForm::ThreadsListViewCustomDrawItem(QTreeWidgetItem *item, QStyleOptionViewItem &option)
{
    const auto *row = static_cast<TThreadRow *>(item);
    if (!row->Data || readField(*row->Data, &TchanThread::Status) != StatusGone)
        return;
    // A gone thread: struck out, and nothing else of the style.
    option.font.setBold(false);
    option.font.setItalic(false);
    option.font.setUnderline(false);
    option.font.setStrikeOut(true);
}

void TmainForm::ThreadsListViewMouseDown(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton && !ThreadsListView->selectedRows().isEmpty())
        ThreadsPopupMenu->popup(QCursor::pos());
}

// The desktop opens the page or the folder; whatever it answers is ignored.
void TmainForm::Openurlonbrowser1Click()
{
    if (TThreadRow *row = ThreadsListView->focusedRow())
        QDesktopServices::openUrl(QUrl::fromUserInput(readField(*row->Data, &TchanThread::Url)));
}

void TmainForm::Opendownloadfolder1Click()
{
    if (TThreadRow *row = ThreadsListView->focusedRow())
        QDesktopServices::openUrl(LocalFileUrl(readField(*row->Data, &TchanThread::Folder)));
}

// Only marks the rows; the status timer removes them once no check holds them.
void TmainForm::delete1Click()
{
    const QList<TThreadRow *> rows = ThreadsListView->selectedRows();
    std::lock_guard lock(StateLock);
    for (TThreadRow *row : rows)
        row->Data->MarkedForDeletion = true;
}

void TmainForm::url1Click()
{
    if (TThreadRow *row = ThreadsListView->focusedRow())
        showPlainBox(this, QStringLiteral("thread url"), readField(*row->Data, &TchanThread::Url));
}

void TmainForm::downloadfolder1Click()
{
    if (TThreadRow *row = ThreadsListView->focusedRow())
        showPlainBox(this, QStringLiteral("thread's download folder"),
                     readField(*row->Data, &TchanThread::Folder));
}

// A check's report (its tooltip reads the record, which holds the outcome by
// now). A row that turns "404" is struck out in every cell at once, not only
// in the one that changed.
void TmainForm::SetThreadRowText(const TchanThread *record, int subItem, const QString &text)
{
    TThreadRow *row = ThreadsListView->rowOf(record);
    if (!row)
        return;
    row->setSubItem(subItem, text);
    if (subItem == StatusSubItem && text == StatusGone)
        row->repaintWholeRow();
}

void TmainForm::Checkthread1Click()
{
    TThreadListView *const list = ThreadsListView;
    if (list->selectedRows().isEmpty())
        return;
    TThreadRow *row = list->focusedRow();
    if (!row)
        return;
    {
        std::lock_guard lock(StateLock);
        if (row->Data->Status == StatusChecking || row->Data->Status == StatusGone)
            return;
        row->Data->Status = StatusToCheck;
    }
    StartRowCheck(row);
}
