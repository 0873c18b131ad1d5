// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include <QHeaderView>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include "WatchTestSupport.h"
#include "tests/uisupport/BoxAnswerer.h"
#include "tests/uisupport/UrlCatcher.h"

using namespace Qt::StringLiterals;

// Exercises the thread list of the watch window and the form's commands on it: its columns, fonts,
// popup menu, keys, message boxes and tooltips, and which cells are repainted. Each test gets a
// fresh window from init(), adds rows through addThread(), and writes their records directly, then
// calls a command, ThreadChanged() or the status tick and reads the cells. A record can change
// without its row following, as the cells are brought up to date only by those calls or by
// scrolling. No server is set up here, so the tests avoid starting real checks.
class TestThreadList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layout();
    void appendedRow();
    void strikeOutOnlyGoneRows_data();
    void strikeOutOnlyGoneRows();
    void menuOnlyOnRightPressWithSelection_data();
    void menuOnlyOnRightPressWithSelection();
    void deleteMarksSelectedRows();
    void boxes_data();
    void boxes();
    void openRequests_data();
    void openRequests();
    void rowKeys_data();
    void rowKeys();
    void rowTextOfRecordWithoutRow();
    void goneRowRepaintedWhole();
    void toolTipOnEveryCell();
    void tickRepaintsOnlyChangedRowsInView();

private:
    // The default address gives the row the id 300, and the last part of the folder gives it the
    // name "cats".
    TThreadRow *addThread(const QString &url = u"http://board.example.org/b/res/300"_s)
    {
        return window->addThread(url, u"/home/user/pics/cats "_s.trimmed());
    }
    // Presses button on the row at index (or below the rows when index < 0).
    void press(Qt::MouseButton button, int index)
    {
        // Mouse events of an item view arrive at its viewport, and visualItemRect() uses the
        // viewport's coordinates. The point below the rows is 3 pixels above the lower edge, so it
        // holds only while the list is nearly empty.
        QWidget *viewport = window->list()->viewport();
        const QPoint at = index >= 0 ? window->list()->visualItemRect(window->list()->Row(index)).center()
                                     : QPoint(5, viewport->height() - 3);
        QTest::mousePress(viewport, button, {}, at);
        QTest::mouseRelease(viewport, button, {}, at);
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TWatchWindow> window;
};

void TestThreadList::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    window = std::make_unique<TWatchWindow>(*dir);
}

void TestThreadList::cleanup()
{
    // The window goes before the folder it was built on.
    window.reset();
    dir.reset();
}

void TestThreadList::layout()
{
    TThreadListView *list = window->list();
    QCOMPARE(list->objectName(), u"ThreadsListView"_s);
    QCOMPARE(list->columnCount(), 5);
    const QStringList captions{u"Id"_s, u"Name"_s, u"Pics"_s, u"Status"_s, QString()};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(list->headerItem()->text(i), captions[i]);
    // The fifth column has no caption and stays hidden, though it still has a cell in each row.
    QVERIFY(list->isColumnHidden(4));
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The menu opens from the mouse press itself, as menuOnlyOnRightPressWithSelection() shows, so
    // Qt's own context menu handling is switched off.
    QCOMPARE(list->contextMenuPolicy(), Qt::NoContextMenu);
    QVERIFY(list->header()->sectionsMovable());
}

void TestThreadList::appendedRow()
{
    addThread();
    TThreadRow *row = addThread(u"http://board.example.org/b/res/301#top"_s);
    QCOMPARE(window->list()->Row(1), row);
    QCOMPARE(row->text(0), u"301"_s);
    // SubItem() counts from the column after the id: 0 is the name, 1 the pictures, 2 the status
    // and 3 the hidden column.
    QCOMPARE(row->SubItem(0), u"cats"_s);
    QCOMPARE(row->SubItem(1), QString());
    QCOMPARE(row->SubItem(2), QString());
    QCOMPARE(row->SubItem(3), QString());
    const TRecordCopy record = copyOf(*row->Data);
    // The id drops "#top", but the record keeps the address whole. The folder is stored with a
    // slash at its end, which the caller didn't give.
    QCOMPARE(record.Links,
             (QStringList{u"http://board.example.org/b/res/301#top"_s, u"/home/user/pics/cats/"_s}));
    QCOMPARE(record.Status, QString());
    QCOMPARE(record.LastChecked, 0u);
    QVERIFY(!record.MarkedForDeletion);
}

