// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include "TestServer.h"
#include "WatchTestSupport.h"
#include "core/PreviewList.h"
#include "download/DownloadQueue.h"
#include "download/DownloadStatus.h"
#include "net/InternetClient.h"
#include "util/DriveSpace.h"
#include "util/myUtils.h"
#include "watch/CheckPool.h"
#include "watch/CheckThread.h"

using namespace Qt::StringLiterals;

namespace {

// Drives the status tick of the watch window against a local test server and a faked clock, and
// checks the status panels, the countdown shown for a thread, and when its checks start, wait and
// end. Most tests write a status and a last-check tick into a row's record, move FakeNow, call
// tick(), then read the row's cells, the record and the server's request counts. FakeNow,
// CheckingStopped and the check pool's limits live outside the class, so init() and cleanup() put
// them back between tests. Checks run beside the test, so their results are waited for before
// being compared.
const QString PagePath = u"/b/res/200"_s;

} // namespace

// Qt Test runs init() and cleanup() around each data row, not just around each test, so each row
// gets a fresh folder, server and window.
class TestStatusTimer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void panelsAtStartUp();
    void panels_data();
    void panels();
    void remainingSpace_data();
    void remainingSpace();
    void countdown_data();
    void countdown();
    void checkingAndGoneRowsSkipped();
    void stoppedLeavesRowsAlone();
    void checkThreadCommand_data();
    void checkThreadCommand();
    void rowMarkedDuringCheck();
    void rowHeldByStartedCheck();
    void twoMarkedRowsInOneTick();
    void checksToOneHostWaitTheirTurn();
    void rowDeletedWhileItsCheckWaits();

private:
    // Rows added here share one page, so the server's counts can't tell them apart; tests that
    // need that give each row its own path through addHeldThread(). The interval is in seconds,
    // and the expected countdown texts rest on its default of 30.
    TThreadRow *addThread(qint32 interval = 30)
    {
        return window->addThread(server->url(PagePath), dir->filePath(u"pics"_s), interval);
    }
    // A thread whose page is path, held by the server after its first bytes,
    // and whose interval ran out overdueSeconds ago (FakeNow is 100 s).
    TThreadRow *addHeldThread(const QString &path, int overdueSeconds)
    {
        TTestServer::TRoute route;
        route.body = "<html>a page that stops for a while</html>";
        route.stallAfter = 6;
        server->setRoute(path, route);
        TThreadRow *row = window->addThread(server->url(path), dir->filePath(u"pics"_s), 30);
        // For 10 seconds overdue the record gets 100000 - 41000 = 59000. At tick 100000 that makes
        // 41 whole seconds, 10 more than the 31 at which a 30-second interval is due.
        setRecord(*row->Data, QString(), 100000 - quint32(31 + overdueSeconds) * 1000);
        return row;
    }
    QString panel(int i) const { return window->form->StatusPanels[i]->text(); }
    // Calls the timer's handler directly, so the test decides when a tick happens and can read the
    // cells before the event loop runs again.
    void tick() { window->form->TimerStatusTimer(); }

    // Declared in the order they are created: destruction runs in reverse, so the window goes
    // before the server and folder it works with.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TTestServer> server;
    std::unique_ptr<TWatchWindow> window;
};

void TestStatusTimer::initTestCase()
{

}

void TestStatusTimer::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    server = std::make_unique<TTestServer>();
    TTestServer::TRoute route;
    route.body = "<html>no pictures yet</html>";
    server->setRoute(PagePath, route);
    // Must be set before the window is built, which takes its StartTick from this clock;
    // panelsAtStartUp() relies on the 7000.
    FakeNow = 7000;
    window = std::make_unique<TWatchWindow>(*dir);
    CancelRequested = false;
}

