// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <numeric>
#include <thread>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "Gzip.h"
#include "RawServer.h"
#include "TestServer.h"
#include "WatchTestSupport.h"
#include "download/Dispatcher.h"
#include "net/InternetClient.h"
#include "tests/uisupport/BoxAnswerer.h"
#include "watch/CheckThread.h"
#include "watch/PageScan.h"

using namespace Qt::StringLiterals;

namespace {

const QString PagePath = u"/b/res/100"_s;

// The image server of the board the tests' pages are on: the test server's
// root, set for each test.
QString ImageHost;

// A thread page with, for every picture, the file link and the thumbnail link:
// two adjacent anchors to the same picture URL.
QByteArray threadPage(const QList<int> &pictures, const QByteArray &extra = {})
{
    const QByteArray base = ImageHost.toUtf8();
    QByteArray page = "<html><body><form>\n";
    for (int n : pictures) {
        const QByteArray name = QByteArray::number(n) + ".jpg";
        page += "<div class=\"post\"><p>File: <a href=\"" + base + "src/" + name + "\">" + name + "</a></p>" +
                "<a href=\"" + base + "src/" + name + "\" target=\"_blank\"><img src=\"" + base + "thumb/" +
                name + "\"></a><a href=\"/b/res/100#" + QByteArray::number(n) + "\">No.</a></div>\n";
    }
    return page + extra + "</form></body></html>\n";
}

TTestServer::TRoute pageRoute(const QByteArray &body, int status = 200)
{
    TTestServer::TRoute route;
    route.status = status;
    route.body = body;
    route.headers = {{"Content-Type", "text/html"}};
    return route;
}

} // namespace

class TestCheckThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void workedExample();
    void firstCheckResumesAfterSavedPictures();
    void notFoundPage_data();
    void notFoundPage();
    void errorStatusIsAFailedCheck_data();
    void errorStatusIsAFailedCheck();
    void relativeLinksAfterRedirect();
    void unchangedPageNotReadAgain_data();
    void unchangedPageNotReadAgain();
    void compressedPageScanned();
    void checkWhileCancelled();
    void cancelWhileReading();
    void cancelWhileScanning();
    void threadIsBounded();
    void unreachablePage_data();
    void unreachablePage();
    void checkAfterShutdown();
    void picturesDownloaded();
    void rowToolTip_data();
    void rowToolTip();
    void failingRow_data();
    void failingRow();
    void userAgentIsSent();

private:
    QString picture(int n) const { return ImageHost + u"src/%1.jpg"_s.arg(n); }
    // The board as the window has it, with the test's limits.
    TBoardSettings board() const { return m_board; }
    // The URL of a page as a rowToolTip_data row serves it: "refused" has no
    // server behind it, "endless" and "announced" come from raw, the others
    // from the test server with status.
    QString servedPage(const QString &page, int status, TRawServer &raw)
    {
        if (page == u"endless"_s) {
            TRawServer::TScript script;
            script.bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
            const QByteArray piece = threadPage({1, 2, 3}).repeated(20);
            script.repeat = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
            raw.setScript(PagePath, script);
            return raw.url(PagePath);
        }
        if (page == u"announced"_s) {
            TRawServer::TScript script;
            script.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 41943040\r\n\r\n" + threadPage({1, 2, 3});
            script.hold = true;
            raw.setScript(PagePath, script);
            return raw.url(PagePath);
        }
        if (page == u"refused"_s)
            return TTestServer().url(PagePath);
        if (page == u"pictures"_s)
            server->setRoute(PagePath, pageRoute(threadPage({1, 2, 3}), status));
        else if (page == u"gone"_s)
            server->setRoute(PagePath, pageRoute("<html><h2>404 - Not Found</h2></html>", status));
        else
            server->setRoute(PagePath, pageRoute("<html>busy</html>", status));
        return server->url(PagePath);
    }
    // Runs one check of row and waits for its end and its reports.
    void check(TThreadRow *row)
    {
        StartCheckWorker(row->Data, board(), FakeClock);
        QVERIFY(window->waitForChecks());
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TTestServer> server;
    std::unique_ptr<TWatchWindow> window;
    TBoardSettings m_board;
    QString folder;
};