void TestThreadList::strikeOutOnlyGoneRows_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("struck");

    QTest::newRow("404") << u"404"_s << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("checking..") << u"checking.."_s << false;
    // Only the exact text "404" counts as gone. A countdown that happens to start with the same
    // digits, or a blank after them, must not strike the row out.
    QTest::newRow("countdown") << u"404 secs"_s << false;
    QTest::newRow("404 with a blank") << u"404 "_s << false;
}

void TestThreadList::strikeOutOnlyGoneRows()
{
    QFETCH(QString, status);
    QFETCH(bool, struck);

    QFont listFont = window->list()->font();
    // The italic marks the list's own font. A gone row's font comes without it, while a row that
    // isn't gone must have exactly the list's font.
    listFont.setItalic(true);
    window->list()->setFont(listFont);
    addThread();
    addThread();
    setRecord(*window->list()->Row(0)->Data, u"404"_s, 0);
    setRecord(*window->list()->Row(1)->Data, status, 0);

    // The gone row's font is asked for first, so a strike-out that leaked from one row into the
    // next would show in row 1.
    QVERIFY(window->list()->RowFont(0).strikeOut());
    QVERIFY(!window->list()->RowFont(0).italic());
    const QFont font = window->list()->RowFont(1);
    QCOMPARE(font.strikeOut(), struck);
    if (!struck)
        QCOMPARE(font, listFont);
}

void TestThreadList::menuOnlyOnRightPressWithSelection_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("shown");

    QTest::newRow("right on the selected row") << true << int(Qt::RightButton) << 0 << true;
    // A press on the empty space must leave the selection as it is, or the menu would find nothing
    // to work on.
    QTest::newRow("right below the rows, a row selected") << true << int(Qt::RightButton) << -1 << true;
    QTest::newRow("right below the rows, none selected") << false << int(Qt::RightButton) << -1 << false;
    QTest::newRow("left on a row") << true << int(Qt::LeftButton) << 0 << false;
    QTest::newRow("middle on a row") << true << int(Qt::MiddleButton) << 0 << false;
}

void TestThreadList::menuOnlyOnRightPressWithSelection()
{
    QFETCH(bool, selected);
    QFETCH(int, button);
    QFETCH(int, index);
    QFETCH(bool, shown);

    window->form->show();
    // Row positions and the popup depend on a window that is really on screen, so the press has to
    // wait for it.
    QVERIFY(QTest::qWaitForWindowExposed(window->form));
    TThreadRow *row = addThread();
    if (selected)
        window->focus(row);
    // Also makes sure that adding a row doesn't select it.
    QCOMPARE(window->list()->SelectedRows().isEmpty(), !selected);

    press(Qt::MouseButton(button), index);
    QCOMPARE(window->form->ThreadsPopupMenu->isVisible(), shown);
    if (shown) {
        const QPoint corner = window->form->ThreadsPopupMenu->pos();
        // Measured against the cursor rather than the pressed point, with one pixel of slack.
        QVERIFY2((corner - QCursor::pos()).manhattanLength() <= 1, "the menu opens at the cursor");
        // An open popup would take the mouse events of what follows.
        window->form->ThreadsPopupMenu->hide();
    }
}

void TestThreadList::deleteMarksSelectedRows()
{
    TThreadRow *first = addThread();
    TThreadRow *second = addThread();
    // With nothing selected, the command marks neither row.
    window->form->delete1Click();
    QVERIFY(!copyOf(*first->Data).MarkedForDeletion);
    QVERIFY(!copyOf(*second->Data).MarkedForDeletion);

    setRecord(*second->Data, u"12 secs"_s, 500);
    window->focus(second);
    window->form->delete1Click();
    const TRecordCopy record = copyOf(*second->Data);
    QVERIFY(record.MarkedForDeletion);
    // Marking changes nothing else in the record, and the row stays in the list: removal is left
    // to the status tick.
    QCOMPARE(record.Status, u"12 secs"_s);
    QCOMPARE(record.LastChecked, 500u);
    QVERIFY(!copyOf(*first->Data).MarkedForDeletion);
    QCOMPARE(window->list()->RowCount(), 2);
}