void TestStatusTimer::cleanup()
{
    // Held pages are let go first, so that no check is left waiting for the rest of its page while
    // the window is torn down. The server is still null if init() stopped at its folder check.
    if (server)
        server->releaseStalls();
    window.reset();
    server.reset();
    dir.reset();
    // Reset here rather than at the end of the tests that change it, because a failed comparison
    // returns from the test at once and would leave the flag set for the next one. The same goes
    // for the pool's limits.
    CheckingStopped = false;
    CheckPool().SetLimits(TCheckPool::MaxChecksPerHost, TCheckPool::MaxCheckWorkers);
}

void TestStatusTimer::panelsAtStartUp()
{
    QCOMPARE(StartTick, 7000u);
    tick();
    QCOMPARE(panel(0), QString());
    QCOMPARE(panel(1), u"PicsToDownload: 0"_s);
    QCOMPARE(panel(2), u"Viewing: 0/0"_s);
    QCOMPARE(panel(6), u" //0 hrs and 0 mins ON"_s);
}

void TestStatusTimer::panels_data()
{
    QTest::addColumn<QString>("speed");
    QTest::addColumn<int>("queued");
    QTest::addColumn<int>("previews");
    QTest::addColumn<int>("index");
    QTest::addColumn<quint32>("startTick");
    QTest::addColumn<quint32>("now");
    QTest::addColumn<QStringList>("texts"); // panels 0, 1, 2, 6

    // Ticks are milliseconds in 32 bits. In the first row 3 h 25 min 59.999 s have passed, and the
    // panel still says 25 mins: minutes are cut off, not rounded.
    const quint32 hour = 3600 * 1000;
    QTest::newRow("speed, queue, running time")
        << u"117.74"_s << 3 << 0 << -1 << 1000u << 1000u + 3 * hour + 25 * 60 * 1000 + 59999
        << QStringList{u"117.74 kB/s"_s, u"PicsToDownload: 3"_s, u"Viewing: 0/0"_s,
                       u" //3 hrs and 25 mins ON"_s};
    // The position shown is the index plus one and isn't limited to the list's length, so index 5
    // with two previews reads 6/2. Index -1 gives 0.
    QTest::newRow("position outside the list")
        << QString() << 0 << 2 << 5 << 0u << 59999u
        << QStringList{QString(), u"PicsToDownload: 0"_s, u"Viewing: 6/2"_s, u" //0 hrs and 0 mins ON"_s};
    // Start and now lie on either side of the wrap. The unsigned difference is 60000 + 1 + 59999 =
    // 120000 ms, which gives 2 mins; a signed or wider subtraction would break this row.
    QTest::newRow("tick count wrapped since the start")
        << QString() << 0 << 0 << -1 << 0xFFFFFFFFu - 59999 << 60000u
        << QStringList{QString(), u"PicsToDownload: 0"_s, u"Viewing: 0/0"_s, u" //0 hrs and 2 mins ON"_s};
    // 4294967295 ms is the longest span 32 bits can hold: 1193 hours take 4294800000 ms, and the
    // 167295 ms left over make 2 whole minutes.
    QTest::newRow("longest running time")
        << QString() << 0 << 0 << -1 << 0u << 0xFFFFFFFFu
        << QStringList{QString(), u"PicsToDownload: 0"_s, u"Viewing: 0/0"_s, u" //1193 hrs and 2 mins ON"_s};
}

