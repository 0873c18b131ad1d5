#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include <QPair>
#include <QTemporaryDir>
#include <QTest>

#include "DownloadFixture.h"
#include "TestServer.h"
#include "app/SharedState.h"
#include "download/Dispatcher.h"
#include "download/DownloadPicture.h"
#include "download/InternetClient.h"

using namespace dltest;

// Stands in for the main window: records what the workers send it.
class TFakeWindow final : public QObject, public TWindowPort
{
public:
    QObject *context() override { return this; }
    void ShowDownloadProgress(int maximum, int position) override { progress.append({maximum, position}); }
    void SetThreadRowText(const TchanThread *, int, const QString &) override {}
    void ShowServerFileName(const QString &name) override { shownNames.append(name); }

    QList<QPair<int, int>> progress;
    QStringList shownNames;
};

// The queue, the dispatcher and the worker against a local server, without a window.
class TestDownloadQueue final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TTestServer> server;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TFakeWindow> window;
    QString folder; // with a trailing '/'

    std::shared_ptr<Tpictodownload> enqueue(const QString &path)
    {
        return Enqueue(server->url(path), folder);
    }

    static TTestServer::TRoute picture(const QByteArray &body, int delayMs = 0)
    {
        TTestServer::TRoute route;
        route.body = body;
        route.delayMs = delayMs;
        return route;
    }

    // A body in 16 KiB pieces with a pause between them that stops after
    // 64 KiB until releaseStalls(): a download that is certainly still
    // running, with time on its clock, when the test acts on it.
    static TTestServer::TRoute stallingPicture(const QByteArray &body)
    {
        TTestServer::TRoute route = picture(body);
        route.pieceSize = 16 * 1024;
        route.bodyDelayMs = 10;
        route.stallAfter = 64 * 1024;
        return route;
    }

    // Starts the worker for the head and stops checking while the server holds
    // the answer (the route's delayMs is HeldMs), then lets the answer go: the
    // worker's closing dispatch certainly finds checking stopped, so the
    // attempt is the only one.
    bool startThenStopChecking(const QString &path)
    {
        StartNextDownload();
        if (!server->waitForRequest(path, 10000))
            return false;
        CheckingStopped = true;
        server->releaseStalls();
        return true;
    }

    // Longer than any test waits: the answer goes when releaseStalls() lets it.
    static constexpr int HeldMs = 60000;