void TestCheckThread::initTestCase() {}

void TestCheckThread::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    folder = dir->filePath(u"pics"_s);
    QVERIFY(QDir().mkpath(folder));
    server = std::make_unique<TTestServer>();
    FakeNow = 1000;
    ImageHost = server->url(u"/"_s);
    QFile settings(dir->filePath(u"settings.ini"_s));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Board]\nImageHostBaseUrl=" + ImageHost.toUtf8() + "\n");
    settings.close();
    window = std::make_unique<TWatchWindow>(*dir);
    m_board = window->form->Board();
    QCOMPARE(m_board.ImageHostBaseUrl, ImageHost);
    // The queue is inspected, not worked off.
    CheckingStopped = true;
    CancelRequested = false;
    m_board.Client.Limits.connectTimeoutMs = 5000;
    m_board.Client.Limits.stallTimeoutMs = 5000;
}

void TestCheckThread::cleanup()
{
    if (server)
        server->releaseStalls();
    window.reset();
    server.reset();
    dir.reset();
    CheckingStopped = false;
    CancelRequested = false;
}

void TestCheckThread::workedExample()
{
    TThreadRow *row = window->addThread(server->url(PagePath), folder);
    const QString page = server->url(PagePath);
    const QString dirWithDelimiter = folder + u'/';

    // First check: three pictures, none in the folder.
    server->setRoute(PagePath, pageRoute(threadPage({1, 2, 3})));
    FakeNow = 50000;
    check(row);
    QCOMPARE(queuedUrls(), (QStringList{picture(1), picture(2), picture(3)}));
    {
        for (const TDownloadQueueEntry &entry : DownloadQueue.Entries()) {
            QCOMPARE(entry.Item->Url, entry.Url);
            QCOMPARE(entry.Item->Folder, dirWithDelimiter);
            QCOMPARE(entry.Item->BytesDone.load(), 0);
            QCOMPARE(entry.Item->TotalSize.load(), 0);
        }
    }
    TRecordCopy record = copyOf(*row->Data);
    QCOMPARE(record.Links, (QStringList{page, dirWithDelimiter, picture(1), picture(2), picture(3)}));
    QCOMPARE(record.Status, QString());
    QCOMPARE(record.LastChecked, 50000u);
    QCOMPARE(row->SubItem(1), u"3"_s);
    QCOMPARE(row->SubItem(2), QString());

    // Second check: a fourth picture at the end.
    server->setRoute(PagePath, pageRoute(threadPage({1, 2, 3, 4})));
    FakeNow = 90000;
    check(row);
    QCOMPARE(queuedUrls(), (QStringList{picture(1), picture(2), picture(3), picture(4)}));
    record = copyOf(*row->Data);
    QCOMPARE(record.Links,
             (QStringList{page, dirWithDelimiter, picture(1), picture(2), picture(3), picture(4)}));
    QCOMPARE(record.LastChecked, 90000u);
    QCOMPARE(row->SubItem(1), u"4"_s);
    QCOMPARE(server->requestCount(PagePath), 2);
}

