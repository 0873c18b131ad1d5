// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "watch/ThreadListView.h"

#include <algorithm>

#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include "util/myUtils.h"

namespace {

// Paints a gone thread's row struck out, and nothing else of the style; every
// other row in the list's own font. A failing thread's row (TchanThread.h)
// shows a warning sign before its caption and its status in red.
class RowDelegate final : public QStyledItemDelegate
{
public:
    explicit RowDelegate(TThreadListView *view)
        : QStyledItemDelegate(view), m_view(view),
          m_warningSign(view->style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, view))
    {
    }

    // The options a cell is painted with.
    QStyleOptionViewItem styleOption(const QModelIndex &index) const
    {
        // Goes through the same initStyleOption that painting uses, so the font rowFont reports is
        // the one the cell is drawn in.
        QStyleOptionViewItem option;
        option.initFrom(m_view);
        initStyleOption(&option, index);
        return option;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->font = m_view->font();
        const TThreadRow *row = m_view->Row(index.row());
        if (!row || !row->Data)
            return;
        if (row->Data->IsGone()) {
            option->font.setBold(false);
            option->font.setItalic(false);
            option->font.setUnderline(false);
            option->font.setStrikeOut(true);
            return;
        }
        const bool failingCell = index.column() == 0 || index.column() == StatusColumn;
        if (failingCell && row->Data->IsFailing())
            showFailing(option, index.column());
    }

private:
    // The sign keeps to the text's height, so a failing row is as high as the others.
    void showFailing(QStyleOptionViewItem *option, int column) const
    {
        if (column == StatusColumn) {
            option->palette.setColor(QPalette::Text, FailingTextColor);
            return;
        }
        const int side = option->fontMetrics.height();
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->icon = m_warningSign;
        option->decorationSize = QSize(side, side);
    }

    TThreadListView *m_view;
    const QIcon m_warningSign;
};

} // namespace

QVariant TThreadRow::data(int column, int role) const
{
    if (role != Qt::ToolTipRole || !Data)
        return QTreeWidgetItem::data(column, role);
    const TchanThread::TState state = Data->State();
    QString text = state.LastCheckNote;
    if (state.IsFailing())
        text +=
            QLatin1Char('\n') + QCoreApplication::translate("TThreadListView", "The last %1 checks failed.")
                                    .arg(state.FailedChecks);
    const QString pictures = Data->PictureTrouble->Text();
    if (!pictures.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + pictures;
    return text.isEmpty() ? QVariant() : QVariant(text);
}

TThreadListView::TThreadListView(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("ThreadsListView"));
    setColumnCount(5);
    setHeaderLabels({tr("Id"), tr("Name"), tr("Pics"), tr("Status"), QString()});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view raises no context menu of its own; mousePressEvent asks for the row menu instead.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAllColumnsShowFocus(true);
    setItemDelegate(new RowDelegate(this));

    QHeaderView *head = header();
    head->setSectionsMovable(true);
    head->setStretchLastSection(false);
    head->setMinimumSectionSize(0);
    head->resizeSection(0, 65);
    head->setSectionResizeMode(1, QHeaderView::Stretch); // takes the width the others leave
    head->resizeSection(2, 40);
    head->resizeSection(3, 50);
    head->resizeSection(4, 0);
    setColumnHidden(4, true);
}

TThreadRow *TThreadListView::Row(int index) const
{
    return static_cast<TThreadRow *>(topLevelItem(index));
}

TThreadRow *TThreadListView::FocusedRow() const
{
    return static_cast<TThreadRow *>(currentItem());
}

QList<TThreadRow *> TThreadListView::SelectedRows() const
{
    QList<TThreadRow *> rows;
    for (int i = 0; i < RowCount(); ++i)
        if (Row(i)->isSelected())
            rows.append(Row(i));
    return rows;
}

QFont TThreadListView::RowFont(int index) const
{
    return CellOption(index, 0).font;
}

QStyleOptionViewItem TThreadListView::CellOption(int index, int column) const
{
    return static_cast<RowDelegate *>(itemDelegate())->styleOption(model()->index(index, column));
}

void TThreadListView::mousePressEvent(QMouseEvent *event)
{
    QTreeWidget::mousePressEvent(event);
    if (event->button() == Qt::RightButton && !SelectedRows().isEmpty())
        emit rowMenuRequested();
}