void TestThreadList::boxes_data()
{
    QTest::addColumn<bool>("folderBox");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");

    // The tags in the address show that the box displays it literally. As rich text they would
    // vanish and make the number bold.
    QTest::newRow("url") << false << u"thread url"_s << u"http://board.example.org/b/res/<b>300</b>"_s;
    QTest::newRow("download folder") << true << u"thread's download folder"_s << u"/home/user/pics/cats"_s;
}

void TestThreadList::boxes()
{
    QFETCH(bool, folderBox);
    QFETCH(QString, caption);
    QFETCH(QString, text);

    // Set up before the first command, since a modal box would otherwise wait for someone to close
    // it.
    TBoxAnswerer boxes;
    addThread(u"http://board.example.org/b/res/<b>300</b>"_s);
    // Both commands have the same signature, so one member pointer serves both rows and the checks
    // are written once.
    const auto command = folderBox ? &TmainForm::downloadfolder1Click : &TmainForm::url1Click;

    // No focused row: no box.
    (window->form->*command)();
    QCOMPARE(boxes.count(), 0);

    window->focus(window->list()->Row(0));
    (window->form->*command)();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().caption, caption);
    QCOMPARE(boxes.last().text, text);
    QCOMPARE(boxes.last().icon, QMessageBox::Information);
    QCOMPARE(boxes.last().format, Qt::PlainText);
    QCOMPARE(boxes.last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(boxes.last().parent, window->form);
}

void TestThreadList::openRequests_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QUrl>("url");

    // The address is expected as it was added; the folder becomes a file URL without the slash the
    // record keeps at its end.
    QTest::newRow("Open url on browser") << false << QUrl(u"http://board.example.org/b/res/300"_s);
    QTest::newRow("Open download folder") << true << QUrl::fromLocalFile(u"/home/user/pics/cats"_s);
}

void TestThreadList::openRequests()
{
    QFETCH(bool, folder);
    QFETCH(QUrl, url);

    // Must exist before the commands run, so that it collects what they open.
    TUrlCatcher desktop;
    addThread();
    const auto command = folder ? &TmainForm::Opendownloadfolder1Click : &TmainForm::Openurlonbrowser1Click;
    (window->form->*command)();
    // Without a focused row nothing is opened. The second comparison would also fail if this first
    // call had left an address behind.
    QCOMPARE(desktop.urls, QList<QUrl>());

    window->focus(window->list()->Row(0));
    (window->form->*command)();
    QCOMPARE(desktop.urls, QList<QUrl>{url});
}

// Keys on the focused list: Enter opens the row's folder as "Open download
// folder" does, Delete marks the selected row as "delete" does; anything
// else, or no row, leaves both alone.
void TestThreadList::rowKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("onRow");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("marks");

    const Qt::KeyboardModifiers none;
    QTest::newRow("Enter") << int(Qt::Key_Return) << none << true << true << false;
    // Keypad Enter arrives with the keypad modifier set, so that modifier has to be let through
    // while Shift and Ctrl stop the key.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << true
                                  << true << false;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << true << false << true;
    QTest::newRow("Enter, no row") << int(Qt::Key_Return) << none << false << false << false;
    QTest::newRow("Delete, no row") << int(Qt::Key_Delete) << none << false << false << false;
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true
                                 << false << false;
    QTest::newRow("Ctrl+Delete") << int(Qt::Key_Delete) << Qt::KeyboardModifiers(Qt::ControlModifier) << true
                                 << false << false;
    QTest::newRow("Space") << int(Qt::Key_Space) << none << true << false << false;
}