// The newest picture on disk is where downloading resumes. An empty file
// stands for no picture (a power cut can leave one): it is fetched again.
void TestCheckThread::firstCheckResumesAfterSavedPictures()
{
    for (const auto &[name, bytes] :
         {std::pair{"1.jpg", "a picture"}, std::pair{"2.jpg", "a picture"}, std::pair{"3.jpg", ""}}) {
        QFile file(folder + u'/' + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    TThreadRow *row = window->addThread(server->url(PagePath), folder);
    server->setRoute(PagePath, pageRoute(threadPage({1, 2, 3, 4})));
    check(row);

    QCOMPARE(queuedUrls(), (QStringList{picture(3), picture(4)}));
    QCOMPARE(copyOf(*row->Data).Links,
             (QStringList{server->url(PagePath), folder + u'/', picture(3), picture(4)}));
    QCOMPARE(row->SubItem(1), u"2"_s);
}

// A thread has gone when the board says so in its page, or when the page is
// answered 404 or 410, in whatever words the engine or the web server uses.
void TestCheckThread::notFoundPage_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    const QByteArray board = "<h2>404 - Not Found</h2>";
    QTest::newRow("board's page, 200") << 200 << board;
    QTest::newRow("board's page, 404") << 404 << board;
    QTest::newRow("engine's heading") << 404 << "<h1 class=\"board-title\">404 Not Found</h1>"_ba;
    QTest::newRow("engine's short page") << 404 << "<h2>404</h2><p>Error: not found</p>"_ba;
    QTest::newRow("web server's page")
        << 404 << "<head><title>404 Not Found</title></head><body><center><h1>404 Not Found</h1></center>"_ba;
    QTest::newRow("plain words") << 404 << "404 not found"_ba;
    QTest::newRow("410") << 410 << "<p>This thread was pruned.</p>"_ba;
}

void TestCheckThread::notFoundPage()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    TThreadRow *row = window->addThread(server->url(PagePath), folder);
    server->setRoute(PagePath, pageRoute(threadPage({1})));
    check(row);
    QCOMPARE(row->SubItem(1), u"1"_s);
    QVERIFY(!window->list()->RowFont(0).strikeOut());

    // The thread has gone; the page the board shows still holds links.
    server->setRoute(PagePath, pageRoute(threadPage({1, 2}, body), status));
    FakeNow = 70000;
    check(row);

    TRecordCopy record = copyOf(*row->Data);
    QCOMPARE(record.Status, u"404"_s);
    QCOMPARE(record.LastChecked, 70000u);
    QCOMPARE(record.Links, (QStringList{server->url(PagePath), folder + u'/', picture(1)}));
    QCOMPARE(queuedUrls(), QStringList{picture(1)});
    QCOMPARE(row->SubItem(1), u"1"_s);
    QCOMPARE(row->SubItem(2), u"404"_s);
    QFont font = window->list()->RowFont(0);
    QVERIFY(font.strikeOut());
    QVERIFY(!font.bold() && !font.italic() && !font.underline());

    // Never scheduled again, and "Check thread" refuses it.
    CheckingStopped = false;
    FakeNow = 70000 + 3600 * 1000;
    window->form->TimerStatusTimer();
    window->focus(row);
    window->form->Checkthread1Click();
    QVERIFY(window->waitForChecks());
    QCOMPARE(server->requestCount(PagePath), 2);
    QCOMPARE(copyOf(*row->Data).Status, u"404"_s);
    QCOMPARE(row->SubItem(2), u"404"_s);
    QVERIFY(window->list()->RowFont(0).strikeOut());
}

// Any other answer that is not a page is a failed check: its body is not
// scanned, the thread is not gone, and it is read again after its interval.
void TestCheckThread::errorStatusIsAFailedCheck_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("500") << 500;
    QTest::newRow("403") << 403;
}

void TestCheckThread::errorStatusIsAFailedCheck()
{
    QFETCH(int, status);
    TThreadRow *row = window->addThread(server->url(PagePath), folder);
    server->setRoute(PagePath, pageRoute(threadPage({1, 2}), status));
    FakeNow = 20000;
    check(row);

    QCOMPARE(queuedUrls(), QStringList());
    TRecordCopy record = copyOf(*row->Data);
    QCOMPARE(record.Status, QString());
    QCOMPARE(record.Links.size(), 2);
    QCOMPARE(record.LastChecked, 20000u);
    QCOMPARE(row->SubItem(2), QString());
    QVERIFY(!window->list()->RowFont(0).strikeOut());
    QVERIFY2(row->toolTip(0).endsWith(u"HTTP %1, page not scanned"_s.arg(status)),
             qPrintable(row->toolTip(0)));

    server->setRoute(PagePath, pageRoute(threadPage({1, 2})));
    check(row);
    QCOMPARE(queuedUrls(), (QStringList{picture(1), picture(2)}));
}

// Relative links are read against the address the page came from after a
// redirect, not the one the thread was added with.
void TestCheckThread::relativeLinksAfterRedirect()
{
    TTestServer::TRoute moved;
    moved.status = 301;
    moved.headers = {{"Location", PagePath.toUtf8()}};
    server->setRoute(u"/x/y/z/100"_s, moved);
    server->setRoute(PagePath, pageRoute("<a href='../../src/1.jpg'><a href=\"../../src/2.jpg\">"));
    TThreadRow *row = window->addThread(server->url(u"/x/y/z/100"_s), folder);
    check(row);
    QCOMPARE(queuedUrls(), (QStringList{picture(1), picture(2)}));
}

