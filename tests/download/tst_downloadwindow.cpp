// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "DownloadFixture.h"
#include "TestServer.h"
#include "app/mUnit.h"
#include "download/Dispatcher.h"
#include "net/InternetClient.h"
#include "tests/uisupport/BoxAnswerer.h"

using namespace dltest;

// The Stop/Start and Cancel buttons, the progress bar and the server's file
// name box, on the real main window.
class TestDownloadWindow final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> settingsDir;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TTestServer> server;
    TmainForm *form = nullptr;
    QString folder;

    std::shared_ptr<Tpictodownload> enqueue(const QString &path)
    {
        return Enqueue(server->url(path), folder);
    }

    // Longer than any test waits: an answer held this long goes when
    // releaseStalls() lets it.
    static constexpr int HeldMs = 60000;

    // A body of a few hundred milliseconds that stops after stallAfter bytes
    // until releaseStalls(): a download that is certainly still running when
    // the test acts on it.
    static TTestServer::TRoute stallingPicture(const QByteArray &body, qint64 stallAfter = 64 * 1024)
    {
        TTestServer::TRoute route;
        route.body = body;
        route.pieceSize = 8 * 1024;
        route.bodyDelayMs = 10;
        route.stallAfter = stallAfter;
        return route;
    }

    static TTestServer::TRoute picture(const QByteArray &body)
    {
        TTestServer::TRoute route;
        route.body = body;
        return route;
    }

    static QMessageBox *visibleBox(const QString &text = QString())
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget);
                box && box->isVisible() && (text.isNull() || box->text() == text))
                return box;
        }
        return nullptr;
    }