void TestThreadList::rowKeys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, onRow);
    QFETCH(bool, opens);
    QFETCH(bool, marks);

    TUrlCatcher desktop;
    // This row is never focused. It sits first, so a key that acted on the top row instead of the
    // current one would be noticed.
    addThread(u"http://board.example.org/b/res/299"_s);
    TThreadRow *row = addThread();
    if (onRow)
        window->focus(row);
    window->list()->setFocus();
    // Sent to the list itself, not to its viewport, which is where keyboard focus lies.
    QTest::keyClick(window->list(), Qt::Key(key), modifiers);
    QCOMPARE(desktop.urls,
             opens ? QList<QUrl>{QUrl::fromLocalFile(u"/home/user/pics/cats"_s)} : QList<QUrl>());
    QCOMPARE(copyOf(*row->Data).MarkedForDeletion, marks);
    QVERIFY(!copyOf(*window->list()->Row(0)->Data).MarkedForDeletion);
    QCOMPARE(window->list()->RowCount(), 2); // the status tick removes marked rows
}

void TestThreadList::rowTextOfRecordWithoutRow()
{
    TThreadRow *row = addThread();
    TchanThread stranger(u"http://board.example.org/b/res/9"_s, dir->path(), 30);
    // Gives the stray record a picture, so its count would be seen if it landed in the wrong row.
    QVERIFY(stranger.ClaimLinks(2, {u"http://board.example.org/b/src/1.jpg"_s}));
    stranger.EndCheck(QString(), 0, QString(), true);
    // The record belongs to no row in the list, so the call must change nothing, not even the only
    // row there is.
    window->form->ThreadChanged(&stranger);
    QCOMPARE(row->SubItem(1), QString());
    window->form->ThreadChanged(row->Data.get());
    QCOMPARE(row->SubItem(1), QString()); // no check has shown a count yet
    // Once a check has ended the count is known, and none found reads "0" instead of staying
    // blank.
    row->Data->EndCheck(QString(), 0, QString(), true);
    window->form->ThreadChanged(row->Data.get());
    QCOMPARE(row->SubItem(1), u"0"_s);
}

// A row that turns "404" is struck out in every cell at once: the whole row
// is repainted, not only the status cell.
void TestThreadList::goneRowRepaintedWhole()
{
    TThreadRow *row = addThread();
    // The first check's result goes into the cells before the spy is attached; otherwise the
    // picture count changing to "0" would be reported along with the status.
    row->Data->EndCheck(QString(), 0, QString(), true);
    window->form->ThreadChanged(row->Data.get());
    QSignalSpy changes(window->list()->model(), &QAbstractItemModel::dataChanged);
    // One signal covers a rectangle of cells, from its first index to its last, so each range is
    // spread out into single columns before comparing.
    const auto repaintedColumns = [&] {
        QSet<int> columns;
        for (const QList<QVariant> &change : std::as_const(changes)) {
            const auto from = change[0].value<QModelIndex>();
            const auto to = change[1].value<QModelIndex>();
            for (int column = from.column(); column <= to.column(); ++column)
                columns.insert(column);
        }
        return columns;
    };

    row->Data->SetStatus(u"12 secs"_s);
    window->form->ThreadChanged(row->Data.get());
    // An ordinary change of status touches column 3 alone.
    QCOMPARE(repaintedColumns(), QSet<int>{3});

    changes.clear();
    setRecord(*row->Data, u"404"_s, 0);
    window->form->ThreadChanged(row->Data.get());
    // Asks only that these four columns are among those reported; whether the hidden fifth is
    // repainted doesn't matter.
    QVERIFY(repaintedColumns().contains({0, 1, 2, 3}));
    QVERIFY(window->list()->RowFont(0).strikeOut());
}