// A check asks for the page only if it changed since the last read: an
// unchanged page (304) is a check with nothing new. A thread's first check
// asks for the whole page.
void TestCheckThread::unchangedPageNotReadAgain_data()
{
    QTest::addColumn<QByteArray>("validator");
    QTest::addColumn<QByteArray>("asked");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("ETag") << "ETag"_ba
                          << "If-None-Match"_ba
                          << "\"t1\""_ba;
    QTest::newRow("Last-Modified only") << "Last-Modified"_ba
                                        << "If-Modified-Since"_ba
                                        << "Tue, 15 Dec 2026 03:00:00 GMT"_ba;
}

void TestCheckThread::unchangedPageNotReadAgain()
{
    QFETCH(QByteArray, validator);
    QFETCH(QByteArray, asked);
    QFETCH(QByteArray, value);
    TTestServer::TRoute route = pageRoute(threadPage({1, 2}));
    route.headers.append(qMakePair(validator, value));
    server->setRoute(PagePath, route);
    TThreadRow *row = window->addThread(server->url(PagePath), folder);
    check(row);
    QCOMPARE(queuedUrls(), (QStringList{picture(1), picture(2)}));
    QVERIFY(server->requestHeader(PagePath, asked).isNull());

    FakeNow = 60000;
    check(row);
    QCOMPARE(server->requestHeader(PagePath, asked), value);
    QCOMPARE(queuedUrls().size(), 2);
    TRecordCopy record = copyOf(*row->Data);
    QCOMPARE(record.Status, QString());
    QCOMPARE(record.LastChecked, 60000u);
    QCOMPARE(row->SubItem(1), u"2"_s);
    QVERIFY2(row->toolTip(0).endsWith(u"page not changed"_s), qPrintable(row->toolTip(0)));

    // Changed: read whole and scanned again.
    route = pageRoute(threadPage({1, 2, 3}));
    route.headers.append(qMakePair(validator, value + "2"));
    server->setRoute(PagePath, route);
    check(row);
    QCOMPARE(queuedUrls(), (QStringList{picture(1), picture(2), picture(3)}));
}

void TestCheckThread::compressedPageScanned()
{
    TTestServer::TRoute route = pageRoute(Gzip(threadPage({1, 2, 3})));
    route.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    server->setRoute(PagePath, route);
    TThreadRow *row = window->addThread(server->url(PagePath), folder);
    check(row);
    QCOMPARE(queuedUrls(), (QStringList{picture(1), picture(2), picture(3)}));
}

void TestCheckThread::checkWhileCancelled()
{
    TThreadRow *row = window->addThread(server->url(PagePath), folder);
    server->setRoute(PagePath, pageRoute(threadPage({1, 2, 3})));
    CancelRequested = true;
    FakeNow = 40000;
    check(row);

    QCOMPARE(server->totalRequests(), 0);
    QCOMPARE(queuedUrls(), QStringList());
    TRecordCopy record = copyOf(*row->Data);
    QCOMPARE(record.Links.size(), 2);
    QCOMPARE(record.Status, QString());
    QCOMPARE(record.LastChecked, 40000u);
    QCOMPARE(row->SubItem(1), u"0"_s);
    QCOMPARE(row->SubItem(2), QString());
}

void TestCheckThread::cancelWhileReading()
{
    // The page stalls after its first picture; the second comes only after
    // the stall, which outlasts the test.
    TThreadRow *row = window->addThread(server->url(PagePath), folder);
    const QByteArray head = threadPage({1}).replace("</form></body></html>\n", "");
    TTestServer::TRoute route = pageRoute(head + threadPage({2}));
    route.stallAfter = head.size();
    server->setRoute(PagePath, route);
    m_board.Client.Limits.connectTimeoutMs = 60000;
    m_board.Client.Limits.stallTimeoutMs = 60000;

    FakeNow = 60000;
    StartCheckWorker(row->Data, board(), FakeClock);
    // The worker waits for the rest of the page; the cancel ends its read.
    QVERIFY(server->waitForStall(5000));
    CancelRequested = true;
    QVERIFY(window->waitForChecks(5000));

    // The flag stays set, so the scan stops at once too: nothing is queued,
    // and the check still ends normally.
    QCOMPARE(queuedUrls(), QStringList());
    TRecordCopy record = copyOf(*row->Data);
    QCOMPARE(record.Links.size(), 2);
    QCOMPARE(record.Status, QString());
    QCOMPARE(record.LastChecked, 60000u);
    QCOMPARE(row->SubItem(1), u"0"_s);
}