private slots:
    void init()
    {
        settingsDir = std::make_unique<QTemporaryDir>();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(settingsDir->isValid() && dir->isValid());
        const TRunOptions run{settingsDir->filePath(QStringLiteral("settings.ini"))};
        folder = dir->path() + QLatin1Char('/');
        server = std::make_unique<TTestServer>();
        CancelRequested = false;   // as at a program's start: the Cancel button is enabled
        form = new TmainForm(run); // FormCreate builds the lists and reports to the form
        TestClient = TClientOptions();
    }

    void cleanup()
    {
        CancelRequested = true;
        server->releaseStalls();
        QVERIFY(WaitForWorkers());
        delete form;
        form = nullptr;
        server.reset();
        CheckingStopped = false;
    }

    // "Stop Checking!" lets the running download finish but starts nothing;
    // "Start Checking!" drops the finished entry and starts the next. Resumed
    // while the first download still runs, no second worker starts beside it.
    void stopThenStart_data()
    {
        QTest::addColumn<bool>("resumeWhileRunning");
        QTest::newRow("resume after the download") << false;
        QTest::newRow("resume during the download") << true;
    }

    void stopThenStart()
    {
        QFETCH(bool, resumeWhileRunning);
        const QByteArray firstBody = PictureBytes(300 * 1024, 1);
        server->setRoute(QStringLiteral("/src/1.jpg"), stallingPicture(firstBody));
        server->setRoute(QStringLiteral("/src/2.jpg"), picture("second"));
        const auto first = enqueue(QStringLiteral("/src/1.jpg"));
        enqueue(QStringLiteral("/src/2.jpg"));
        Dispatcher().Wake();
        QVERIFY(server->waitForStall(10000));

        QTest::mouseClick(form->Button_stop, Qt::LeftButton);
        QCOMPARE(form->Button_stop->text(), QStringLiteral("Start Checking!"));
        QVERIFY(CheckingStopped);

        const QString firstPath = folder + QStringLiteral("1.jpg");
        const QString secondPath = folder + QStringLiteral("2.jpg");
        if (resumeWhileRunning) {
            QTest::mouseClick(form->Button_stop, Qt::LeftButton);
            QCOMPARE(form->Button_stop->text(), QStringLiteral("Stop Checking!"));
            QVERIFY(!first->finished()); // still downloading
            QVERIFY(Dispatcher().IsWorking());
            QCOMPARE(server->totalRequests(), 1);
            server->releaseStalls();
        } else {
            server->releaseStalls();
            QVERIFY(WaitForWorkers());
            QCOMPARE(Previewed(), QStringList{firstPath});
            QCOMPARE(QueueCount(), 2); // the finished entry stays counted until checking resumes
            QCOMPARE(server->requestCount(QStringLiteral("/src/2.jpg")), 0);

            QTest::mouseClick(form->Button_stop, Qt::LeftButton);
            QCOMPARE(form->Button_stop->text(), QStringLiteral("Stop Checking!"));
        }
        QVERIFY(WaitForWorkers());

        QCOMPARE(Previewed(), (QStringList{firstPath, secondPath}));
        QCOMPARE(ReadFile(firstPath), firstBody);
        QCOMPARE(ReadFile(secondPath), QByteArray("second"));
        QCOMPARE(QueueCount(), 0);
        QCOMPARE(server->totalRequests(), 2);
        QCOMPARE(server->maxConcurrentRequests(), 1);
    }

    // "Start Checking!" while the stopped worker still runs starts no second
    // worker beside it; when that worker then fails (a server error), the
    // entry behind it follows at once and the failed one waits for its
    // back-off. "Start Checking!" again makes it due at once.
    void resumeWhileHeadFails()
    {
        TTestServer::TRoute failing;
        failing.status = 503;
        failing.delayMs = HeldMs;
        server->setRoute(QStringLiteral("/src/1.jpg"), failing);
        server->setRoute(QStringLiteral("/src/2.jpg"), picture("second"));
        const auto head = enqueue(QStringLiteral("/src/1.jpg"));
        enqueue(QStringLiteral("/src/2.jpg"));
        Dispatcher().Wake();
        QVERIFY(server->waitForRequest(QStringLiteral("/src/1.jpg"), 10000));

        QTest::mouseClick(form->Button_stop, Qt::LeftButton);
        QTest::mouseClick(form->Button_stop, Qt::LeftButton);
        QCOMPARE(form->Button_stop->text(), QStringLiteral("Stop Checking!"));
        QVERIFY(Dispatcher().IsWorking()); // nothing started beside the running worker

        // The held request gets its 503 now; the next request is the second picture's.
        server->setRoute(QStringLiteral("/src/1.jpg"), picture("first"));
        server->releaseStalls();
        QVERIFY(WaitForWorkers());

        QCOMPARE(server->requestCount(QStringLiteral("/src/1.jpg")), 1);
        QCOMPARE(server->requestCount(QStringLiteral("/src/2.jpg")), 1);
        QCOMPARE(Previewed(), QStringList{folder + QStringLiteral("2.jpg")});
        QCOMPARE(QueueCount(), 1);
        QVERIFY(RetryStateOf(*head).waiting);

        // Stop and Start: every waiting picture is asked for at once.
        QTest::mouseClick(form->Button_stop, Qt::LeftButton);
        QTest::mouseClick(form->Button_stop, Qt::LeftButton);
        QVERIFY(WaitForWorkers());
        QCOMPARE(server->requestCount(QStringLiteral("/src/1.jpg")), 2);
        QCOMPARE(server->maxConcurrentRequests(), 1);
        QCOMPARE(Previewed(),
                 (QStringList{folder + QStringLiteral("2.jpg"), folder + QStringLiteral("1.jpg")}));
        QCOMPARE(QueueCount(), 0);
    }

    // The worker asks for a waiting picture by itself once its back-off has
    // run out (5 s after a first failure), and not before.
    void retriedWhenDue()
    {
        TTestServer::TRoute failing = picture("oops");
        failing.status = 500;
        server->setRoute(QStringLiteral("/src/1.jpg"), failing);
        enqueue(QStringLiteral("/src/1.jpg"));
        QElapsedTimer sinceFailure;
        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());
        sinceFailure.start();
        server->setRoute(QStringLiteral("/src/1.jpg"), picture("first"));

        QTest::qWait(4000);
        QCOMPARE(server->totalRequests(), 1);
        form->TimerStatusTimer();
        QCOMPARE(form->StatusPanels[1]->text(), QStringLiteral("PicsToDownload: 1"));

        QTRY_COMPARE_WITH_TIMEOUT(Previewed(), QStringList{folder + QStringLiteral("1.jpg")}, 30000);
        QVERIFY(sinceFailure.elapsed() >= 5000 - 50);
        QVERIFY(WaitForWorkers());
        QCOMPARE(server->totalRequests(), 2);
        form->TimerStatusTimer();
        QCOMPARE(form->StatusPanels[1]->text(), QStringLiteral("PicsToDownload: 0"));
    }

    void startWithEmptyQueue()
    {
        QTest::mouseClick(form->Button_stop, Qt::LeftButton);
        CancelRequested = true;
        QTest::mouseClick(form->Button_stop, Qt::LeftButton);
        QCOMPARE(form->Button_stop->text(), QStringLiteral("Stop Checking!"));
        QVERIFY(!CheckingStopped);
        QVERIFY(!CancelRequested);
        QVERIFY(WaitForWorkers());
    }

    // "Cancel" ends the running download; only Stop and Start clear it, and
    // the picture is then fetched again from the start.
    void cancelThenResume()
    {
        const QByteArray body = PictureBytes(300 * 1024, 2);
        server->setRoute(QStringLiteral("/src/1.jpg"), stallingPicture(body));
        const auto item = enqueue(QStringLiteral("/src/1.jpg"));
        Dispatcher().Wake();
        QVERIFY(server->waitForStall(10000));

        QTest::mouseClick(form->Button_Cancel, Qt::LeftButton);
        QVERIFY(CancelRequested);
        QVERIFY(WaitForWorkers());
        QVERIFY(item->BytesDone.load() > 0);
        QVERIFY(!item->finished());
        QVERIFY(FolderEntries(folder).isEmpty());
        QCOMPARE(QueueCount(), 1);
        server->setRoute(QStringLiteral("/src/1.jpg"), picture(body)); // the next request gets it all

        Dispatcher().Wake(); // still cancelled: the attempt ends before its request
        QVERIFY(WaitForWorkers());
        QCOMPARE(server->totalRequests(), 1);
        QVERIFY(CancelRequested);

        QTest::mouseClick(form->Button_stop, Qt::LeftButton);
        QVERIFY(CancelRequested);
        QTest::mouseClick(form->Button_stop, Qt::LeftButton);
        QVERIFY(!CancelRequested);
        QVERIFY(WaitForWorkers());
        QCOMPARE(server->totalRequests(), 2);
        QCOMPARE(ReadFile(folder + QStringLiteral("1.jpg")), body);
        QCOMPARE(QueueCount(), 0);
    }

    // A cancel, by the button or by Esc, shows on the Cancel button until
    // "Start Checking!" ends it: disabled, its tooltip telling how to go on.
    void cancelShownOnButton_data()
    {
        QTest::addColumn<bool>("byEsc");
        QTest::addColumn<bool>("stoppedFirst");
        QTest::newRow("Cancel") << false << false;
        QTest::newRow("Esc") << true << false;
        QTest::newRow("Cancel, checking stopped") << false << true;
    }
    void cancelShownOnButton()
    {
        QFETCH(bool, byEsc);
        QFETCH(bool, stoppedFirst);
        QPushButton *cancel = form->Button_Cancel;
        QVERIFY(cancel->isEnabled());
        QCOMPARE(cancel->toolTip(), QString());
        if (stoppedFirst)
            QTest::mouseClick(form->Button_stop, Qt::LeftButton);
        if (byEsc) {
            QTest::keyClick(form, Qt::Key_Escape);
            form->TimerStatusTimer(); // the status tick shows it
        } else {
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
        QVERIFY(CancelRequested);
        QVERIFY(!cancel->isEnabled());
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        const QString bothSteps =
            QStringLiteral("Cancelled: downloads and checks stay ended until "
                           "\"Stop Checking!\" and then \"Start Checking!\" are pressed.");
        const QString lastStep = QStringLiteral(
            "Cancelled: downloads and checks stay ended until \"Start Checking!\" is pressed.");
        QCOMPARE(cancel->toolTip(), stoppedFirst ? lastStep : bothSteps);

        if (!stoppedFirst) {
            QTest::mouseClick(form->Button_stop, Qt::LeftButton);
            QVERIFY(!cancel->isEnabled());
            QCOMPARE(cancel->toolTip(), lastStep);
        }
        QTest::mouseClick(form->Button_stop, Qt::LeftButton);
        QVERIFY(!CancelRequested);
        QVERIFY(cancel->isEnabled());
        QCOMPARE(cancel->toolTip(), QString());
        QCOMPARE(form->Button_stop->text(), QStringLiteral("Stop Checking!"));
    }

    // The worker waits on the box before it creates the file. The box runs
    // its own event loop, so it is looked at from a timer.
    void serverFileNameBox()
    {
        TTestServer::TRoute route = picture("picture");
        route.headers.append(
            {QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"<b>x&amp;y.jpg\"")});
        server->setRoute(QStringLiteral("/src/1.jpg"), route);
        enqueue(QStringLiteral("/src/1.jpg"));

        struct Seen
        {
            bool shown = false;
            QString text, caption;
            Qt::TextFormat format = Qt::AutoText;
            QMessageBox::Icon icon = QMessageBox::Information;
            QMessageBox::StandardButtons buttons;
            int distanceFromScreenCentre = -1;
            bool working = false;
            QStringList folderWhileShown;
        } seen;
        QTimer watcher;
        watcher.setInterval(10);
        connect(&watcher, &QTimer::timeout, this, [&] {
            QMessageBox *box = visibleBox();
            if (!box || seen.shown)
                return;
            seen.shown = true;
            seen.text = box->text();
            seen.caption = box->windowTitle();
            seen.format = box->textFormat();
            seen.icon = box->icon();
            seen.buttons = box->standardButtons();
            seen.distanceFromScreenCentre =
                (box->frameGeometry().center() - box->screen()->availableGeometry().center())
                    .manhattanLength();
            seen.working = Dispatcher().IsWorking();
            seen.folderWhileShown = FolderEntries(folder);
            box->button(QMessageBox::Ok)->click();
        });
        watcher.start();
        Dispatcher().Wake();
        QTRY_VERIFY_WITH_TIMEOUT(seen.shown, 10000);
        QVERIFY(WaitForWorkers());

        QCOMPARE(seen.text, QStringLiteral("<b>x&amp;y.jpg"));
        QCOMPARE(seen.format, Qt::PlainText);
        QCOMPARE(seen.caption, QStringLiteral("Quorvex"));
        QCOMPARE(seen.icon, QMessageBox::NoIcon);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY2(seen.distanceFromScreenCentre >= 0 && seen.distanceFromScreenCentre <= 2,
                 "the box is centred on the screen");
        QVERIFY(seen.working);
        QVERIFY(seen.folderWhileShown.isEmpty());
        QCOMPARE(FolderEntries(folder), QStringList{QStringLiteral("<b>x&amp;y.jpg")});
    }

    // The bar's maximum is the size in KiB, or a busy bar when the size is unknown.
    void progressBar_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<int>("maximum");
        QTest::newRow("Content-Length") << false << 300;
        QTest::newRow("no Content-Length") << true << 0;
    }

    void progressBar()
    {
        QFETCH(bool, chunked);
        QFETCH(int, maximum);
        TTestServer::TRoute route = stallingPicture(PictureBytes(300 * 1024 + 1000, 3), 150 * 1024);
        route.chunked = chunked;
        server->setRoute(QStringLiteral("/src/1.jpg"), route);
        enqueue(QStringLiteral("/src/1.jpg"));
        Dispatcher().Wake();
        QVERIFY(server->waitForStall(10000));

        QProgressBar *bar = form->ProgressBar_Pic;
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() == maximum && bar->minimum() == 0 && bar->value() > 0, 10000);
        server->releaseStalls();
        QVERIFY(WaitForWorkers());
        // The dispatch that dropped the finished entry reset the position.
        QTRY_COMPARE(bar->value(), 0);
        QCOMPARE(bar->maximum(), 300);
    }

    // A download of unknown size that ends incomplete leaves no busy bar
    // behind: the bar gets a range again (an empty one).
    void unknownSizeEndsIncomplete_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("cancel") << QStringLiteral("cancel");
        QTest::newRow("stalled server") << QStringLiteral("stall");
        QTest::newRow("connection lost") << QStringLiteral("lost");
    }

    void unknownSizeEndsIncomplete()
    {
        QFETCH(QString, end);
        TestClient.Limits.connectTimeoutMs = 5000;
        TestClient.Limits.stallTimeoutMs = 300;
        // The picture's URL leads on to the body only once checking is
        // stopped, so the closing dispatch certainly starts no second attempt.
        // A release also ends the stalls of the requests before it; the body's
        // request comes after it and stalls until the test or the stall
        // timeout ends it.
        TTestServer::TRoute held;
        held.redirectTo = server->url(QStringLiteral("/body/1.jpg"));
        held.delayMs = HeldMs;
        server->setRoute(QStringLiteral("/src/1.jpg"), held);
        TTestServer::TRoute body = stallingPicture(PictureBytes(300 * 1024, 5), 100 * 1024);
        body.chunked = true;
        if (end == QLatin1String("lost"))
            body.closeAfter = 200 * 1024;
        server->setRoute(QStringLiteral("/body/1.jpg"), body);
        const auto item = enqueue(QStringLiteral("/src/1.jpg"));

        Dispatcher().Wake();
        QVERIFY(server->waitForRequest(QStringLiteral("/src/1.jpg"), 10000));
        CheckingStopped = true;
        server->releaseStalls();
        QVERIFY(server->waitForStall(10000));
        QProgressBar *bar = form->ProgressBar_Pic;
        if (end != QLatin1String("stall")) {
            QTRY_VERIFY_WITH_TIMEOUT(bar->minimum() == 0 && bar->maximum() == 0, 10000); // busy
            if (end == QLatin1String("cancel"))
                QTest::mouseClick(form->Button_Cancel, Qt::LeftButton);
            else
                server->releaseStalls();
        }
        QVERIFY(WaitForWorkers());

        QVERIFY(item->BytesDone.load() > 0);
        QVERIFY(!item->finished());
        QCOMPARE(server->requestCount(QStringLiteral("/body/1.jpg")), 1);
        QTRY_VERIFY(bar->maximum() > bar->minimum());
        QCOMPARE(bar->value(), 0);
    }

    // Closing the window while a picture downloads: the worker stops, leaves
    // no file and does not touch the released lists.
    void closeDuringDownload()
    {
        server->setRoute(QStringLiteral("/src/1.jpg"), stallingPicture(PictureBytes(2 * 1024 * 1024, 4)));
        const auto item = enqueue(QStringLiteral("/src/1.jpg"));
        Dispatcher().Wake();
        QVERIFY(server->waitForStall(10000));
        QTRY_VERIFY_WITH_TIMEOUT(item->BytesDone.load() > 0, 10000);

        TBoxAnswerer boxes;
        boxes.answer(QMessageBox::Yes);
        QVERIFY(form->close());
        QVERIFY(WaitForWorkers());
        QVERIFY(FolderEntries(folder).isEmpty());
        QVERIFY(!PreviewList.Append(folder + QStringLiteral("1.jpg"))); // released
    }

    // Closing the window while the server's file name box is up and the
    // worker waits on it: the box goes with the window, the worker ends
    // without a file and nothing waits on anything.
    void closeWhileNameBoxIsUp()
    {
        TTestServer::TRoute route = picture("picture");
        route.headers.append(
            {QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"x.jpg\"")});
        server->setRoute(QStringLiteral("/src/1.jpg"), route);
        enqueue(QStringLiteral("/src/1.jpg"));

        bool closing = false;
        bool closed = false;
        bool accepted = false;
        bool workingWhileBoxUp = false;
        QTimer watcher;
        watcher.setInterval(10);
        connect(&watcher, &QTimer::timeout, this, [&] {
            if (QMessageBox *exitBox = visibleBox(QStringLiteral("Do you really want to exit?")))
                exitBox->button(QMessageBox::Yes)->click();
            if (!closing && visibleBox(QStringLiteral("x.jpg"))) {
                closing = true;
                workingWhileBoxUp = Dispatcher().IsWorking();
                // Closed from the name box's own event loop, as a user would.
                QTimer::singleShot(0, form, [&] {
                    accepted = form->close();
                    closed = true;
                });
            }
        });
        watcher.start();
        Dispatcher().Wake();
        QTRY_VERIFY_WITH_TIMEOUT(closed, 10000);
        QVERIFY(accepted);
        QVERIFY(workingWhileBoxUp);

        QVERIFY(WaitForWorkers(10000));
        QVERIFY(!visibleBox());
        QVERIFY(FolderEntries(folder).isEmpty());
        QVERIFY(!PreviewList.Append(folder + QStringLiteral("1.jpg"))); // released
    }

    // A program the user starts from the menus (the browser, the file
    // manager) holds no descriptor of ours: here the desktop's opener is a
    // script that lists its own, started while a download holds a connection.
    void startedProgramHoldsNothingOfOurs()
    {
        const QString opener = dir->filePath(QStringLiteral("xdg-open"));
        const QString listing = dir->filePath(QStringLiteral("descriptors.txt"));
        {
            QFile script(opener);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\n"
                         "{ echo \"$1\"; ls -l /proc/$$/fd; } > \"$0.tmp\" && mv \"$0.tmp\" \"" +
                         QFile::encodeName(listing) + "\"\n");
            script.close();
            QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir->path()) + ':' + path);

        server->setRoute(QStringLiteral("/src/1.jpg"), stallingPicture(PictureBytes(300 * 1024, 1)));
        enqueue(QStringLiteral("/src/1.jpg"));
        Dispatcher().Wake();
        QVERIFY(server->waitForStall(10000));
        QVERIFY(QDesktopServices::openUrl(QUrl(QStringLiteral("http://board.example.org/b/res/1"))));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(listing), 10000);
        qputenv("PATH", path);

        const QByteArray lines = ReadFile(listing);
        QVERIFY2(lines.startsWith("http://board.example.org/b/res/1\n"), lines.constData());
        QVERIFY2(!lines.contains("socket:"), lines.constData());
    }
};

QTEST_MAIN(TestDownloadWindow)
#include "tst_downloadwindow.moc"