void TestStatusTimer::panels()
{
    QFETCH(QString, speed);
    QFETCH(int, queued);
    QFETCH(int, previews);
    QFETCH(int, index);
    QFETCH(quint32, startTick);
    QFETCH(quint32, now);
    QFETCH(QStringList, texts);

    // The download panel's speed, as a download of 11774 KiB in 100 s shows it.
    if (!speed.isEmpty())
        DownloadStatus().SetSpeed(11774 * 1024, 100000);
    for (int i = 0; i < queued; ++i)
        DownloadQueue.Append({{u"http://i.example.org/%1.jpg"_s.arg(i), nullptr}});
    for (int i = 0; i < previews; ++i)
        PreviewList.Append(QString());
    window->form->Viewer().SetIndex(index);
    // Replaces the start tick the window took in init(), so that the running time depends on the
    // row's two values alone.
    StartTick = startTick;
    FakeNow = now;
    tick();
    // The speed panel is polled, which keeps the event loop running until its text arrives. After
    // that the four panels are compared together, so a failure shows them side by side.
    QTRY_COMPARE(panel(0), texts[0]);
    QCOMPARE((QStringList{panel(0), panel(1), panel(2), panel(6)}), texts);
    // The speed is held outside the window, so without this it would still be there for the next
    // data row, whose window is new.
    DownloadStatus().ClearSpeed();
}

void TestStatusTimer::remainingSpace_data()
{
    QTest::addColumn<bool>("onView");
    QTest::newRow("picture on view") << true;
    QTest::newRow("nothing on view") << false;
}

void TestStatusTimer::remainingSpace()
{
    QFETCH(bool, onView);
    // Only the path is put in the list; no such file is created. The path is enough to tell which
    // drive is meant.
    const QString picture = dir->filePath(u"1.jpg"_s);
    PreviewList.Append(picture);
    window->form->Viewer().SetIndex(onView ? 0 : -1);
    tick();
    const QString running = u" //0 hrs and 0 mins ON"_s;
    if (!onView) {
        QCOMPARE(panel(6), running);
        return;
    }
    // The free space may change between two readings; the form is fixed.
    QVERIFY2(panel(6).startsWith(u"Remaining size on disc: "_s), qPrintable(panel(6)));
    QVERIFY(panel(6).endsWith(running));
    // The opening text checked above is 24 characters long, its last blank included. Cutting it
    // and the running time off leaves just the size with its unit.
    const QString size = panel(6).mid(24).chopped(running.size());
    QVERIFY2(size.endsWith(u" GB"_s) || size.endsWith(u" MB"_s) || size.endsWith(u" KB"_s), qPrintable(size));
    // Compares only the last three characters, a blank and the unit, since the figure itself may
    // differ between the two readings.
    QCOMPARE(FormatSize(DriveSpace(picture, 1)).right(3), size.right(3));
}

void TestStatusTimer::countdown_data()
{
    QTest::addColumn<quint32>("lastChecked");
    QTest::addColumn<quint32>("now");
    QTest::addColumn<QString>("text");

    // The text is 30 minus the whole seconds since the last check, and "to check.." once more than
    // 30 have passed. So 30999 ms still counts as 30 and reads "0 secs", while 31000 ms is due.
    QTest::newRow("just checked") << 5000u << 5000u << u"30 secs"_s;
    QTest::newRow("not yet a whole second") << 5000u << 5999u << u"30 secs"_s;
    QTest::newRow("one second") << 5000u << 6000u << u"29 secs"_s;
    QTest::newRow("30 whole seconds") << 5000u << 5000u + 30999 << u"0 secs"_s;
    QTest::newRow("more than 30 whole seconds") << 5000u << 5000u + 31000 << u"to check.."_s;
    // The last check was 5000 ms before the counter came round to 0, so at tick 5000 there are 10
    // seconds gone and 20 left. At 26000 it is 31 seconds, which is due.
    QTest::newRow("tick count wrapped, counting") << 0xFFFFFFFFu - 4999 << 5000u << u"20 secs"_s;
    QTest::newRow("tick count wrapped, due") << 0xFFFFFFFFu - 4999 << 26000u << u"to check.."_s;
    // A last check of 0 has no special meaning to the countdown: at tick 12000 it is 12 seconds
    // ago, so 18 remain.
    QTest::newRow("never checked, counter small") << 0u << 12000u << u"18 secs"_s;
}