// A cancel that comes while the page is scanned stops the scan: the check
// keeps no validators, so once checking starts again the next check reads
// the page whole instead of being answered 304, and every picture of it is
// queued.
void TestCheckThread::cancelWhileScanning()
{
    // A page of 2.5 million short anchors on a long address: each one is
    // resolved into 2 KB of address and refused, so the scan takes several
    // times as long as the read. The pictures come last.
    const QString longPath = u"/b/"_s + QString(1900, u'x') + u"/res/100"_s;
    TBoardSettings board;
    board.ImageHostBaseUrl = server->url(u"/src/"_s);
    QByteArray body = QByteArray("<a href=x>").repeated(2500000);
    QStringList pictures;
    for (int n = 1; n <= 3; ++n) {
        body += "<a href=/src/" + QByteArray::number(n) + ".jpg>";
        pictures.append(server->url(u"/src/%1.jpg"_s.arg(n)));
    }
    TTestServer::TRoute route = pageRoute(body);
    route.headers.append(qMakePair("ETag"_ba, "\"v1\""_ba));
    server->setRoute(longPath, route);
    const QString probePath = u"/c/"_s + QString(1900, u'x') + u"/res/100"_s;
    server->setRoute(probePath, route);

    // How long the scan takes here, and how long a check goes on once the
    // whole page has been sent (the rest of its read, then its scan), found
    // on a thread of its own: the cancel is pressed halfway through the scan.
    QElapsedTimer timer;
    timer.start();
    const QByteArray pageUrl = server->url(longPath).toUtf8();
    const QByteArray base = board.ImageHostBaseUrl.toUtf8();
    QCOMPARE(ScanPageLinks(std::string_view(body.constData(), size_t(body.size())),
                           std::string_view(pageUrl.constData(), size_t(pageUrl.size())),
                           std::string_view(base.constData(), size_t(base.size())))
                 .size(),
             3);
    const qint64 scanMs = timer.elapsed();
    const auto checkSent = [&](TThreadRow *row, const QString &path, const std::function<void()> &sent) {
        StartCheckWorker(row->Data, board, FakeClock);
        QVERIFY(server->waitForRequest(path, 5000));
        while (server->concurrentRequests() > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        sent();
        QVERIFY(window->waitForChecks());
    };
    checkSent(window->addThread(server->url(probePath), folder), probePath, [&] { timer.start(); });
    const qint64 checkMs = timer.elapsed();
    QCOMPARE(queuedUrls(), pictures);
    DownloadQueue.Open(); // empty again

    TThreadRow *row = window->addThread(server->url(longPath), folder);
    checkSent(row, longPath, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max<qint64>(0, checkMs - scanMs / 2)));
        CancelRequested = true;
    });
    QVERIFY(queuedUrls().size() < 3);

    // Stop, then Start.
    CancelRequested = false;
    FakeNow = 60000;
    StartCheckWorker(row->Data, board, FakeClock);
    QVERIFY(window->waitForChecks());
    QVERIFY(server->requestHeader(longPath, "If-None-Match").isNull());
    QCOMPARE(queuedUrls(), pictures);
}