void TThreadListView::VisibleRows(int &first, int &last) const
{
    first = 0;
    last = -1;
    if (RowCount() == 0)
        return;
    // Rows have one height, so the rows at the viewport's top and bottom edges tell.
    const int x = std::clamp(columnViewportPosition(StatusColumn), 0, std::max(0, viewport()->width() - 1));
    const QModelIndex top = indexAt(QPoint(x, 0));
    if (!top.isValid())
        return;
    const QModelIndex bottom = indexAt(QPoint(x, viewport()->height() - 1));
    first = top.row();
    last = bottom.isValid() ? bottom.row() : RowCount() - 1;
}

// Setting a row's text has the view find where the row lies, which for a row
// out of view means a walk over the rows before it: with thousands of rows,
// setting every countdown took most of the status timer's tick.
void TThreadListView::RefreshStatusInView()
{
    int first = 0;
    int last = -1;
    VisibleRows(first, last);
    for (int i = first; i <= last; ++i) {
        TThreadRow *const shown = Row(i);
        const QString status = ShownStatus(shown->Data->Status());
        if (shown->SubItem(StatusSubItem) != status)
            shown->SetSubItem(StatusSubItem, status);
    }
}

QString TThreadListView::ShownStatus(const QString &status)
{
    if (status.isEmpty())
        return status;
    if (status == StatusToCheck)
        return tr("to check..");
    if (status == StatusChecking)
        return tr("checking..");
    if (status == StatusGone)
        return tr("404", "the thread's page is gone");
    if (status.endsWith(QLatin1String(" secs"))) {
        bool number = false;
        // Drops the five characters of " secs": "45 secs" leaves "45", which is put into the
        // translated pattern. If the rest is no number, the word is returned unchanged below.
        const qint64 seconds = QStringView(status).chopped(5).toLongLong(&number);
        if (number)
            return tr("%1 secs", "the seconds until the next check").arg(seconds);
    }
    return status;
}

void TThreadListView::scrollContentsBy(int dx, int dy)
{
    // The base class must scroll first, or VisibleRows would still find the rows of the old
    // position.
    QTreeWidget::scrollContentsBy(dx, dy);
    RefreshStatusInView();
}

void TThreadListView::resizeEvent(QResizeEvent *event)
{
    QTreeWidget::resizeEvent(event);
    RefreshStatusInView();
}

namespace {
// The folder's own name: its last component, a trailing delimiter dropped; a
// root folder has none.
QString folderOwnName(QString folder)
{
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    // "/a/b/" has become "/a/b" and gives "b"; "/" has become empty and gives an empty name.
    // Without any delimiter lastIndexOf is -1, so the whole text is returned.
    return folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
}
} // namespace

TThreadRow *TThreadListView::AppendRow(std::shared_ptr<TchanThread> record)
{
    return InsertRow(topLevelItemCount(), std::move(record));
}

TThreadRow *TThreadListView::InsertRow(int index, std::shared_ptr<TchanThread> record)
{
    const QString caption = FileNameFromUrl(record->Url);
    const QString name = folderOwnName(record->Folder);
    auto *row = new TThreadRow(std::move(record));
    row->setText(0, caption);
    row->SetSubItem(0, name);
    insertTopLevelItem(index, row);
    return row;
}

void TThreadListView::RemoveRows(const QList<int> &rows)
{
    for (const int index : rows)
        delete takeTopLevelItem(index);
}

void TThreadListView::ShowRecord(int index)
{
    TThreadRow *shown = Row(index);
    if (!shown)
        return;
    const TchanThread::TState state = shown->Data->State();
    // Only a cell whose text changes is painted again.
    const auto show = [shown](int subItem, const QString &text) {
        if (shown->SubItem(subItem) != text)
            shown->SetSubItem(subItem, text);
    };
    if (state.ShownPictures)
        show(PicsSubItem, QString::number(*state.ShownPictures));
    show(StatusSubItem, ShownStatus(state.Status));
    const bool failing = state.IsFailing();
    if (state.Status == StatusGone || failing != shown->ShowsFailing()) {
        shown->SetShowsFailing(failing);
        shown->RepaintWholeRow();
    }
}
