// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <memory>

#include <QColor>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "watch/TchanThread.h"

// The cells of a thread's row that show its record, as sub-items (sub-item
// n is the list's column n + 1): the known picture count and the status.
inline constexpr int PicsSubItem = 1;
inline constexpr int StatusSubItem = 2;

// One row of the thread list, which refers to its record (the thread model
// owns it). Columns: 0 "Id", 1 "Name", 2 "Pics", 3 "Status", 4 hidden.
// Sub-item n is column n + 1.
inline constexpr int StatusColumn = StatusSubItem + 1;

// A failing thread's status, in a red that reads on the list's white.
inline constexpr QColor FailingTextColor(0xb0, 0x18, 0x18);

class TThreadRow final : public QTreeWidgetItem
{
public:
    explicit TThreadRow(std::shared_ptr<TchanThread> record) : Data(std::move(record)) {}
    const std::shared_ptr<TchanThread> Data;

    void SetSubItem(int subItem, const QString &text) { setText(subItem + 1, text); }
    QString SubItem(int subItem) const { return text(subItem + 1); }

    // Has every cell painted again, as after a change of the row's font.
    void RepaintWholeRow() { emitDataChanged(); }
    // Whether the row was last painted as a failing thread's.
    bool ShowsFailing() const { return m_showsFailing; }
    void SetShowsFailing(bool failing) { m_showsFailing = failing; }

    // Every cell's tooltip is made from the record when it is asked for: the
    // last check's outcome, for a failing thread how many checks failed in a
    // row, and on a line of its own the latest trouble with the thread's
    // pictures.
    QVariant data(int column, int role) const override;

private:
    bool m_showsFailing = false;
};

// The report-style list of watched threads, one row per record of the
// thread model, in its order: whole-row single selection, read-only
// captions, movable column headers. A gone thread's row ("404") is struck
// out; a failing thread's row (TchanThread::IsFailing) has a warning sign
// before its caption and its status in FailingTextColor. Window's thread.
class TThreadListView final : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TThreadListView(QWidget *parent);

    TThreadRow *Row(int index) const;
    int RowCount() const { return topLevelItemCount(); }
    TThreadRow *FocusedRow() const;
    QList<TThreadRow *> SelectedRows() const;
    // The font the row at index is painted in, and the options its cell in
    // column is painted with.
    QFont RowFont(int index) const;
    QStyleOptionViewItem CellOption(int index, int column) const;

    // The rows from first to last (inclusive) that lie in the list's viewport
    // now, whether the window is shown or not; an empty range (last < first)
    // when there are none.
    void VisibleRows(int &first, int &last) const;

    // Gives the rows in view the status their records hold, where it differs
    // from the text they show: only those are painted again and told to
    // screen readers. A row out of view gets its text when it comes into view
    // (scrolling, a larger list), so the status timer's tick costs the same
    // for ten rows or ten thousand.
    void RefreshStatusInView();

    // The status word a record keeps, as the list shows it: the records keep
    // and compare them in English ("to check..", "<n> secs", "404"), the user
    // reads them in the program's language. Any thread.
    static QString ShownStatus(const QString &status);

    // Appends the row of a new record, or puts it at index: the caption is
    // the URL's last name, "Name" the folder's own name, the other columns
    // empty.
    TThreadRow *AppendRow(std::shared_ptr<TchanThread> record);
    TThreadRow *InsertRow(int index, std::shared_ptr<TchanThread> record);
    // Removes the rows at these indexes (given last first).
    void RemoveRows(const QList<int> &rows);
    // The row at index shows what its record holds now: the picture count a
    // check showed and the status; a gone thread's row is struck out in
    // every cell at once.
    void ShowRecord(int index);

signals:
    // A right-button press while a row is selected: the row menu is wanted.
    void rowMenuRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
};