private slots:
    void init()
    {
        server = std::make_unique<TTestServer>();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        folder = dir->path() + QLatin1Char('/');
        window = std::make_unique<TFakeWindow>();
        ResetSharedState(window.get());
    }

    void cleanup()
    {
        // Whatever a test left running ends before the next one starts.
        CancelRequested = true;
        server->releaseStalls();
        QVERIFY(WaitForWorkers());
        {
            std::lock_guard lock(StateLock);
            WindowPort = nullptr;
        }
        window.reset();
        server.reset();
        TInternetClient::SetTimeouts(TInternetClient::DefaultConnectTimeoutMs,
                                     TInternetClient::DefaultStallTimeoutMs);
    }

    // Two page checks queue pictures at once; each append is followed by a
    // dispatch. The server answers each request late, so an overlap would show.
    void oneRequestAtATime()
    {
        constexpr int perCheck = 6;
        QStringList queued;
        std::mutex queuedLock;
        for (int i = 0; i < 2 * perCheck; ++i)
            server->setRoute(QStringLiteral("/src/%1.jpg").arg(i), picture(PictureBytes(3000 + i, i), 20));

        auto check = [&](int first) {
            for (int i = first; i < first + perCheck; ++i) {
                const QString path = QStringLiteral("/src/%1.jpg").arg(i);
                {
                    std::lock_guard order(queuedLock);
                    enqueue(path);
                    queued.append(folder + QStringLiteral("%1.jpg").arg(i));
                }
                StartNextDownload();
            }
        };
        std::thread first(check, 0);
        std::thread second(check, perCheck);
        first.join();
        second.join();

        QVERIFY(WaitForWorkers());
        QCOMPARE(server->maxConcurrentRequests(), 1);
        QCOMPARE(server->totalRequests(), 2 * perCheck);
        QCOMPARE(Previewed(), queued); // in queue order
        QCOMPARE(QueueCount(), 0);
        for (int i = 0; i < 2 * perCheck; ++i)
            QCOMPARE(ReadFile(folder + QStringLiteral("%1.jpg").arg(i)), PictureBytes(3000 + i, i));
        QCOMPARE(FolderEntries(folder).size(), 2 * perCheck); // no partial file left
    }

    void sameUrlQueuedTwiceIsFetchedOnce()
    {
        server->setRoute(QStringLiteral("/src/1.jpg"), picture("picture"));
        const auto first = enqueue(QStringLiteral("/src/1.jpg"));
        const auto second = enqueue(QStringLiteral("/src/1.jpg"));
        StartNextDownload();
        QVERIFY(WaitForWorkers());

        QCOMPARE(server->totalRequests(), 1);
        QCOMPARE(Previewed(), QStringList{folder + QStringLiteral("1.jpg")});
        QCOMPARE(QueueCount(), 0);
        QCOMPARE(first->BytesDone.load(), 7);
        QVERIFY(second->finished());
    }

    void existingFileIsNotFetched()
    {
        QFile old(folder + QStringLiteral("1.jpg"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("from an earlier run");
        old.close();
        server->setRoute(QStringLiteral("/src/1.jpg"), picture("new"));

        const auto item = enqueue(QStringLiteral("/src/1.jpg"));
        StartNextDownload();
        QVERIFY(WaitForWorkers());

        QCOMPARE(server->totalRequests(), 0);
        QCOMPARE(item->BytesDone.load(), 1);
        QCOMPARE(item->TotalSize.load(), 1);
        QCOMPARE(QueueCount(), 0); // dropped by the worker's own dispatch
        QVERIFY(Previewed().isEmpty());
        QCOMPARE(ReadFile(folder + QStringLiteral("1.jpg")), QByteArray("from an earlier run"));
    }

    void status_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("dropped");

        QTest::newRow("200") << 200 << true << true;
        QTest::newRow("404") << 404 << false << true;
        QTest::newRow("403") << 403 << false << true;
        QTest::newRow("410") << 410 << false << true;
        QTest::newRow("500") << 500 << false << false;
        QTest::newRow("503") << 503 << false << false;
    }

    void status()
    {
        QFETCH(int, status);
        QFETCH(bool, stored);
        QFETCH(bool, dropped);
        TTestServer::TRoute route = picture("a page, not a picture");
        route.status = status;
        server->setRoute(QStringLiteral("/src/1.jpg"), route);

        const auto item = enqueue(QStringLiteral("/src/1.jpg"));
        StartNextDownload();
        QVERIFY(WaitForWorkers());

        const QString path = folder + QStringLiteral("1.jpg");
        QCOMPARE(server->totalRequests(), 1); // a kept entry is not tried again at once
        QCOMPARE(QFileInfo::exists(path), stored);
        QCOMPARE(Previewed(), stored ? QStringList{path} : QStringList());
        QCOMPARE(QueueCount(), dropped ? 0 : 1);
        QCOMPARE(FolderEntries(folder).size(), stored ? 1 : 0);
        if (dropped)
            return;

        // The entry is unfinished and its next dispatch tries it again.
        QCOMPARE(item->BytesDone.load(), 0);
        QCOMPARE(item->TotalSize.load(), 0);
        server->setRoute(QStringLiteral("/src/1.jpg"), picture("picture"));
        StartNextDownload();
        QVERIFY(WaitForWorkers());
        QCOMPARE(ReadFile(path), QByteArray("picture"));
        QCOMPARE(QueueCount(), 0);
    }

    void redirectIsFollowed()
    {
        TTestServer::TRoute moved;
        moved.redirectTo = server->url(QStringLiteral("/elsewhere/other.png"));
        server->setRoute(QStringLiteral("/src/1.jpg"), moved);
        server->setRoute(QStringLiteral("/elsewhere/other.png"), picture("the picture"));

        enqueue(QStringLiteral("/src/1.jpg"));
        StartNextDownload();
        QVERIFY(WaitForWorkers());

        // Named after the queued URL, not the one it led to.
        QCOMPARE(ReadFile(folder + QStringLiteral("1.jpg")), QByteArray("the picture"));
        QCOMPARE(Previewed(), QStringList{folder + QStringLiteral("1.jpg")});
        QCOMPARE(server->requestCount(QStringLiteral("/elsewhere/other.png")), 1);
    }

    void serverFileName_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("savedAs");
        QTest::addColumn<QStringList>("shown");

        QTest::newRow("quoted") << QByteArray("attachment; filename=\"x.jpg\"") << QStringLiteral("x.jpg")
                                << QStringList{QStringLiteral("x.jpg")};
        QTest::newRow("unquoted") << QByteArray("attachment; filename=x.jpg") << QStringLiteral("x.jpg")
                                  << QStringList{QStringLiteral("x.jpg")};
        QTest::newRow("file.dat") << QByteArray("attachment; filename=\"file.dat\"")
                                  << QStringLiteral("567.jpg") << QStringList{QStringLiteral("file.dat")};
        QTest::newRow("directory part") << QByteArray("attachment; filename=\"sub/dir\\x.jpg\"")
                                        << QStringLiteral("x.jpg") << QStringList{QStringLiteral("x.jpg")};
        QTest::newRow("empty name") << QByteArray("attachment; filename=\"\"") << QStringLiteral("567.jpg")
                                    << QStringList{QString()};
        QTest::newRow("no name") << QByteArray("inline") << QStringLiteral("567.jpg") << QStringList();
    }

    void serverFileName()
    {
        QFETCH(QByteArray, header);
        QFETCH(QString, savedAs);
        QFETCH(QStringList, shown);
        TTestServer::TRoute route = picture("picture");
        route.headers.append({"Content-Disposition", header});
        server->setRoute(QStringLiteral("/src/567.jpg"), route);

        enqueue(QStringLiteral("/src/567.jpg"));
        StartNextDownload();
        QVERIFY(WaitForWorkers());

        QCOMPARE(window->shownNames, shown);
        QCOMPARE(FolderEntries(folder), QStringList{savedAs});
        QCOMPARE(ReadFile(folder + savedAs), QByteArray("picture"));
        QCOMPARE(Previewed(), QStringList{folder + savedAs});
    }

    // An empty body is a complete download of 0 bytes; the entry stays 0/0
    // until the next attempt finds the file.
    void emptyBody()
    {
        server->setRoute(QStringLiteral("/src/1.jpg"), picture(QByteArray(), HeldMs));
        const auto item = enqueue(QStringLiteral("/src/1.jpg"));
        // Stopped, the worker's closing dispatch does not try again.
        QVERIFY(startThenStopChecking(QStringLiteral("/src/1.jpg")));
        QVERIFY(WaitForWorkers());

        const QString path = folder + QStringLiteral("1.jpg");
        QCOMPARE(QFileInfo(path).size(), 0);
        QCOMPARE(Previewed(), QStringList{path});
        QCOMPARE(item->BytesDone.load(), 0);
        QCOMPARE(item->TotalSize.load(), 0);
        QCOMPARE(QueueCount(), 1);

        CheckingStopped = false;
        StartNextDownload();
        QVERIFY(WaitForWorkers());
        QCOMPARE(server->totalRequests(), 1);
        QVERIFY(item->finished());
        QCOMPARE(QueueCount(), 0);
        QCOMPARE(Previewed(), QStringList{path});
    }

    // Without a Content-Length the size is unknown until the body ends.
    void chunkedBody()
    {
        const QByteArray body = PictureBytes(200 * 1024, 7);
        TTestServer::TRoute route = stallingPicture(body);
        route.chunked = true;
        server->setRoute(QStringLiteral("/src/1.jpg"), route);

        const auto item = enqueue(QStringLiteral("/src/1.jpg"));
        StartNextDownload();
        QVERIFY(server->waitForStall(10000));
        // The bar shows activity without a maximum while the body comes in.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(window->progress.cbegin(), window->progress.cend(),
                                             [](const QPair<int, int> &p) { return p.first == -1; }),
                                 10000);
        server->releaseStalls();
        QVERIFY(WaitForWorkers());

        QCOMPARE(ReadFile(folder + QStringLiteral("1.jpg")), body);
        QCOMPARE(item->TotalSize.load(), body.size());
        QCOMPARE(item->BytesDone.load(), body.size());
        QCOMPARE(Previewed(), QStringList{folder + QStringLiteral("1.jpg")});
        QCOMPARE(QueueCount(), 0);
    }

    void incompleteBody_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<qint64>("closeAfter");

        QTest::newRow("shorter than its Content-Length") << false << qint64(40000) << qint64(-1);
        QTest::newRow("connection lost") << false << qint64(-1) << qint64(10000);
        QTest::newRow("chunked, connection lost") << true << qint64(-1) << qint64(10000);
    }

    void incompleteBody()
    {
        QFETCH(bool, chunked);
        QFETCH(qint64, announced);
        QFETCH(qint64, closeAfter);
        TTestServer::TRoute route = picture(PictureBytes(30000, 3), HeldMs);
        route.chunked = chunked;
        route.contentLengthOverride = announced;
        route.closeAfter = closeAfter;
        route.pieceSize = 1000;
        server->setRoute(QStringLiteral("/src/1.jpg"), route);

        const auto item = enqueue(QStringLiteral("/src/1.jpg"));
        // Stopped, the closing dispatch does not try again at once.
        QVERIFY(startThenStopChecking(QStringLiteral("/src/1.jpg")));
        QVERIFY(WaitForWorkers());

        QCOMPARE(server->totalRequests(), 1);
        QVERIFY(!item->finished());
        QVERIFY(item->BytesDone.load() > 0);
        QVERIFY(FolderEntries(folder).isEmpty());
        QVERIFY(Previewed().isEmpty());
        QVERIFY(CurrentSpeedText().isEmpty());
        QCOMPARE(QueueCount(), 1);
    }

    void cancelDuringBody()
    {
        server->setRoute(QStringLiteral("/src/1.jpg"), stallingPicture(PictureBytes(2 * 1024 * 1024, 1)));
        const auto item = enqueue(QStringLiteral("/src/1.jpg"));
        StartNextDownload();
        QVERIFY(server->waitForStall(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!CurrentSpeedText().isEmpty(), 10000);
        QVERIFY(item->BytesDone.load() > 0);

        CancelRequested = true;
        QVERIFY(WaitForWorkers());

        QCOMPARE(server->totalRequests(), 1); // the closing dispatch's attempt ends before its request
        QVERIFY(!item->finished());
        QVERIFY(FolderEntries(folder).isEmpty());
        QVERIFY(Previewed().isEmpty());
        QVERIFY(CurrentSpeedText().isEmpty());
        QCOMPARE(QueueCount(), 1);
    }

    void stalledServer()
    {
        TInternetClient::SetTimeouts(5000, 300);
        // The picture's URL leads on to the stalling body only once checking
        // is stopped: a release also ends a stall of the requests before it,
        // while the body's request comes after it and stalls until the stall
        // timeout ends the read.
        TTestServer::TRoute held;
        held.redirectTo = server->url(QStringLiteral("/stalling/1.jpg"));
        held.delayMs = HeldMs;
        server->setRoute(QStringLiteral("/src/1.jpg"), held);
        TTestServer::TRoute route = picture(PictureBytes(64 * 1024, 2));
        route.stallAfter = 4096;
        server->setRoute(QStringLiteral("/stalling/1.jpg"), route);

        const auto item = enqueue(QStringLiteral("/src/1.jpg"));
        QVERIFY(startThenStopChecking(QStringLiteral("/src/1.jpg")));
        QVERIFY(WaitForWorkers());

        QCOMPARE(server->requestCount(QStringLiteral("/stalling/1.jpg")), 1);
        QCOMPARE(item->BytesDone.load(), 4096);
        QCOMPARE(item->TotalSize.load(), 64 * 1024);
        QVERIFY(FolderEntries(folder).isEmpty());
        QVERIFY(Previewed().isEmpty());
        QVERIFY(CurrentSpeedText().isEmpty());
    }

    // One dispatch drops every finished entry at the head and starts the first unfinished one.
    void finishedHeadEntriesAreDropped()
    {
        server->setRoute(QStringLiteral("/src/4.jpg"), picture("fourth", HeldMs));
        std::weak_ptr<Tpictodownload> finished[3];
        for (int i = 0; i < 3; ++i) {
            const auto item = enqueue(QStringLiteral("/src/%1.jpg").arg(i + 1));
            item->TotalSize = 500 + i;
            item->BytesDone = 500 + i;
            finished[i] = item;
        }
        const auto fourth = enqueue(QStringLiteral("/src/4.jpg"));

        StartNextDownload();
        QCOMPARE(QueueCount(), 1);
        QVERIFY(QueueHead() == fourth);
        QCOMPARE(RunningDownloadWorkers(), 1);
        for (const auto &record : finished)
            QVERIFY(record.expired());

        QVERIFY(server->waitForRequest(QStringLiteral("/src/4.jpg"), 10000));
        server->releaseStalls();
        QVERIFY(WaitForWorkers());
        QCOMPARE(ReadFile(folder + QStringLiteral("4.jpg")), QByteArray("fourth"));
        QCOMPARE(server->totalRequests(), 1);
    }

    // A name no file can carry drops the entry; a folder that cannot be
    // written keeps it for the next dispatch.
    void unsavable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("disposition");
        QTest::addColumn<QString>("subfolder");
        QTest::addColumn<bool>("dropped");

        QTest::newRow("URL without a name") << QStringLiteral("/src/") << QByteArray() << QString() << true;
        QTest::newRow("server names it ..")
            << QStringLiteral("/src/1.jpg") << QByteArray("attachment; filename=\"..\"") << QString() << true;
        QTest::newRow("name too long") << QStringLiteral("/src/%1.jpg").arg(QString(300, QLatin1Char('n')))
                                       << QByteArray() << QString() << true;
        QTest::newRow("folder gone") << QStringLiteral("/src/1.jpg") << QByteArray()
                                     << QStringLiteral("gone/") << false;
    }

    void unsavable()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, disposition);
        QFETCH(QString, subfolder);
        QFETCH(bool, dropped);
        TTestServer::TRoute route = picture("picture");
        if (!disposition.isEmpty())
            route.headers.append({"Content-Disposition", disposition});
        server->setRoute(path, route);

        const auto item = Enqueue(server->url(path), folder + subfolder);
        StartNextDownload();
        QVERIFY(WaitForWorkers());

        QCOMPARE(server->totalRequests(), 1);
        QCOMPARE(QueueCount(), dropped ? 0 : 1);
        QCOMPARE(item->finished(), dropped);
        QVERIFY(FolderEntries(folder).isEmpty());
        QVERIFY(Previewed().isEmpty());
    }

    // Shutdown releases the lists while a body is read: the worker stops at
    // its next cancel test and leaves the released lists alone.
    void shutdownDuringBody()
    {
        server->setRoute(QStringLiteral("/src/1.jpg"), stallingPicture(PictureBytes(2 * 1024 * 1024, 4)));
        const auto item = enqueue(QStringLiteral("/src/1.jpg"));
        StartNextDownload();
        QVERIFY(server->waitForStall(10000));
        QTRY_VERIFY_WITH_TIMEOUT(item->BytesDone.load() > 0, 10000);

        CancelRequested = true;
        ReleaseSharedLists(); // as the window's shutdown does
        QVERIFY(WaitForWorkers());
        QVERIFY(FolderEntries(folder).isEmpty());
        QVERIFY(!item->finished());
    }

    // The wait at the program's end gives up on a worker that does not end,
    // and returns once the last one has.
    void waitForWorkersIsBounded()
    {
        server->setRoute(QStringLiteral("/src/1.jpg"), picture("picture", HeldMs));
        enqueue(QStringLiteral("/src/1.jpg"));
        StartNextDownload();
        QVERIFY(server->waitForRequest(QStringLiteral("/src/1.jpg"), 10000));

        QVERIFY(!WaitForDownloadWorkers(50));
        QCOMPARE(RunningDownloadWorkers(), 1);
        CancelRequested = true;
        QVERIFY(WaitForDownloadWorkers(10000));
        QVERIFY(FolderEntries(folder).isEmpty());
    }

    // The window gets at most one pending progress update, whatever the number
    // of pieces: here the window's thread handles no event during the whole
    // download, and afterwards finds one update with the latest values.
    void progressIsCoalesced()
    {
        const QByteArray body = PictureBytes(4 * 1024 * 1024 + 1500, 5);
        server->setRoute(QStringLiteral("/src/1.jpg"), picture(body));
        enqueue(QStringLiteral("/src/1.jpg"));
        StartNextDownload();

        QElapsedTimer clock;
        clock.start();
        while (RunningDownloadWorkers() > 0 && clock.elapsed() < 30000)
            std::this_thread::sleep_for(std::chrono::milliseconds(2)); // no event handled here
        QCOMPARE(RunningDownloadWorkers(), 0);
        QVERIFY(window->progress.isEmpty());

        QCoreApplication::processEvents();
        // Maximum of this download; position 0 from the dispatch that dropped it.
        QCOMPARE(window->progress, (QList<QPair<int, int>>{{4096 + 1, 0}}));
        QCOMPARE(ReadFile(folder + QStringLiteral("1.jpg")), body);
    }
};

QTEST_GUILESS_MAIN(TestDownloadQueue)
#include "tst_downloadqueue.moc"