// A page that names a hundred thousand new links at every check queues no
// more of them than a thread may hold, and nothing of the thread grows past
// its bounds, however often it is checked. The rest waits, and the row's
// tooltip says so. While the pictures' host is paused, another thread never
// waits for the shared lock longer than a frame.
void TestCheckThread::threadIsBounded()
{
    TThreadRow *row = window->addThread(server->url(PagePath), folder);
    const QString host = Tpictodownload(picture(1), folder).Host;
    DownloadQueue.PauseHost(host, FakeNow, 3600 * 1000);
    CheckingStopped = false;

    // What the window's thread asks while it paints and ticks: the queue's
    // count and the thread's status, each behind its lock.
    std::atomic<bool> done{false};
    std::chrono::steady_clock::duration longestWait{};
    const std::shared_ptr<TchanThread> record = row->Data;
    std::thread watcher([&] {
        while (!done) {
            const auto asked = std::chrono::steady_clock::now();
            DownloadQueue.Count();
            record->Status();
            longestWait = std::max(longestWait, std::chrono::steady_clock::now() - asked);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });

    constexpr int PageLinks = 100000;
    for (int round = 0; round < 4; ++round) {
        QList<int> pictures(PageLinks);
        std::iota(pictures.begin(), pictures.end(), round * PageLinks);
        server->setRoute(PagePath, pageRoute(threadPage(pictures)));
        FakeNow += 60000;
        check(row);
        const qsizetype queued = queuedUrls().size();
        const qsizetype known = copyOf(*row->Data).Links.size() - 2;
        QCOMPARE(queued, MaxQueuedPerThread);
        QCOMPARE(known, MaxQueuedPerThread);
        const QString words = round == 0
                                  ? u"%1 new pictures; %2 more at a later check"_s.arg(MaxQueuedPerThread)
                                        .arg(PageLinks - MaxQueuedPerThread)
                                  : u"no new pictures; %1 more at a later check"_s.arg(PageLinks);
        QVERIFY2(row->toolTip(0).contains(words), qPrintable(row->toolTip(0)));
    }
    done = true;
    watcher.join();
    QVERIFY2(longestWait < std::chrono::milliseconds(16),
             qPrintable(u"%1 ms"_s.arg(std::chrono::duration<double, std::milli>(longestWait).count())));
    Dispatcher().MakeWaitingDue(); // the pause ends with the test
    CheckingStopped = true;
}

void TestCheckThread::unreachablePage_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("connection refused") << true;
    QTest::newRow("no answer in time") << false;
}

void TestCheckThread::unreachablePage()
{
    QFETCH(bool, refused);
    QString url;
    std::unique_ptr<TTestServer> gone;
    if (refused) {
        gone = std::make_unique<TTestServer>();
        url = gone->url(PagePath);
        gone.reset();
    } else {
        TTestServer::TRoute route = pageRoute(threadPage({1}));
        route.delayMs = 3000;
        server->setRoute(PagePath, route);
        m_board.Client.Limits.connectTimeoutMs = 1000;
        m_board.Client.Limits.stallTimeoutMs = 300;
        url = server->url(PagePath);
    }

    TThreadRow *row = window->addThread(url, folder);
    FakeNow = 20000;
    check(row);

    // Ends like a check that found nothing new.
    TRecordCopy record = copyOf(*row->Data);
    QCOMPARE(record.Status, QString());
    QCOMPARE(record.LastChecked, 20000u);
    QCOMPARE(record.Links, (QStringList{url, folder + u'/'}));
    QCOMPARE(queuedUrls(), QStringList());
    QCOMPARE(row->SubItem(1), QString());
    QCOMPARE(row->SubItem(2), QString());

    // Counted down and tried again after its interval...
    CheckingStopped = false;
    FakeNow = 20000 + 30 * 1000;
    window->form->TimerStatusTimer();
    QCOMPARE(row->SubItem(2), u"0 secs"_s);
    FakeNow = 20000 + 31 * 1000;
    window->form->TimerStatusTimer();
    QCOMPARE(row->SubItem(2), u"to check.."_s);
    QVERIFY(window->waitForChecks());
    QCOMPARE(copyOf(*row->Data).LastChecked, 51000u);

    // ...and it can be deleted.
    CheckingStopped = true;
    window->focus(row);
    window->form->delete1Click();
    window->form->TimerStatusTimer();
    QCOMPARE(window->list()->RowCount(), 0);
}