void TestStatusTimer::countdown()
{
    QFETCH(quint32, lastChecked);
    QFETCH(quint32, now);
    QFETCH(QString, text);

    TThreadRow *row = addThread();
    setRecord(*row->Data, QString(), lastChecked);
    FakeNow = now;
    tick();
    QCOMPARE(row->SubItem(2), text);
    const bool due = text == u"to check..";
    if (due) {
        // Only the due rows reach the server. FakeNow stands still while the check runs, so the
        // time the check records is exactly the row's now.
        QVERIFY(server->waitForRequest(PagePath, 5000));
        QVERIFY(window->waitForChecks());
        // The check ended at the current tick: the count starts again.
        QCOMPARE(copyOf(*row->Data).LastChecked, now);
        tick();
        QCOMPARE(row->SubItem(2), u"30 secs"_s);
    } else {
        // The countdown text goes into the record as well as the cell, and a tick that merely
        // counts sends no request.
        QCOMPARE(copyOf(*row->Data).Status, text);
        QCOMPARE(server->totalRequests(), 0);
    }
}

void TestStatusTimer::checkingAndGoneRowsSkipped()
{
    TThreadRow *checking = addThread();
    TThreadRow *gone = addThread();
    TThreadRow *counting = addThread();
    setRecord(*checking->Data, u"checking.."_s, 0);
    setRecord(*gone->Data, u"404"_s, 0);
    setRecord(*counting->Data, u"5 secs"_s, 1000);
    checking->SetSubItem(2, u"checking.."_s);
    gone->SetSubItem(2, u"404"_s);
    // Eleven seconds after the two zero records and ten after the third. Had the first two rows
    // been counted, they would read "19 secs"; the third goes from its old "5 secs" to 20.
    FakeNow = 1000 + 10 * 1000;
    tick();
    QCOMPARE(checking->SubItem(2), u"checking.."_s);
    QCOMPARE(gone->SubItem(2), u"404"_s);
    QCOMPARE(counting->SubItem(2), u"20 secs"_s);
    QCOMPARE(copyOf(*checking->Data).Status, u"checking.."_s);
    QCOMPARE(copyOf(*gone->Data).Status, u"404"_s);
}

void TestStatusTimer::stoppedLeavesRowsAlone()
{
    TThreadRow *row = addThread();
    setRecord(*row->Data, QString(), 1000);
    FakeNow = 1000 + 18 * 1000;
    tick();
    QCOMPARE(row->SubItem(2), u"12 secs"_s);

    // Long overdue, but checking is stopped: no check, the text stays.
    CheckingStopped = true;
    // Nearly an hour past due. Two ticks are tried, so that a check put off by one tick would show
    // as well.
    FakeNow = 1000 + 3600 * 1000;
    tick();
    tick();
    QCOMPARE(row->SubItem(2), u"12 secs"_s);
    QCOMPARE(copyOf(*row->Data).Status, u"12 secs"_s);
    QCOMPARE(server->totalRequests(), 0);

    // Resumed: the overdue check starts at the next tick.
    CheckingStopped = false;
    tick();
    QCOMPARE(row->SubItem(2), u"to check.."_s);
    QVERIFY(server->waitForRequest(PagePath, 5000));
}

void TestStatusTimer::checkThreadCommand_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("starts");

    QTest::newRow("counting down") << u"12 secs"_s << false << true;
    // Stopping holds back only the checks that the tick starts; the command still starts one. What
    // keeps it from starting is a check already running or a thread that is gone.
    QTest::newRow("counting down, checking stopped") << u"12 secs"_s << true << true;
    QTest::newRow("just added") << QString() << false << true;
    QTest::newRow("to check..") << u"to check.."_s << false << true;
    QTest::newRow("checking..") << u"checking.."_s << false << false;
    QTest::newRow("404") << u"404"_s << true << false;
}