// The tooltip of every cell tells the last check and the latest trouble with
// the thread's pictures, as the record has them when it is shown.
void TestThreadList::toolTipOnEveryCell()
{
    TThreadRow *row = addThread();
    row->Data->EndCheck(QString(), 0, u"12:05:10 \u2014 3 new pictures"_s, false);
    // The trouble is kept apart from the check's result. The tooltip joins the two with a line
    // break, the check first.
    row->Data->PictureTrouble->Set(u"12:04:40 \u2014 picture 5.jpg: HTTP 503, next try at 12:04:45"_s,
                                   QString());
    CheckingStopped = true; // the tick schedules no check
    window->form->TimerStatusTimer();
    // Put back right here, because cleanup() in this class doesn't touch the flag. No comparison
    // stands in between that could return early and leave it set.
    CheckingStopped = false;
    const QString expected =
        u"12:05:10 \u2014 3 new pictures\n12:04:40 \u2014 picture 5.jpg: HTTP 503, next try at 12:04:45"_s;
    // Includes the hidden column.
    for (int column = 0; column < window->list()->columnCount(); ++column)
        QCOMPARE(row->toolTip(column), expected);
}

// The tick gives new status texts only to the rows in view, which alone are
// painted again (and told to screen readers), and only when their text
// changed; a row gets its text when it is scrolled into view.
void TestThreadList::tickRepaintsOnlyChangedRowsInView()
{
    // Same tick as the records' last checks, so every row starts at a full 30 seconds and none is
    // due for a check.
    FakeNow = 50000;
    TThreadListView *list = window->list();
    constexpr int Rows = 200;
    for (int i = 0; i < Rows; ++i)
        setRecord(*addThread()->Data, QString(), 50000);
    window->form->show();
    QVERIFY(QTest::qWaitForWindowExposed(window->form));
    int first = 0;
    int last = -1;
    list->VisibleRows(first, last);
    QCOMPARE(first, 0);
    // Fewer than half the rows may fit on screen, so that after scrolling to the bottom the view
    // shares no row with the first one. On a very tall screen Rows would have to grow.
    QVERIFY2(last > 0 && last < Rows / 2, qPrintable(QString::number(last)));

    QSignalSpy changes(list->model(), &QAbstractItemModel::dataChanged);
    const auto changedRows = [&] {
        QList<int> rows;
        for (const QList<QVariant> &change : std::as_const(changes))
            for (int row = change[0].value<QModelIndex>().row(); row <= change[1].value<QModelIndex>().row();
                 ++row)
                rows.append(row);
        // Sorted, but duplicates are kept, so being equal to a plain range also proves that each
        // row was reported just once.
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    const auto range = [](int from, int to) {
        QList<int> rows;
        for (int row = from; row <= to; ++row)
            rows.append(row);
        return rows;
    };

    window->form->TimerStatusTimer();
    QCOMPARE(changedRows(), range(first, last));
    QCOMPARE(list->Row(last)->SubItem(2), u"30 secs"_s);
    QCOMPARE(list->Row(Rows - 1)->SubItem(2), QString()); // out of view
    // The tick writes the new text into the record of a row out of view too; only its cell is left
    // behind.
    QCOMPARE(copyOf(*list->Row(Rows - 1)->Data).Status, u"30 secs"_s);

    changes.clear();
    window->form->TimerStatusTimer(); // the same second: nothing changed
    QCOMPARE(changes.count(), 0);

    const int oldLast = last;
    list->scrollToBottom();
    list->VisibleRows(first, last);
    QCOMPARE(last, Rows - 1);
    QCOMPARE(list->Row(Rows - 1)->SubItem(2), u"30 secs"_s);
    QVERIFY(first > oldLast);
    // The changes were cleared and the repeated tick added none, so these come from scrolling
    // alone: the rows that came into view took their texts from the records with no tick needed.
    QCOMPARE(changedRows(), range(first, last));

    changes.clear();
    // One second on, so the texts in view go from 30 to 29. The top row keeps the text it had when
    // it was last in view.
    FakeNow = 51000;
    window->form->TimerStatusTimer();
    QCOMPARE(changedRows(), range(first, last));
    QCOMPARE(list->Row(Rows - 1)->SubItem(2), u"29 secs"_s);
    QCOMPARE(list->Row(0)->SubItem(2), u"30 secs"_s); // out of view now
}

QTEST_MAIN(TestThreadList)
#include "tst_threadlist.moc"