void TestCheckThread::checkAfterShutdown()
{
    TThreadRow *row = window->addThread(server->url(PagePath), folder);
    const QByteArray head = threadPage({1}).replace("</form></body></html>\n", "");
    TTestServer::TRoute route = pageRoute(head + threadPage({2}));
    route.stallAfter = head.size();
    server->setRoute(PagePath, route);
    m_board.Client.Limits.connectTimeoutMs = 60000;
    m_board.Client.Limits.stallTimeoutMs = 60000;
    const std::shared_ptr<TchanThread> record = row->Data;

    StartCheckWorker(record, board(), FakeClock);
    QVERIFY(server->waitForRequest(PagePath, 5000));
    QCoreApplication::processEvents(); // delivers the reports posted so far
    QCOMPARE(row->SubItem(2), u"checking.."_s);
    QSignalSpy rowTexts(window->list()->model(), &QAbstractItemModel::dataChanged);
    TBoxAnswerer boxes;
    boxes.answer(QMessageBox::Yes);
    QVERIFY(window->form->FormClose());

    // The worker stops reading, queues nothing into the released lists and
    // reports nothing to the window.
    QTRY_COMPARE_WITH_TIMEOUT(record->ChecksRunning.load(), 0, 10000);
    QCoreApplication::processEvents(); // delivers the reports posted so far
    QCOMPARE(rowTexts.count(), 0);
    QCOMPARE(row->SubItem(2), u"checking.."_s);
    QCOMPARE(DownloadQueue.Count(), 0);
    QCOMPARE(record->Status(), QString());
}

void TestCheckThread::picturesDownloaded()
{
    // With checking running, each queued picture is fetched in page order.
    for (int n : {1, 2, 3}) {
        TTestServer::TRoute route;
        route.body = "picture " + QByteArray::number(n);
        server->setRoute(u"/src/%1.jpg"_s.arg(n), route);
    }
    server->setRoute(PagePath, pageRoute(threadPage({1, 2, 3})));
    CheckingStopped = false;
    TThreadRow *row = window->addThread(server->url(PagePath), folder);
    check(row);

    const QStringList expected{folder + u"/1.jpg"_s, folder + u"/2.jpg"_s, folder + u"/3.jpg"_s};
    QTRY_COMPARE_WITH_TIMEOUT(PreviewList.Paths(), expected, 10000);
    for (int n : {1, 2, 3}) {
        QFile file(expected[n - 1]);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), "picture " + QByteArray::number(n));
    }
    QTRY_VERIFY(!Dispatcher().IsWorking());
}

// Every cell of the row tells the last check's outcome and time in words.
void TestCheckThread::rowToolTip_data()
{
    QTest::addColumn<QString>("page"); // "refused": no server behind the URL
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("words");
    QTest::newRow("new pictures") << u"pictures"_s << 200 << u"3 new pictures"_s;
    QTest::newRow("server error") << u"empty"_s << 503 << u"HTTP 503, page not scanned"_s;
    QTest::newRow("refused") << u"refused"_s << 0 << u"no answer from the server: connection refused"_s;
    QTest::newRow("404 page") << u"gone"_s << 404 << u"thread gone (404 page)"_s;
    QTest::newRow("410") << u"gone"_s << 410 << u"thread gone (HTTP 410)"_s;
    // A page is held whole: past its cap the check fails and scans nothing.
    QTest::newRow("endless page") << u"endless"_s << 200
                                  << u"page not read: the answer is larger than 32 MiB"_s;
    QTest::newRow("announced too large")
        << u"announced"_s << 200 << u"page not read: the answer is larger than 32 MiB"_s;
}

void TestCheckThread::rowToolTip()
{
    QFETCH(QString, page);
    QFETCH(int, status);
    QFETCH(QString, words);
    TRawServer raw;
    const QString url = servedPage(page, status, raw);
    TThreadRow *row = window->addThread(url, folder);
    QCOMPARE(row->toolTip(0), QString());
    check(row);

    const QRegularExpression expected(u"^\\d\\d:\\d\\d:\\d\\d \u2014 "_s + QRegularExpression::escape(words) +
                                      u'$');
    for (int column = 0; column < window->list()->columnCount(); ++column)
        QVERIFY2(expected.match(row->toolTip(column)).hasMatch(), qPrintable(row->toolTip(column)));
    if (page == u"endless"_s || page == u"announced"_s) {
        QCOMPARE(queuedUrls(), QStringList());
        QCOMPARE(copyOf(*row->Data).LastChecked, FakeNow.load()); // its interval runs again
    }
}