void TestStatusTimer::checkThreadCommand()
{
    QFETCH(QString, status);
    QFETCH(bool, stopped);
    QFETCH(bool, starts);

    TThreadRow *row = addThread();
    setRecord(*row->Data, status, 1000);
    CheckingStopped = stopped;
    // Two seconds into the interval and no tick() in this test, so a request can come only from
    // the command.
    FakeNow = 1000 + 2000;

    // Focused but not selected: nothing.
    window->list()->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    QVERIFY(window->list()->SelectedRows().isEmpty());
    window->form->Checkthread1Click();
    QCOMPARE(copyOf(*row->Data).Status, status);

    window->focus(row);
    FakeNow = 1000 + 5000;
    window->form->Checkthread1Click();
    if (!starts) {
        QCOMPARE(copyOf(*row->Data).Status, status);
        // Read straight after the click, so a check that had been queued or started would already
        // show in the count.
        QCOMPARE(row->Data->ChecksRunning.load(), 0);
        QVERIFY(window->waitForChecks());
        QCOMPARE(server->totalRequests(), 0);
        return;
    }
    QVERIFY(server->waitForRequest(PagePath, 5000));
    QVERIFY(window->waitForChecks());
    const TRecordCopy record = copyOf(*row->Data);
    QCOMPARE(record.Status, QString());
    // The countdown starts again from the end of that check.
    QCOMPARE(record.LastChecked, 6000u);
    QCOMPARE(row->SubItem(2), QString());
    QCOMPARE(row->SubItem(1), u"0"_s);
}

void TestStatusTimer::rowMarkedDuringCheck()
{
    TTestServer::TRoute route;
    route.body = "<html>a page that stops for a while</html>";
    route.stallAfter = 6;
    server->setRoute(PagePath, route);
    TThreadRow *row = addThread();
    window->focus(row);
    window->form->Checkthread1Click();
    QVERIFY(server->waitForRequest(PagePath, 5000));
    // Polled because the worker's status reaches the cell only through the event loop. Marking the
    // row sooner could happen before the check was under way.
    QTRY_COMPARE(row->SubItem(2), u"checking.."_s);

    // The command only marks the record. The tick removes marked rows, and it passes over this one
    // while its check is held by the server.
    window->form->delete1Click();
    QVERIFY(copyOf(*row->Data).MarkedForDeletion);
    tick();
    tick();
    QCOMPARE(window->list()->RowCount(), 1);

    server->releaseStalls();
    QVERIFY(window->waitForChecks());
    tick();
    QCOMPARE(window->list()->RowCount(), 0);
}

void TestStatusTimer::rowHeldByStartedCheck()
{
    // A worker that has been started but has not reached its first step: the
    // status still reads "to check..", and only the running count tells.
    TThreadRow *row = addThread();
    setRecord(*row->Data, u"to check.."_s, 0);
    row->Data->MarkForDeletion();
    // Stands in for a worker by raising the count by hand, so the state between start and first
    // step can be held for as long as the test needs. Each raise needs its matching decrease
    // below.
    ++row->Data->ChecksRunning;
    // Keeps the tick from starting a real check, and shows that marked rows are removed even while
    // checking is stopped.
    CheckingStopped = true;
    tick();
    QCOMPARE(window->list()->RowCount(), 1);
    --row->Data->ChecksRunning;
    tick();
    QCOMPARE(window->list()->RowCount(), 0);
}

void TestStatusTimer::twoMarkedRowsInOneTick()
{
    TThreadRow *first = addThread();
    TThreadRow *kept = addThread();
    TThreadRow *last = addThread();
    // The marked rows lie on both sides of the kept one, so a removal that shifts the rows must
    // not make the same tick skip or mistake another.
    for (TThreadRow *row : {first, last}) {
        window->focus(row);
        window->form->delete1Click();
    }
    CheckingStopped = true;
    // Taken before the tick, as the row is gone after it. A weak pointer doesn't keep the record
    // alive, so its expiry shows that removal let go of the last owner.
    const std::weak_ptr<TchanThread> released = first->Data;
    tick();
    QCOMPARE(window->list()->RowCount(), 1);
    QCOMPARE(window->list()->Row(0), kept);
    QVERIFY(released.expired());
}

