#pragma once

#include <memory>

#include <QPointer>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "watch/TchanThread.h"

class TmainForm;

// One row of the thread list. Columns: 0 "Id", 1 "Name", 2 "Pics",
// 3 "Status", 4 hidden. Sub-item n is column n + 1.
inline constexpr int StatusSubItem = 2;
inline constexpr int StatusColumn = StatusSubItem + 1;

class TThreadRow final : public QTreeWidgetItem
{
public:
    explicit TThreadRow(std::shared_ptr<TchanThread> record) : Data(std::move(record)) {}
    std::shared_ptr<TchanThread> Data;

    void setSubItem(int subItem, const QString &text) { setText(subItem + 1, text); }
    QString subItem(int subItem) const { return text(subItem + 1); }

    // Has every cell painted again, as after a change of the row's font.
    void repaintWholeRow() { emitDataChanged(); }

    // Every cell's tooltip is made from the record when it is asked for: the
    // last check's outcome and, on a second line, the latest trouble with the
    // thread's pictures. Takes StateLock.
    QVariant data(int column, int role) const override;
};

// The report-style list of watched threads: whole-row single selection,
// read-only captions, movable column headers. It hands its item painting and
// mouse presses to the window's handlers, but never to a window that is being
// destroyed (its children go after its own destructor has run).
class TThreadListView final : public QTreeWidget
{
    Q_OBJECT

public:
    TThreadListView(TmainForm *form, QWidget *parent);

    TThreadRow *row(int index) const;
    int rowCount() const { return topLevelItemCount(); }
    TThreadRow *focusedRow() const;
    QList<TThreadRow *> selectedRows() const;
    // The row whose record is record, or null.
    TThreadRow *rowOf(const TchanThread *record) const;
    // The font the row at index is painted in.
    QFont rowFont(int index) const;

    // The rows from first to last (inclusive) that can be seen now; an empty
    // range (last < first) while the list is not shown.
    void VisibleRows(int &first, int &last) const;

    // Sets the status texts of many rows at once: every text that changed is
    // set, but only the rows that can be seen are painted again and told to
    // screen readers; the others show their new text when they come into
    // view. texts[i] is for row i (rowCount() of them).
    void SetStatusTexts(const QList<QString> &texts);

    // Creates the record of a new watched thread and appends its row: Links
    // holds url and folder with a trailing '/', the caption is the URL's last
    // name, "Name" the folder's own name, the other columns empty. folder is
    // already trimmed. No check is started.
    TThreadRow *AppendThreadRow(const QString &url, const QString &folder, qint32 checkInterval);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPointer<QWidget> m_form;
};

// The window behind window, or null once its destruction has begun: while a
// widget's destructor runs, the object no longer is a TmainForm.
TmainForm *LiveForm(QWidget *window);