// A thread whose checks failed FailingAfterChecks times in a row is failing:
// a warning sign before its caption, its status in red, and the count in its
// tooltip under the reason. A cancelled check counts nothing; one that reads
// the page ends it. A gone thread is struck out, never failing.
void TestCheckThread::failingRow_data()
{
    QTest::addColumn<QString>("page"); // as in rowToolTip_data
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("fails");
    QTest::newRow("new pictures") << u"pictures"_s << 200 << false;
    QTest::newRow("server error") << u"empty"_s << 503 << true;
    QTest::newRow("refused") << u"refused"_s << 0 << true;
    QTest::newRow("gone") << u"gone"_s << 404 << false;
    QTest::newRow("page past its cap") << u"endless"_s << 200 << true;
    QTest::newRow("announced past its cap") << u"announced"_s << 200 << true;
}

void TestCheckThread::failingRow()
{
    QFETCH(QString, page);
    QFETCH(int, status);
    QFETCH(bool, fails);
    TRawServer raw;
    TThreadRow *row = window->addThread(servedPage(page, status, raw), folder);
    TThreadListView *list = window->list();
    const auto showsFailing = [&] {
        const bool sign = list->CellOption(0, 0).features.testFlag(QStyleOptionViewItem::HasDecoration);
        const bool red = list->CellOption(0, StatusColumn).palette.color(QPalette::Text) == FailingTextColor;
        const bool counted =
            row->toolTip(0).contains(u"\nThe last %1 checks failed."_s.arg(FailingAfterChecks));
        return sign && red && counted;
    };
    const auto noSign = [&] {
        return !list->CellOption(0, 0).features.testFlag(QStyleOptionViewItem::HasDecoration) &&
               list->CellOption(0, StatusColumn).palette.color(QPalette::Text) != FailingTextColor &&
               !row->toolTip(0).contains(u"checks failed"_s);
    };
    for (int n = 1; n <= FailingAfterChecks; ++n) {
        check(row);
        QCOMPARE(row->Data->State().FailedChecks, fails ? n : 0);
        QCOMPARE(row->Data->IsFailing(), fails && n == FailingAfterChecks);
        if (n < FailingAfterChecks || !fails)
            QVERIFY(noSign());
        if (page == u"gone"_s)
            break; // never checked again
    }
    QCOMPARE(list->RowFont(0).strikeOut(), page == u"gone"_s);
    if (!fails)
        return;
    QVERIFY2(showsFailing(), qPrintable(row->toolTip(0)));
    QVERIFY(!list->RowFont(0).strikeOut());

    CancelRequested = true;
    check(row);
    CancelRequested = false;
    QCOMPARE(row->Data->State().FailedChecks, FailingAfterChecks);
    QVERIFY(showsFailing());

    if (page == u"empty"_s) {
        server->setRoute(PagePath, pageRoute(threadPage({1})));
        check(row);
        QCOMPARE(row->Data->State().FailedChecks, 0);
        QVERIFY(!row->Data->IsFailing());
        QVERIFY(noSign());
    }
}

void TestCheckThread::userAgentIsSent()
{
    server->setRoute(PagePath, pageRoute(threadPage({})));
    TThreadRow *row = window->addThread(server->url(PagePath), folder);
    check(row);
    QCOMPARE(server->requestHeader(PagePath, "User-Agent"), QByteArray("Quorvex/1.3"));

    // A board's own User-Agent goes with the page and with every picture
    // the check queues.
    server->setRoute(PagePath, pageRoute(threadPage({1, 2})));
    TBoardSettings browser = board();
    browser.Client.UserAgent = u"Mozilla/5.0 (board wants a browser)"_s;
    StartCheckWorker(row->Data, browser, FakeClock);
    QVERIFY(window->waitForChecks());
    QCOMPARE(server->requestHeader(PagePath, "User-Agent"), browser.Client.UserAgent.toUtf8());
    const QList<TDownloadQueueEntry> queued = DownloadQueue.Entries();
    QCOMPARE(queued.size(), 2);
    for (const TDownloadQueueEntry &entry : queued)
        QCOMPARE(entry.Item->Client.UserAgent, browser.Client.UserAgent);
}

QTEST_MAIN(TestCheckThread)
#include "tst_checkthread.moc"