// Six threads on one board, due at once: two pages are read at a time, the
// others wait with "to check.." and are read in the order their intervals ran
// out (here the reverse of the rows'), each once.
void TestStatusTimer::checksToOneHostWaitTheirTurn()
{
    CheckPool().SetLimits(2, TCheckPool::MaxCheckWorkers);
    QStringList paths;
    QList<TThreadRow *> rows;
    for (int i = 0; i < 6; ++i) {
        paths.append(u"/b/res/30%1"_s.arg(i));
        // Row i ran out 10 + i seconds ago, so row 5, at 15 seconds, has waited longest and row 0
        // is last in turn.
        rows.append(addHeldThread(paths[i], 10 + i));
    }
    FakeNow = 100000;
    tick();

    for (int turn = 0; turn < 3; ++turn) {
        // Rows 5 and 4 first, then 3 and 2, then 1 and 0.
        const int first = 5 - 2 * turn;
        QVERIFY(server->waitForRequest(paths[first], 5000));
        QVERIFY(server->waitForRequest(paths[first - 1], 5000));
        // Both pages must be held before anything is counted. From then on no check can finish,
        // and the numbers below stand still until the release.
        QVERIFY(server->waitForStall(5000, 2));
        QCOMPARE(server->concurrentRequests(), 2);
        for (int i = first - 2; i >= 0; --i) {
            QCOMPARE(server->requestCount(paths[i]), 0);
            QCOMPARE(rows[i]->SubItem(2), u"to check.."_s);
            // A waiting check counts as running from the moment it is queued, which is also what
            // keeps a marked row in the list.
            QCOMPARE(rows[i]->Data->ChecksRunning.load(), 1);
        }
        // A waiting row is not asked for again.
        tick();
        // Two rows are being read, so 4 wait in the first turn, 2 in the second and 0 in the
        // third. A tick that queued a waiting row again would raise this.
        QCOMPARE(CheckPool().Waiting(), first - 1);
        server->releaseStalls();
    }
    QVERIFY(window->waitForChecks());
    for (const QString &path : std::as_const(paths))
        QCOMPARE(server->requestCount(path), 1);
    QCOMPARE(server->maxConcurrentRequests(), 2);
    for (TThreadRow *row : std::as_const(rows))
        QCOMPARE(copyOf(*row->Data).LastChecked, 100000u);
}

// A row deleted while its check waits goes without its page being read.
void TestStatusTimer::rowDeletedWhileItsCheckWaits()
{
    CheckPool().SetLimits(1, TCheckPool::MaxCheckWorkers);
    // Five seconds overdue against one, so this row gets the only place and the other has to wait.
    TThreadRow *running = addHeldThread(u"/b/res/401"_s, 5);
    TThreadRow *waiting = addHeldThread(u"/b/res/402"_s, 1);
    FakeNow = 100000;
    tick();
    QVERIFY(server->waitForStall(5000));
    QCOMPARE(waiting->SubItem(2), u"to check.."_s);

    window->focus(waiting);
    window->form->delete1Click();
    tick();
    QCOMPARE(window->list()->RowCount(), 2); // its check holds it

    server->releaseStalls();
    // The waiting check still gets its turn, finds its thread marked and ends without asking for
    // the page. Only then is the row free to be removed by the next tick.
    QVERIFY(window->waitForChecks());
    tick();
    QCOMPARE(window->list()->RowCount(), 1);
    QCOMPARE(window->list()->Row(0), running);
    QCOMPARE(server->requestCount(u"/b/res/401"_s), 1);
    QCOMPARE(server->requestCount(u"/b/res/402"_s), 0);
}

QTEST_MAIN(TestStatusTimer)
#include "tst_statustimer.moc"
