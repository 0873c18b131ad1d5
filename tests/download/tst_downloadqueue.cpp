// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QPair>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "DownloadFixture.h"
#include "RawServer.h"
#include "TestServer.h"
#include "core/SharedState.h"
#include "dlcopy.h"
#include "download/Dispatcher.h"
#include "util/WorkerThreads.h"
#include "download/DownloadPicture.h"
#include "download/DownloadStatus.h"
#include "download/PartFile.h"
#include "net/InternetClient.h"
#include "util/HostOfUrl.h"
#include "util/RaceSeams.h"

using namespace dltest;

Q_DECLARE_METATYPE(TTestServer::TRoute)

namespace {

// Lowers the largest file this process may write, so that writing beyond it
// fails as on a full disk (EFBIG instead of the signal that would end the
// process); the old limit comes back with the object.
class TFileSizeLimit final
{
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    Q_DISABLE_COPY_MOVE(TFileSizeLimit)

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// Starts the program args[0] (looked up on PATH) with its arguments, its
// standard output into output when one is given. posix_spawn, not fork: this
// process has threads (the server's), and ThreadSanitizer refuses a child
// forked from it.
pid_t Spawn(QList<QByteArray> args, const QString &output = QString())
{
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const QByteArray outputPath = QFile::encodeName(output);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.isEmpty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// dlcopy's arguments: the first URL, the folder, the other URLs.
QList<QByteArray> CopyArguments(const QStringList &urls, const QString &folder)
{
    QList<QByteArray> args{DLCOPY_PATH, urls.first().toUtf8(), QFile::encodeName(folder)};
    for (qsizetype i = 1; i < urls.size(); ++i)
        args.append(urls[i].toUtf8());
    return args;
}

// Starts dlcopy for url into folder.
pid_t StartCopy(const QString &url, const QString &folder)
{
    return Spawn(CopyArguments({url}, folder));
}

// The copy's exit status once it has ended, or -1 after timeoutMs.
int WaitForCopy(pid_t pid, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        QTest::qWait(10);
    }
    return -1;
}

// True when strace is installed and may trace a child here (a container may
// forbid ptrace).
bool StraceWorks()
{
    const pid_t pid = Spawn({"strace", "-o", "/dev/null", "true"});
    return pid > 0 && WaitForCopy(pid, 10000) == 0;
}

// The calls that flush a file or give it a name, as strace calls them ('?':
// a call some processors do without).
const QByteArray FlushAndNameCalls = "fsync,fdatasync,syncfs,?rename,?renameat,renameat2,?link,linkat";

// Starts dlcopy for urls under strace, which writes those calls of the copy
// (all its threads) into trace, each descriptor with the path it is open on
// (-y); inject, when given, makes strace fail a call as the kernel would
// ("fdatasync:error=EIO"). The copy's standard output (its trouble notes)
// goes to output. LeakSanitizer cannot work under ptrace: in the sanitizer
// build the traced copy leaves the leak check to the untraced ones.
pid_t StartTracedCopy(const QStringList &urls, const QString &folder, const QString &trace,
                      const QByteArray &inject, const QString &output)
{
    QList<QByteArray> args{
        "strace", "-f", "-y", "-o", QFile::encodeName(trace), "-e", "trace=" + FlushAndNameCalls};
    if (!inject.isEmpty())
        args << "-e"
             << "inject=" + inject;
    const QByteArray leakOptions = qgetenv("LSAN_OPTIONS");
    args << "-E"
         << "LSAN_OPTIONS=" + leakOptions + (leakOptions.isEmpty() ? "" : ":") + "detect_leaks=0";
    return Spawn(args + CopyArguments(urls, folder), output);
}

// What comes in while the worker replaces an empty file under a picture's
// name: act runs the first time the worker passes the race seam, on the
// worker.
std::optional<std::function<void()>> Meanwhile;

void RunMeanwhile()
{
    if (!Meanwhile)
        return;
    const std::function<void()> act = std::move(*Meanwhile);
    Meanwhile.reset();
    act();
}

enum TMeanwhileKind {
    OtherCopy,    // another copy finishes a picture of the same name
    OtherProgram, // another program renames a file onto the name
    Removed,      // the empty file is removed
};

} // namespace

// Stands in for the main window: records what the workers send it.
class TFakeWindow final : public QObject, public TWindowPort
{
public:
    QObject *context() override { return this; }
    void DownloadStatusChanged() override { ++statusWakes; }
    void ThreadChanged(const TchanThread *) override {}
    void ShowServerFileName(const QString &name) override { shownNames.append(name); }

    int statusWakes = 0;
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
        Dispatcher().Wake();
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
        ResetState(window.get());
    }

    void cleanup()
    {
        // Whatever a test left running ends before the next one starts.
        CancelRequested = true;
        server->releaseStalls();
        QVERIFY(WaitForWorkers());
        ForgetWindow(window.get());
        window.reset();
        server.reset();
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
                Dispatcher().Wake();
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
        Dispatcher().Wake();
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
        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());

        QCOMPARE(server->totalRequests(), 0);
        QCOMPARE(item->BytesDone.load(), 1);
        QCOMPARE(item->TotalSize.load(), 1);
        QCOMPARE(QueueCount(), 0); // dropped by the worker's own dispatch
        QVERIFY(Previewed().isEmpty());
        QCOMPARE(ReadFile(folder + QStringLiteral("1.jpg")), QByteArray("from an earlier run"));
    }

    // Every end an attempt can have, against the local server: what the
    // entry becomes, what is on disk and in the preview list, and that a kept
    // entry is not asked for again at once.
    void outcomes_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<TTestServer::TRoute>("route");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<QByteArray>("stored"); // null: no file
        QTest::addColumn<QString>("words");     // the trouble note's words; empty: none

        const QByteArray body = PictureBytes(5000, 1);
        QTest::newRow("200") << QString() << picture(body) << 1 << true << body << QString();
        TTestServer::TRoute noContent = picture(QByteArray());
        noContent.status = 204;
        QTest::newRow("204") << QString() << noContent << 1 << true << QByteArray("") << QString();
        for (int status : {206, 403, 404, 408, 410, 429, 500, 503}) {
            TTestServer::TRoute answer = picture("a page, not a picture");
            answer.status = status;
            const bool refused = status == 403 || status == 404 || status == 410;
            QTest::addRow("%d", status) << QString() << answer << 1 << refused << QByteArray()
                                        << QStringLiteral("HTTP %1").arg(status);
        }
        TTestServer::TRoute loop;
        loop.status = 301;
        loop.headers = {{"Location", "/src/1.jpg"}};
        QTest::newRow("301 loop") << QString() << loop << 11 << false << QByteArray()
                                  << QStringLiteral("too many redirects");
        TTestServer::TRoute cut = picture(body);
        cut.contentLengthOverride = 8000;
        QTest::newRow("cut body") << QString() << cut << 1 << false << QByteArray()
                                  << QStringLiteral("the answer ended early");
        // libcurl stops at the announced length: the excess never reaches the
        // worker, and the announced bytes are the picture.
        QTest::newRow("long body") << QStringLiteral("long body") << TTestServer::TRoute() << 0 << true
                                   << QByteArray("abc") << QString();
        QTest::newRow("refused connection") << QStringLiteral("refused") << TTestServer::TRoute() << 0 << false
                                            << QByteArray() << QStringLiteral("connection refused");
        TTestServer::TRoute stalling = picture(body);
        stalling.stallAfter = 2000;
        QTest::newRow("stall") << QStringLiteral("stall") << stalling << 1 << false << QByteArray()
                               << QStringLiteral("the server stopped sending");
        QTest::newRow("bad URL") << QStringLiteral("bad URL") << picture(body) << 0 << true << QByteArray()
                                 << QStringLiteral("a blank or control character in the address");
        QTest::newRow("folder gone") << QStringLiteral("folder gone") << picture(body) << 0 << false
                                     << QByteArray()
                                     << QStringLiteral("cannot write into the folder: no such file or directory");
        // The file size limit makes the file system refuse the rest of the
        // body, as a full disk does.
        QTest::newRow("disk full") << QStringLiteral("disk full") << picture(PictureBytes(200 * 1024, 2)) << 1
                                   << false << QByteArray() << QStringLiteral("the disk is full");
    }

    void outcomes()
    {
        QFETCH(QString, setup);
        QFETCH(TTestServer::TRoute, route);
        QFETCH(int, requests);
        QFETCH(bool, finished);
        QFETCH(QByteArray, stored);
        QFETCH(QString, words);

        const QString path = QStringLiteral("/src/1.jpg");
        server->setRoute(path, route);
        QString url = server->url(path);
        QString itemFolder = folder;
        std::unique_ptr<TRawServer> raw;
        std::unique_ptr<TTestServer> gone;
        std::optional<TFileSizeLimit> limit;
        if (setup == QLatin1String("long body")) {
            raw = std::make_unique<TRawServer>();
            raw->setAnswer(path, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabcdefgh");
            url = raw->url(path);
        } else if (setup == QLatin1String("refused")) {
            gone = std::make_unique<TTestServer>();
            url = gone->url(path);
            gone.reset();
        } else if (setup == QLatin1String("stall")) {
            TestClient.Limits.connectTimeoutMs = 5000;
            TestClient.Limits.stallTimeoutMs = 300;
        } else if (setup == QLatin1String("bad URL")) {
            url = server->url(QStringLiteral("/src/a b/1.jpg"));
        } else if (setup == QLatin1String("folder gone")) {
            itemFolder = folder + QStringLiteral("gone/");
        } else if (setup == QLatin1String("disk full")) {
            limit.emplace(64 * 1024);
        }

        const auto trouble = std::make_shared<TPictureTrouble>();
        const auto item = Enqueue(url, itemFolder, trouble);
        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());
        limit.reset();
        const QString note = trouble->Text();
        if (words.isEmpty())
            QCOMPARE(note, QString());
        else
            QVERIFY2(note.contains(QStringLiteral("picture 1.jpg: ") + words +
                                   (finished                              ? QStringLiteral(", given up")
                                    : words == QStringLiteral("HTTP 429") ? QStringLiteral(", host ")
                                                                          : QStringLiteral(", next try at "))),
                     qPrintable(note));

        QCOMPARE(server->requestCount(path), requests);
        QCOMPARE(item->finished(), finished);
        QCOMPARE(RetryStateOf(*item).waiting, !finished);
        QCOMPARE(QueueCount(), finished ? 0 : 1);
        const QString saved = folder + QStringLiteral("1.jpg");
        if (stored.isNull()) {
            QVERIFY(FolderEntries(folder).isEmpty()); // no picture, no temporary file
            QVERIFY(Previewed().isEmpty());
        } else {
            QCOMPARE(FolderEntries(folder), QStringList{QStringLiteral("1.jpg")});
            QCOMPARE(ReadFile(saved), stored);
            QCOMPARE(Previewed(), QStringList{saved});
        }

        // Nothing is asked for again at once.
        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());
        QCOMPARE(server->requestCount(path), requests);
    }

    void redirectIsFollowed()
    {
        TTestServer::TRoute moved;
        moved.redirectTo = server->url(QStringLiteral("/elsewhere/other.png"));
        server->setRoute(QStringLiteral("/src/1.jpg"), moved);
        server->setRoute(QStringLiteral("/elsewhere/other.png"), picture("the picture"));

        enqueue(QStringLiteral("/src/1.jpg"));
        Dispatcher().Wake();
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
        QTest::newRow("..") << QByteArray("attachment; filename=\"..\"") << QStringLiteral("567.jpg")
                            << QStringList{QStringLiteral("..")};
        QTest::newRow("tab") << QByteArray("attachment; filename=\"a\tb.jpg\"") << QStringLiteral("567.jpg")
                             << QStringList{QStringLiteral("a\tb.jpg")};
        QTest::newRow("ESC") << QByteArray("attachment; filename=\"a\x1b[31m.jpg\"") << QStringLiteral("567.jpg")
                             << QStringList{QStringLiteral("a\x1b[31m.jpg")};
        QTest::newRow("0x01") << QByteArray("attachment; filename=\"\x01.jpg\"") << QStringLiteral("567.jpg")
                              << QStringList{QStringLiteral("\x01.jpg")};
        QTest::newRow("0x7F") << QByteArray("attachment; filename=\"a\x7f.jpg\"") << QStringLiteral("567.jpg")
                              << QStringList{QStringLiteral("a\x7f.jpg")};
        QTest::newRow("leading dot") << QByteArray("attachment; filename=\".bashrc\"")
                                     << QStringLiteral("567.jpg") << QStringList{QStringLiteral(".bashrc")};
        QTest::newRow("temporary pattern") << QByteArray("attachment; filename=\".567.jpg.AbCd1234.part\"")
                                           << QStringLiteral("567.jpg")
                                           << QStringList{QStringLiteral(".567.jpg.AbCd1234.part")};
        QTest::newRow("too long for the file system")
            << QByteArray("attachment; filename=\"") + QByteArray(300, 'x') + QByteArray(".jpg\"")
            << QStringLiteral("567.jpg") << QStringList{QString(300, QLatin1Char('x')) + QStringLiteral(".jpg")};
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
        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());

        QCOMPARE(window->shownNames, shown);
        QCOMPARE(FolderEntries(folder), QStringList{savedAs});
        QCOMPARE(ReadFile(folder + savedAs), QByteArray("picture"));
        QCOMPARE(Previewed(), QStringList{folder + savedAs});
    }

    // An empty body is a complete download of 0 bytes: one request, one
    // file, one preview entry, and the entry is finished at once, also when
    // the server names the file.
    void emptyBody_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<QByteArray>("disposition");
        QTest::addColumn<QString>("savedAs");
        QTest::newRow("Content-Length 0") << false << QByteArray() << QStringLiteral("1.jpg");
        QTest::newRow("Content-Length 0, server's name")
            << false << QByteArray("attachment; filename=\"x.jpg\"") << QStringLiteral("x.jpg");
        QTest::newRow("chunked, server's name")
            << true << QByteArray("attachment; filename=\"x.jpg\"") << QStringLiteral("x.jpg");
    }

    void emptyBody()
    {
        QFETCH(bool, chunked);
        QFETCH(QByteArray, disposition);
        QFETCH(QString, savedAs);
        TTestServer::TRoute route = picture(QByteArray());
        route.chunked = chunked;
        if (!disposition.isEmpty())
            route.headers.append({"Content-Disposition", disposition});
        server->setRoute(QStringLiteral("/src/1.jpg"), route);

        const auto item = enqueue(QStringLiteral("/src/1.jpg"));
        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());
        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());

        const QString path = folder + savedAs;
        QCOMPARE(server->totalRequests(), 1);
        QVERIFY(item->finished());
        QCOMPARE(QueueCount(), 0);
        QCOMPARE(FolderEntries(folder), QStringList{savedAs});
        QCOMPARE(QFileInfo(path).size(), 0);
        QCOMPARE(Previewed(), QStringList{path});
        QCOMPARE(window->shownNames.size(), disposition.isEmpty() ? 0 : 1);
    }

    // Without a Content-Length the size is unknown until the body ends.
    void chunkedBody()
    {
        const QByteArray body = PictureBytes(200 * 1024, 7);
        TTestServer::TRoute route = stallingPicture(body);
        route.chunked = true;
        server->setRoute(QStringLiteral("/src/1.jpg"), route);

        const auto item = enqueue(QStringLiteral("/src/1.jpg"));
        Dispatcher().Wake();
        QVERIFY(server->waitForStall(10000));
        // The bar shows activity without a maximum while the body comes in.
        QTRY_VERIFY_WITH_TIMEOUT(DownloadStatus().Read().maximum == -1, 10000);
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
        QVERIFY(startThenStopChecking(QStringLiteral("/src/1.jpg")));
        QVERIFY(WaitForWorkers());

        QCOMPARE(server->totalRequests(), 1);
        QVERIFY(!item->finished());
        QVERIFY(item->BytesDone.load() > 0);
        QVERIFY(RetryStateOf(*item).waiting);
        QVERIFY(FolderEntries(folder).isEmpty());
        QVERIFY(Previewed().isEmpty());
        QVERIFY(CurrentSpeedText().isEmpty());
        QCOMPARE(QueueCount(), 1);

        // Not tried again at once: it waits for its back-off.
        CheckingStopped = false;
        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());
        QCOMPARE(server->totalRequests(), 1);
    }

    void cancelDuringBody()
    {
        server->setRoute(QStringLiteral("/src/1.jpg"), stallingPicture(PictureBytes(2 * 1024 * 1024, 1)));
        const auto item = enqueue(QStringLiteral("/src/1.jpg"));
        Dispatcher().Wake();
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
        TestClient.Limits.connectTimeoutMs = 5000;
        TestClient.Limits.stallTimeoutMs = 300;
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

        Dispatcher().Wake();
        QVERIFY(server->waitForRequest(QStringLiteral("/src/4.jpg"), 10000));
        QCOMPARE(QueueCount(), 1);
        QVERIFY(QueueHead() == fourth);
        QVERIFY(Dispatcher().IsWorking());
        for (const auto &record : finished)
            QVERIFY(record.expired());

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
        QTest::newRow("URL without a name, server's name not plain")
            << QStringLiteral("/src/") << QByteArray("attachment; filename=\"..\"") << QString() << true;
        QTest::newRow("name too long") << QStringLiteral("/src/%1.jpg").arg(QString(300, QLatin1Char('n')))
                                       << QByteArray() << QString() << true;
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
        Dispatcher().Wake();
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
        Dispatcher().Wake();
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
        Dispatcher().Wake();
        QVERIFY(server->waitForRequest(QStringLiteral("/src/1.jpg"), 10000));

        QVERIFY(!WaitForWorkerThreads(50));
        QVERIFY(Dispatcher().IsWorking());
        CancelRequested = true;
        QVERIFY(WaitForWorkerThreads(10000));
        QVERIFY(FolderEntries(folder).isEmpty());
    }

    // The window is woken once for the download's status, whatever the number
    // of pieces: here the window's thread handles no event during the whole
    // download (and so never watches), and afterwards finds one wake, and the
    // status with the latest values.
    void progressIsCoalesced()
    {
        const QByteArray body = PictureBytes(4 * 1024 * 1024 + 1500, 5);
        server->setRoute(QStringLiteral("/src/1.jpg"), picture(body));
        enqueue(QStringLiteral("/src/1.jpg"));
        Dispatcher().Wake();

        QElapsedTimer clock;
        clock.start();
        while (Dispatcher().IsWorking() && clock.elapsed() < 30000)
            std::this_thread::sleep_for(std::chrono::milliseconds(2)); // no event handled here
        QVERIFY(!Dispatcher().IsWorking());
        QCOMPARE(window->statusWakes, 0);

        QCoreApplication::processEvents();
        QCOMPARE(window->statusWakes, 1);
        // Maximum of this download; position 0 from the dispatch that dropped it.
        const TDownloadStatus::TSnapshot status = DownloadStatus().Read();
        QCOMPARE(status.maximum, 4096 + 1);
        QCOMPARE(status.position, 0);
        QCOMPARE(status.elapsedMs, 0u); // no speed once the download ended
        QCOMPARE(ReadFile(folder + QStringLiteral("1.jpg")), body);
    }

    // A picture the server fails does not hold the two behind it; it is asked
    // for again after its back-off, which grows: the first retry within 10 s,
    // at most 12 requests in 10 minutes.
    void failingPictureDoesNotHoldOthers()
    {
        TMovedTime time;
        TTestServer::TRoute failing = picture("oops");
        failing.status = 500;
        server->setRoute(QStringLiteral("/src/1.jpg"), failing);
        server->setRoute(QStringLiteral("/src/2.jpg"), picture("second"));
        server->setRoute(QStringLiteral("/src/3.jpg"), picture("third"));
        const auto first = enqueue(QStringLiteral("/src/1.jpg"));
        enqueue(QStringLiteral("/src/2.jpg"));
        enqueue(QStringLiteral("/src/3.jpg"));

        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());
        QCOMPARE(Previewed(), (QStringList{folder + QStringLiteral("2.jpg"), folder + QStringLiteral("3.jpg")}));
        QCOMPARE(server->requestCount(QStringLiteral("/src/1.jpg")), 1);
        QCOMPARE(QueueCount(), 1);
        QVERIFY(!first->finished());

        // One status tick every 500 ms of moved time, for 10 minutes.
        QList<quint32> askedAt{0};
        while (time.elapsed() < 10 * 60 * 1000) {
            time.advance(500);
            QVERIFY(StatusTick());
            if (server->requestCount(QStringLiteral("/src/1.jpg")) > askedAt.size())
                askedAt.append(time.elapsed());
        }
        QCOMPARE(server->requestCount(QStringLiteral("/src/1.jpg")), askedAt.size());
        QVERIFY2(askedAt.size() >= 2 && askedAt[1] <= 10000, "the first retry comes within 10 s");
        QVERIFY2(askedAt.size() <= 12, "at most 12 requests in 10 minutes");
        for (qsizetype i = 2; i < askedAt.size(); ++i)
            QVERIFY2(askedAt[i] - askedAt[i - 1] >= askedAt[i - 1] - askedAt[i - 2], "the back-off grows");
        QCOMPARE(askedAt, (QList<quint32>{0, 5000, 15000, 35000, 75000, 155000, 315000}));
        QCOMPARE(server->totalRequests(), askedAt.size() + 2);
        QCOMPARE(QueueCount(), 1);
    }

    // Two pictures whose servers never answer stand before five healthy
    // ones, and their attempts hold the worker for a minute and for 20 s (the
    // tick moves while the client waits out its stall timeout). The healthy
    // pictures all come before either bad one is asked again: a retried entry
    // waits behind those never tried, and at least as long as it held the
    // worker. Then the one due longest goes first.
    void slowFailuresDoNotStarveOthers()
    {
        TMovedTime time;
        TestClient.Limits.connectTimeoutMs = 5000;
        TestClient.Limits.stallTimeoutMs = 300;
        const QString bad1 = QStringLiteral("/src/bad1.jpg");
        const QString bad2 = QStringLiteral("/src/bad2.jpg");
        for (const QString &path : {bad1, bad2}) {
            server->setRoute(path, picture("never", HeldMs));
            enqueue(path);
        }
        QStringList healthy;
        for (int i = 1; i <= 5; ++i) {
            const QString path = QStringLiteral("/src/%1.jpg").arg(i);
            server->setRoute(path, picture(PictureBytes(2000 + i, i)));
            enqueue(path);
            healthy.append(folder + QStringLiteral("%1.jpg").arg(i));
        }

        Dispatcher().Wake();
        QVERIFY(server->waitForRequest(bad1, 10000));
        time.advance(60 * 1000); // bad1 is due again at 120 s
        QVERIFY(server->waitForRequest(bad2, 10000));
        time.advance(20 * 1000); // bad2 at 100 s
        QTRY_COMPARE_WITH_TIMEOUT(Previewed(), healthy, 30000);
        QVERIFY(WaitForWorkers());
        QCOMPARE(server->requestCount(bad1), 1);
        QCOMPARE(server->requestCount(bad2), 1);

        time.advance(45 * 1000);
        Dispatcher().Wake();
        QVERIFY(server->waitForRequest(bad2, 10000, 2));
        QCOMPARE(server->requestCount(bad1), 1);
        QVERIFY(server->waitForRequest(bad1, 10000, 2));
        QVERIFY(WaitForWorkers());
        QCOMPARE(server->totalRequests(), 2 * 2 + 5);
    }

    // A server's Retry-After is honoured when longer than the back-off, in
    // seconds or as a date, up to an hour.
    void retryAfterIsHonoured_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<int>("waitSeconds");
        QTest::newRow("503, seconds") << 503 << QByteArray("120") << 120;
        QTest::newRow("429, seconds") << 429 << QByteArray("120") << 120;
        QTest::newRow("503, HTTP date") << 503 << QByteArray("date") << 120; // a date 120 s ahead
        QTest::newRow("503, a day: an hour") << 503 << QByteArray("86400") << 3600;
        QTest::newRow("503, shorter than the back-off") << 503 << QByteArray("1") << 5;
    }

    void retryAfterIsHonoured()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, retryAfter);
        QFETCH(int, waitSeconds);
        TMovedTime time;
        const bool date = retryAfter == "date";
        if (date)
            retryAfter = QLocale::c()
                             .toString(QDateTime::currentDateTimeUtc().addSecs(waitSeconds),
                                       QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
                             .toLatin1();
        TTestServer::TRoute busy = picture("busy");
        busy.status = status;
        busy.headers = {{"Retry-After", retryAfter}};
        server->setRoute(QStringLiteral("/src/1.jpg"), busy);
        enqueue(QStringLiteral("/src/1.jpg"));
        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());

        // A date is read against the wall clock in whole seconds: it may come
        // up to two seconds short, or one long (curl's wall clock, time(),
        // may still show the second before the one the date was made in).
        time.advance(quint32(waitSeconds - 3) * 1000);
        QVERIFY(StatusTick());
        QCOMPARE(server->totalRequests(), 1);
        server->setRoute(QStringLiteral("/src/1.jpg"), picture("picture"));
        time.advance(date ? 4000 : 3000);
        QVERIFY(StatusTick());
        QCOMPARE(server->totalRequests(), 2);
        QCOMPARE(Previewed(), QStringList{folder + QStringLiteral("1.jpg")});
        QCOMPARE(QueueCount(), 0);
    }

    // 429 means "later": the picture arrives once the server gives it.
    void tooManyRequestsHeals()
    {
        TMovedTime time;
        TTestServer::TRoute busy = picture("slow down");
        busy.status = 429;
        server->setRoute(QStringLiteral("/src/1.jpg"), busy);
        const auto item = enqueue(QStringLiteral("/src/1.jpg"));
        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());
        QVERIFY(!item->finished());
        time.advance(5000);
        QVERIFY(StatusTick());
        QCOMPARE(server->totalRequests(), 2);

        server->setRoute(QStringLiteral("/src/1.jpg"), picture("the picture"));
        time.advance(10000);
        QVERIFY(StatusTick());
        QCOMPARE(server->totalRequests(), 3);
        QVERIFY(item->finished());
        QCOMPARE(ReadFile(folder + QStringLiteral("1.jpg")), QByteArray("the picture"));
        QCOMPARE(Previewed(), QStringList{folder + QStringLiteral("1.jpg")});
        QCOMPARE(QueueCount(), 0);
    }

    // A body cut short waits for its back-off and is then fetched whole.
    void cutBodyIsRetriedAfterBackOff()
    {
        TMovedTime time;
        const QByteArray body = PictureBytes(30000, 8);
        TTestServer::TRoute cut = picture(body);
        cut.contentLengthOverride = 40000;
        server->setRoute(QStringLiteral("/src/1.jpg"), cut);
        const auto item = enqueue(QStringLiteral("/src/1.jpg"));
        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());
        QCOMPARE(item->BytesDone.load(), 30000);
        QCOMPARE(item->TotalSize.load(), 40000);

        server->setRoute(QStringLiteral("/src/1.jpg"), picture(body));
        for (int tick = 0; tick < 9; ++tick) {
            time.advance(500);
            QVERIFY(StatusTick());
        }
        QCOMPARE(server->totalRequests(), 1);
        time.advance(500);
        QVERIFY(StatusTick());
        QCOMPARE(server->totalRequests(), 2);
        QCOMPARE(ReadFile(folder + QStringLiteral("1.jpg")), body);
        QVERIFY(item->finished());
        QCOMPARE(FolderEntries(folder), QStringList{QStringLiteral("1.jpg")});
    }

    // A removed folder never yields a finished entry without its file: the
    // entry waits, and once the folder is back the picture arrives.
    void removedFolderNeverFinishes_data()
    {
        QTest::addColumn<bool>("duringBody");
        QTest::newRow("before the request") << false;
        QTest::newRow("while the body comes") << true;
    }

    void removedFolderNeverFinishes()
    {
        QFETCH(bool, duringBody);
        TMovedTime time;
        const QByteArray body = PictureBytes(100 * 1024, 9);
        server->setRoute(QStringLiteral("/src/1.jpg"), duringBody ? stallingPicture(body) : picture(body));
        const QString sub = folder + QStringLiteral("sub/");
        QVERIFY(QDir().mkpath(sub));
        const auto item = Enqueue(server->url(QStringLiteral("/src/1.jpg")), sub);
        if (duringBody) {
            Dispatcher().Wake();
            QVERIFY(server->waitForStall(10000));
            QTRY_VERIFY(item->BytesDone.load() > 0);
            QVERIFY(QDir(sub).removeRecursively());
            server->releaseStalls();
        } else {
            QVERIFY(QDir(sub).removeRecursively());
            Dispatcher().Wake();
        }
        QVERIFY(WaitForWorkers());

        QCOMPARE(server->totalRequests(), duringBody ? 1 : 0);
        QVERIFY(!item->finished());
        QVERIFY(RetryStateOf(*item).waiting);
        QVERIFY(!QFileInfo::exists(sub));
        QVERIFY(Previewed().isEmpty());
        QCOMPARE(QueueCount(), 1);

        QVERIFY(QDir().mkpath(sub));
        server->setRoute(QStringLiteral("/src/1.jpg"), picture(body));
        time.advance(5000);
        QVERIFY(StatusTick());
        QVERIFY(item->finished());
        QCOMPARE(ReadFile(sub + QStringLiteral("1.jpg")), body);
        QCOMPARE(Previewed(), QStringList{sub + QStringLiteral("1.jpg")});
    }

    // Counts left by an earlier attempt never make an entry finished: each
    // attempt starts from zero.
    void attemptStartsFromZero()
    {
        TTestServer::TRoute cut = picture(QByteArray());
        cut.contentLengthOverride = 5;
        cut.closeAfter = 0;
        server->setRoute(QStringLiteral("/src/1.jpg"), cut);
        const auto item = enqueue(QStringLiteral("/src/1.jpg"));
        item->BytesDone = 5; // as an earlier attempt left it

        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());
        QCOMPARE(server->totalRequests(), 1);
        QVERIFY(!item->finished());
        QCOMPARE(item->BytesDone.load(), 0);
        QCOMPARE(item->TotalSize.load(), 5);
        QVERIFY(RetryStateOf(*item).waiting);
        QVERIFY(FolderEntries(folder).isEmpty());
    }

    // A picture that appears under the name while ours downloads (another
    // copy of the program, the user): with the same bytes it is this picture,
    // and ours is discarded; with other bytes both are kept, ours beside it.
    void pictureAppearedMeanwhile_data()
    {
        QTest::addColumn<bool>("sameBytes");
        QTest::newRow("the same bytes") << true;
        QTest::newRow("other bytes") << false;
    }

    void pictureAppearedMeanwhile()
    {
        QFETCH(bool, sameBytes);
        const QByteArray body = PictureBytes(200 * 1024, 3);
        server->setRoute(QStringLiteral("/src/1.jpg"), stallingPicture(body));
        const auto item = enqueue(QStringLiteral("/src/1.jpg"));
        Dispatcher().Wake();
        QVERIFY(server->waitForStall(10000));
        const QByteArray theirs = sameBytes ? body : QByteArray("theirs");
        QFile file(folder + QStringLiteral("1.jpg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(theirs);
        file.close();
        server->releaseStalls();
        QVERIFY(WaitForWorkers());

        QVERIFY(item->finished());
        QCOMPARE(QueueCount(), 0);
        QCOMPARE(ReadFile(folder + QStringLiteral("1.jpg")), theirs);
        if (sameBytes) {
            QCOMPARE(FolderEntries(folder), QStringList{QStringLiteral("1.jpg")});
            QVERIFY(Previewed().isEmpty());
        } else {
            QCOMPARE(FolderEntries(folder), (QStringList{QStringLiteral("1 (2).jpg"), QStringLiteral("1.jpg")}));
            QCOMPARE(ReadFile(folder + QStringLiteral("1 (2).jpg")), body);
            QCOMPARE(Previewed(), QStringList{folder + QStringLiteral("1 (2).jpg")});
        }
    }

    // Hosts that send the uploader's name give many pictures one name: none
    // is dropped. The first takes the name, the others their URL's; a picture
    // already there under the name with the same bytes is not stored twice.
    void sameServerNameForManyPictures()
    {
        TTestServer::TRoute named;
        named.headers = {{"Content-Disposition", "attachment; filename=\"image.jpg\""}};
        for (int i = 1; i <= 4; ++i) {
            named.body = PictureBytes(3000, i == 4 ? 1 : i); // the fourth is the first again
            server->setRoute(QStringLiteral("/src/%1.jpg").arg(i), named);
            enqueue(QStringLiteral("/src/%1.jpg").arg(i));
        }
        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());

        QCOMPARE(server->totalRequests(), 4);
        QCOMPARE(QueueCount(), 0);
        QCOMPARE(FolderEntries(folder),
                 (QStringList{QStringLiteral("2.jpg"), QStringLiteral("3.jpg"), QStringLiteral("image.jpg")}));
        QCOMPARE(ReadFile(folder + QStringLiteral("image.jpg")), PictureBytes(3000, 1));
        QCOMPARE(ReadFile(folder + QStringLiteral("2.jpg")), PictureBytes(3000, 2));
        QCOMPARE(ReadFile(folder + QStringLiteral("3.jpg")), PictureBytes(3000, 3));
        QCOMPARE(Previewed(), (QStringList{folder + QStringLiteral("image.jpg"), folder + QStringLiteral("2.jpg"),
                                           folder + QStringLiteral("3.jpg")}));
    }

    // Pictures in a row from one server come over one kept-alive connection.
    void picturesShareAConnection()
    {
        TTestServer keepAlive(100);
        for (int i = 1; i <= 3; ++i) {
            keepAlive.setRoute(QStringLiteral("/src/%1.jpg").arg(i), picture(PictureBytes(50 * 1024, i)));
            Enqueue(keepAlive.url(QStringLiteral("/src/%1.jpg").arg(i)), folder);
        }
        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());
        QCOMPARE(keepAlive.totalRequests(), 3);
        QCOMPARE(keepAlive.connectionCount(), 1);
        QCOMPARE(FolderEntries(folder).size(), 3);
    }

    // A picture is never empty: an empty file under the URL's name (a power
    // cut) stands for nothing, and the picture takes its place.
    void emptyFileIsNoPicture()
    {
        QFile empty(folder + QStringLiteral("1.jpg"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        const QByteArray body = PictureBytes(4000, 5);
        server->setRoute(QStringLiteral("/src/1.jpg"), picture(body));
        const auto item = enqueue(QStringLiteral("/src/1.jpg"));
        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());

        QCOMPARE(server->totalRequests(), 1);
        QVERIFY(item->finished());
        QCOMPARE(FolderEntries(folder), QStringList{QStringLiteral("1.jpg")});
        QCOMPARE(ReadFile(folder + QStringLiteral("1.jpg")), body);
        QCOMPARE(Previewed(), QStringList{folder + QStringLiteral("1.jpg")});
    }

    // Another copy finishes a picture of the same name while this one
    // replaces the empty file under it: before this one takes the empty
    // file's lock, or while it holds it. Or another program puts a file
    // there, or the empty file goes. Whatever comes first keeps the name,
    // the other picture goes beside it, nothing is lost, and each copy
    // reports the name its own picture has (the same picture: none).
    void emptyNameTakenMeanwhile_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("sameBytes");    // theirs the same picture as ours
        QTest::addColumn<QString>("ourName");   // where ours ends; empty: not stored
        QTest::addColumn<QString>("theirName"); // where theirs ends; empty: nowhere
        const int seen = int(TRaceSeam::EmptyNameSeen);
        const int locked = int(TRaceSeam::EmptyNameLocked);
        const QString plain = QStringLiteral("1.jpg");
        const QString beside = QStringLiteral("1 (2).jpg");
        QTest::newRow("another copy's picture first") << seen << int(OtherCopy) << false << beside << plain;
        QTest::newRow("another copy while this one holds the lock")
            << locked << int(OtherCopy) << false << plain << beside;
        QTest::newRow("another copy's same picture first")
            << seen << int(OtherCopy) << true << QString() << plain;
        QTest::newRow("another program's file") << locked << int(OtherProgram) << false << beside << plain;
        QTest::newRow("the empty file goes") << seen << int(Removed) << false << plain << QString();
    }

    void emptyNameTakenMeanwhile()
    {
        QFETCH(int, step);
        QFETCH(int, kind);
        QFETCH(bool, sameBytes);
        QFETCH(QString, ourName);
        QFETCH(QString, theirName);
        const QString path = folder + QStringLiteral("1.jpg");
        QFile empty(path);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        const QByteArray ours = PictureBytes(4000, 5);
        const QByteArray theirs = sameBytes ? ours : PictureBytes(3000, 6);

        TPartFile other;
        if (kind == OtherCopy) {
            QCOMPARE(other.Create(folder, QStringLiteral("1.jpg")), TFileFault::None);
            QCOMPARE(other.Write(theirs.constData(), theirs.size()), TFileFault::None);
            QCOMPARE(other.Finish(), TFileFault::None);
        }
        QString theirPlace;
        const auto comeIn = [&] {
            if (kind == OtherCopy) {
                // As a download does: the name, else the next one.
                for (const QString &name : {QStringLiteral("1.jpg"), QStringLiteral("1 (2).jpg")}) {
                    const TFileFault fault = other.Place(name);
                    if (fault == TFileFault::None)
                        theirPlace = name;
                    if (fault != TFileFault::Exists || other.SameBytesAs(name))
                        break;
                }
            } else if (kind == OtherProgram) {
                const QString written = path + QStringLiteral(".new");
                QFile file(written);
                if (file.open(QIODevice::WriteOnly) && file.write(theirs) == theirs.size() && file.flush())
                    std::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData());
            } else {
                QFile::remove(path);
            }
        };
        Meanwhile = comeIn;
        SetRaceSeam(TRaceSeam(step), RunMeanwhile);
        server->setRoute(QStringLiteral("/src/1.jpg"), picture(ours));
        const auto item = enqueue(QStringLiteral("/src/1.jpg"));
        Dispatcher().Wake();
        const bool ended = WaitForWorkers();
        SetRaceSeam(TRaceSeam(step), nullptr);
        QVERIFY(ended);
        QVERIFY(!Meanwhile); // it came in

        QVERIFY(item->finished());
        QStringList entries;
        for (const QString &name : {ourName, theirName})
            if (!name.isEmpty())
                entries.append(name);
        entries.sort();
        QCOMPARE(FolderEntries(folder), entries);
        if (!ourName.isEmpty())
            QCOMPARE(ReadFile(folder + ourName), ours);
        if (!theirName.isEmpty())
            QCOMPARE(ReadFile(folder + theirName), theirs);
        QCOMPARE(Previewed(), ourName.isEmpty() ? QStringList() : QStringList{folder + ourName});
        if (kind == OtherCopy)
            QCOMPARE(theirPlace, theirName);
    }

    // A host that asks for a pause (429, or 503 with Retry-After) gets it for
    // all its pictures: exactly one request until the time passes, while the
    // pictures of another host are fetched. "Start Checking!" asks again.
    void hostPauses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<int>("pauseSeconds"); // 0: the host is not paused
        QTest::newRow("429, Retry-After") << 429 << QByteArray("600") << 600;
        QTest::newRow("503, Retry-After") << 503 << QByteArray("600") << 600;
        QTest::newRow("429 alone: the back-off") << 429 << QByteArray() << 5;
        QTest::newRow("503 alone: no pause") << 503 << QByteArray() << 0;
    }

    void hostPauses()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, retryAfter);
        QFETCH(int, pauseSeconds);
        constexpr int BusyPictures = 30;
        constexpr int OtherPictures = 5;
        TMovedTime time;
        TTestServer other;
        TTestServer::TRoute busy = picture("slow down");
        busy.status = status;
        if (!retryAfter.isEmpty())
            busy.headers = {{"Retry-After", retryAfter}};
        const auto trouble = std::make_shared<TPictureTrouble>();
        for (int i = 0; i < BusyPictures; ++i) {
            server->setRoute(QStringLiteral("/src/%1.jpg").arg(i), busy);
            Enqueue(server->url(QStringLiteral("/src/%1.jpg").arg(i)), folder, trouble);
            if (i < OtherPictures) {
                other.setRoute(QStringLiteral("/src/o%1.jpg").arg(i), picture(PictureBytes(100, i)));
                Enqueue(other.url(QStringLiteral("/src/o%1.jpg").arg(i)), folder);
            }
        }
        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());
        QCOMPARE(other.totalRequests(), OtherPictures);
        if (pauseSeconds == 0) {
            QCOMPARE(server->totalRequests(), BusyPictures);
            return;
        }
        QCOMPARE(server->totalRequests(), 1);
        QVERIFY2(trouble->Text().contains(QStringLiteral("picture 0.jpg: HTTP %1, host %2 paused until ")
                                              .arg(status)
                                              .arg(HostOfUrl(server->url(QString())))),
                 qPrintable(trouble->Text()));

        // Pictures queued meanwhile: the other host's is fetched at once, the
        // paused host's waits with the others.
        other.setRoute(QStringLiteral("/src/late.jpg"), picture(PictureBytes(100, 99)));
        Enqueue(other.url(QStringLiteral("/src/late.jpg")), folder);
        server->setRoute(QStringLiteral("/src/later.jpg"), busy);
        Enqueue(server->url(QStringLiteral("/src/later.jpg")), folder, trouble);
        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());
        QCOMPARE(other.totalRequests(), OtherPictures + 1);
        QCOMPARE(server->totalRequests(), 1);

        // Until the time has passed, nothing more; then one request, which
        // pauses the host again.
        time.advance(quint32(pauseSeconds) * 1000 - 1);
        QVERIFY(StatusTick());
        QCOMPARE(server->totalRequests(), 1);
        time.advance(1);
        QVERIFY(StatusTick());
        QCOMPARE(server->totalRequests(), 2);

        // "Start Checking!" asks at once; the host gives the pictures now.
        for (int i = 0; i < BusyPictures; ++i)
            server->setRoute(QStringLiteral("/src/%1.jpg").arg(i), picture(PictureBytes(200, i)));
        server->setRoute(QStringLiteral("/src/later.jpg"), picture(PictureBytes(200, 99)));
        Dispatcher().MakeWaitingDue();
        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());
        QCOMPARE(server->totalRequests(), 2 + BusyPictures + 1);
        QCOMPARE(QueueCount(), 0);
        QCOMPARE(FolderEntries(folder).size(), BusyPictures + OtherPictures + 2);
    }

    // What a crash left goes when a run first uses the folder; a temporary
    // file another attempt holds locked stays, as does a file that only looks
    // like one of ours. (flock locks belong to an open file, so a lock taken
    // here holds against this process's own sweep as another copy's would.)
    void leftOverTemporaryFilesGo()
    {
        const auto write = [&](const QString &name) {
            QFile file(folder + name);
            return file.open(QIODevice::WriteOnly) && file.write("partial") == 7;
        };
        QVERIFY(write(QStringLiteral(".5.jpg.AbCd1234.part")));      // a crash left it
        QVERIFY(write(QStringLiteral(".quorvex-Zz9Yy8Xx.part")));    // a crash left it, long name
        QVERIFY(write(QStringLiteral(".6.jpg.XyZw5678.part")));      // held by a running attempt
        QVERIFY(write(QStringLiteral(".7.jpg.part")));              // not of our pattern
        QFile held(folder + QStringLiteral(".6.jpg.XyZw5678.part"));
        QVERIFY(held.open(QIODevice::ReadOnly));
        QCOMPARE(flock(held.handle(), LOCK_EX | LOCK_NB), 0);

        server->setRoute(QStringLiteral("/src/1.jpg"), picture("picture"));
        enqueue(QStringLiteral("/src/1.jpg"));
        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());

        QCOMPARE(FolderEntries(folder), (QStringList{QStringLiteral(".6.jpg.XyZw5678.part"),
                                                     QStringLiteral(".7.jpg.part"), QStringLiteral("1.jpg")}));
    }

    // The temporary file is the attempt's own: a file under the name an
    // older version used is neither written nor removed.
    void foreignPartFileIsLeftAlone()
    {
        QFile foreign(folder + QStringLiteral(".1.jpg.part"));
        QVERIFY(foreign.open(QIODevice::WriteOnly));
        foreign.write("someone else's");
        foreign.close();
        server->setRoute(QStringLiteral("/src/1.jpg"), picture("picture"));
        enqueue(QStringLiteral("/src/1.jpg"));
        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());

        QCOMPARE(ReadFile(folder + QStringLiteral(".1.jpg.part")), QByteArray("someone else's"));
        QCOMPARE(ReadFile(folder + QStringLiteral("1.jpg")), QByteArray("picture"));
        QCOMPARE(FolderEntries(folder), (QStringList{QStringLiteral(".1.jpg.part"), QStringLiteral("1.jpg")}));
    }

    // The dispatcher starts the first due entry and drops finished entries
    // wherever they stand; a waiting entry keeps its place.
    void firstDueEntryStarts()
    {
        TMovedTime time;
        server->setRoute(QStringLiteral("/src/3.jpg"), picture("third"));
        const auto waiting = enqueue(QStringLiteral("/src/1.jpg"));
        const auto finished = enqueue(QStringLiteral("/src/2.jpg"));
        enqueue(QStringLiteral("/src/3.jpg"));
        DownloadQueue.RetryLater(*waiting, time.now(), [](int) { return TDownloadQueue::TRetry{5000, std::nullopt}; });
        finished->markFinished();

        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());
        QCOMPARE(server->requestCount(QStringLiteral("/src/1.jpg")), 0);
        QCOMPARE(server->requestCount(QStringLiteral("/src/3.jpg")), 1);
        QVERIFY(QueueHead() == waiting);
        QCOMPARE(QueueCount(), 1);

        // Due once its time has come, by the status timer's tick alone.
        time.advance(4999);
        QVERIFY(StatusTick());
        QCOMPARE(server->requestCount(QStringLiteral("/src/1.jpg")), 0);
        time.advance(1);
        QVERIFY(StatusTick());
        QCOMPARE(server->requestCount(QStringLiteral("/src/1.jpg")), 1);
    }

    // Every request of a picture carries the User-Agent its check gave it
    // (the board's, from the settings).
    void userAgentIsSent()
    {
        server->setRoute(QStringLiteral("/src/1.jpg"), picture("picture"));
        TestClient.UserAgent = QStringLiteral("Mozilla/5.0 (board wants a browser)");
        enqueue(QStringLiteral("/src/1.jpg"));
        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());
        QCOMPARE(server->requestHeader(QStringLiteral("/src/1.jpg"), "User-Agent"),
                 QByteArray("Mozilla/5.0 (board wants a browser)"));
    }

    // Two copies of the program fetch the same picture into one folder at the
    // same time, each into a temporary file of its own. One copy's answer is
    // cut off, or both complete: either way one picture, byte for byte, and
    // no temporary file is left. Or they fetch two pictures of one name
    // where an empty file lies: each stores its own, one under the name and
    // one beside it.
    void twoCopiesInOneFolder_data()
    {
        QTest::addColumn<bool>("cutOff");
        QTest::addColumn<bool>("emptyFileThere");
        QTest::newRow("one copy cut off") << true << false;
        QTest::newRow("both complete") << false << false;
        QTest::newRow("two pictures, an empty file under the name") << false << true;
    }

    void twoCopiesInOneFolder()
    {
        QFETCH(bool, cutOff);
        QFETCH(bool, emptyFileThere);
        const QByteArray body = PictureBytes(300 * 1024, 11);
        const QByteArray secondBody = emptyFileThere ? PictureBytes(300 * 1024, 12) : body;
        TTestServer::TRoute first = stallingPicture(body);
        if (cutOff)
            first.closeAfter = 150 * 1024;
        if (emptyFileThere) {
            QFile empty(folder + QStringLiteral("1.jpg"));
            QVERIFY(empty.open(QIODevice::WriteOnly));
        }
        // Both paths give the picture the same name.
        server->setRoute(QStringLiteral("/a/1.jpg"), first);
        server->setRoute(QStringLiteral("/b/1.jpg"), stallingPicture(secondBody));

        pid_t copies[2];
        const QString paths[2] = {QStringLiteral("/a/1.jpg"), QStringLiteral("/b/1.jpg")};
        for (int i = 0; i < 2; ++i) {
            copies[i] = StartCopy(server->url(paths[i]), folder);
            QVERIFY(copies[i] > 0);
        }
        QVERIFY(server->waitForStall(20000, 2));
        // Mid-body, each writes a file of its own, made once the copy has
        // read the answer's head: the server's stall says only that the bytes
        // were sent.
        const auto midwayFiles = [&] {
            QStringList entries = FolderEntries(folder);
            entries.removeOne(QStringLiteral("1.jpg"));
            return entries;
        };
        QTRY_COMPARE_WITH_TIMEOUT(midwayFiles().size(), 2, 20000);
        const QStringList midway = midwayFiles();
        QCOMPARE(FolderEntries(folder).contains(QStringLiteral("1.jpg")), emptyFileThere);
        for (const QString &name : midway)
            QVERIFY2(IsTemporaryFileName(name) && name.startsWith(QStringLiteral(".1.jpg.")), qPrintable(name));

        server->releaseStalls();
        const int ends[2] = {WaitForCopy(copies[0], 30000), WaitForCopy(copies[1], 30000)};

        if (emptyFileThere) {
            QCOMPARE(FolderEntries(folder),
                     (QStringList{QStringLiteral("1 (2).jpg"), QStringLiteral("1.jpg")}));
            const QByteArray stored[2] = {ReadFile(folder + QStringLiteral("1.jpg")),
                                          ReadFile(folder + QStringLiteral("1 (2).jpg"))};
            QVERIFY((stored[0] == body && stored[1] == secondBody) ||
                    (stored[0] == secondBody && stored[1] == body));
            QCOMPARE(ends[0], int(CopyStored));
            QCOMPARE(ends[1], int(CopyStored));
            return;
        }
        QCOMPARE(FolderEntries(folder), QStringList{QStringLiteral("1.jpg")});
        QVERIFY(ReadFile(folder + QStringLiteral("1.jpg")) == body);
        if (cutOff) {
            QCOMPARE(ends[0], int(CopyWaiting));
            QCOMPARE(ends[1], int(CopyStored));
        } else {
            // The first to rename stores the picture; the other finds it there.
            QCOMPARE(std::min(ends[0], ends[1]), int(CopyStored));
            QCOMPARE(std::max(ends[0], ends[1]), int(CopyFinished));
        }
    }

    // A picture is on the disk before it takes its name, and the name is on
    // the disk before the attempt ends: the copy's calls, as strace records
    // them, in their order. Where the name is free, and where an empty file
    // held it (the names are swapped); one attempt alone, and a burst through
    // the dispatcher, whose finisher stores the pictures while its worker
    // fetches the next ones (in spare temporary files, some of them).
    void flushedBeforeAndAfterItsName_data()
    {
        QTest::addColumn<bool>("emptyFileThere");
        QTest::addColumn<int>("pictures");
        QTest::newRow("free name") << false << 1;
        QTest::newRow("an empty file under the name") << true << 1;
        QTest::newRow("a burst") << false << 12;
        QTest::newRow("a burst, an empty file under a name") << true << 12;
    }

    void flushedBeforeAndAfterItsName()
    {
        QFETCH(bool, emptyFileThere);
        QFETCH(int, pictures);
        if (!StraceWorks())
            QSKIP("strace is not installed, or may not trace here");
        // strace names a descriptor's file by its real path.
        const QString real = QFileInfo(dir->path()).canonicalFilePath();
        if (emptyFileThere) {
            QFile empty(real + QStringLiteral("/1.jpg"));
            QVERIFY(empty.open(QIODevice::WriteOnly));
        }
        QStringList urls;
        for (int i = 1; i <= pictures; ++i) {
            const QString path = QStringLiteral("/src/%1.jpg").arg(i);
            server->setRoute(path, picture(PictureBytes(200 * 1024, 13 + i)));
            urls.append(server->url(path));
        }
        QTemporaryDir logs;
        const QString trace = logs.filePath(QStringLiteral("trace"));
        const pid_t copy =
            StartTracedCopy(urls, real + QLatin1Char('/'), trace, {}, logs.filePath(QStringLiteral("note")));
        QVERIFY(copy > 0);
        QCOMPARE(WaitForCopy(copy, 30000), int(CopyStored));

        const QString log = QString::fromUtf8(ReadFile(trace));
        const QStringList calls = log.split(QLatin1Char('\n'));
        const QString folderPattern = QRegularExpression::escape(real);
        const QRegularExpression folderFlush(
            QStringLiteral("^\\d+ +fsync\\(\\d+<%1>\\) += 0$").arg(folderPattern));
        for (int i = 1; i <= pictures; ++i) {
            const QString target = real + QStringLiteral("/%1.jpg").arg(i);
            QCOMPARE(ReadFile(target), PictureBytes(200 * 1024, 13 + i));
            // "1234  renameat2(AT_FDCWD</...>, "/tmp/x/.1.jpg.AbCd1234.part", AT_FDCWD</...>,
            // "/tmp/x/1.jpg", RENAME_NOREPLACE) = 0", from the picture's own
            // temporary file or a spare (".quorvex-AbCd1234.part").
            const QRegularExpression naming(
                QStringLiteral("^\\d+ +(renameat2|rename|renameat|linkat|link)\\(.*\"(%1/\\.(%2\\.|quorvex-)"
                               "[A-Za-z0-9]{8}\\.part)\", .*\"%3\".* += 0$")
                    .arg(folderPattern, QRegularExpression::escape(QStringLiteral("%1.jpg").arg(i)),
                         QRegularExpression::escape(target)));
            const qsizetype named = calls.indexOf(naming);
            QVERIFY2(named >= 0, qPrintable(target + QLatin1Char('\n') + log));
            const QString part = naming.match(calls[named]).captured(2);
            // "1234  fdatasync(7</tmp/x/.1.jpg.AbCd1234.part>) = 0"
            const QRegularExpression fileFlush(
                QStringLiteral("^\\d+ +fdatasync\\(\\d+<%1>\\) += 0$").arg(QRegularExpression::escape(part)));
            const qsizetype flushed = calls.indexOf(fileFlush);
            QVERIFY2(flushed >= 0 && flushed < named, qPrintable(target + QLatin1Char('\n') + log));
            QVERIFY2(calls.indexOf(folderFlush, named) > named, qPrintable(target + QLatin1Char('\n') + log));
        }
        QCOMPARE(FolderEntries(real).size(), pictures); // no temporary file left, no spare
    }

    // A flush that fails (the disk's error, no room; strace makes the call
    // fail) ends the attempt as a failed write does: the entry waits for its
    // next try, its note tells why, and no short file is left under the
    // picture's name. A failed flush of the file leaves nothing; of the
    // folder, the picture (on the disk already) under its name. The next
    // try, without the fault, stores the picture or finds it there. In a
    // burst the second flush fails: that picture waits, the others are stored.
    void failedFlushIsAFailedAttempt_data()
    {
        QTest::addColumn<QByteArray>("inject");
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("pictureStays");
        QTest::addColumn<int>("pictures");
        const QString unwritable = QStringLiteral("cannot write into the folder: input/output error");
        QTest::newRow("the file's, input/output error")
            << QByteArray("fdatasync:error=EIO") << unwritable << false << 1;
        QTest::newRow("the file's, no room")
            << QByteArray("fdatasync:error=ENOSPC") << QStringLiteral("the disk is full") << false << 1;
        QTest::newRow("the folder's, input/output error")
            << QByteArray("fsync:error=EIO") << unwritable << true << 1;
        QTest::newRow("the second file's in a burst")
            << QByteArray("fdatasync:error=EIO:when=2") << unwritable << false << 3;
    }

    void failedFlushIsAFailedAttempt()
    {
        QFETCH(QByteArray, inject);
        QFETCH(QString, words);
        QFETCH(bool, pictureStays);
        QFETCH(int, pictures);
        if (!StraceWorks())
            QSKIP("strace is not installed, or may not trace here");
        QStringList urls;
        for (int i = 1; i <= pictures; ++i) {
            const QString path = QStringLiteral("/src/%1.jpg").arg(i);
            server->setRoute(path, picture(PictureBytes(200 * 1024, 14 + i)));
            urls.append(server->url(path));
        }
        // The picture whose flush fails: the second to be stored.
        const int failing = pictures == 1 ? 1 : 2;
        const QString failingName = QStringLiteral("%1.jpg").arg(failing);
        QTemporaryDir logs;
        const QString note = logs.filePath(QStringLiteral("note"));
        const pid_t copy = StartTracedCopy(urls, folder, logs.filePath(QStringLiteral("trace")), inject, note);
        QVERIFY(copy > 0);
        QCOMPARE(WaitForCopy(copy, 30000), int(CopyWaiting));
        const QString noted = QString::fromUtf8(ReadFile(note));
        QVERIFY2(noted.contains(QStringLiteral("picture %1: ").arg(failingName) + words +
                                QStringLiteral(", next try at ")),
                 qPrintable(noted));
        QCOMPARE(noted.count(QStringLiteral("next try at")), 1);
        QStringList stored;
        for (int i = 1; i <= pictures; ++i) {
            if (i == failing && !pictureStays)
                continue;
            stored.append(QStringLiteral("%1.jpg").arg(i));
            QCOMPARE(ReadFile(folder + stored.last()), PictureBytes(200 * 1024, 14 + i));
        }
        QCOMPARE(FolderEntries(folder), stored);

        const pid_t again = StartCopy(urls[failing - 1], folder);
        QVERIFY(again > 0);
        QCOMPARE(WaitForCopy(again, 30000), int(pictureStays ? CopyFinished : CopyStored));
        QCOMPARE(ReadFile(folder + failingName), PictureBytes(200 * 1024, 14 + failing));
        QCOMPARE(FolderEntries(folder).size(), pictures);
    }

    // The thread's trouble note tells of a picture that waits and when it is
    // tried next, of one given up, and goes once the waiting one arrives.
    void troubleNote()
    {
        TMovedTime time;
        const auto trouble = std::make_shared<TPictureTrouble>();
        const auto noteOf = [&] { return trouble->Text(); };
        TTestServer::TRoute busy = picture("busy");
        busy.status = 503;
        server->setRoute(QStringLiteral("/src/1.jpg"), busy);
        Enqueue(server->url(QStringLiteral("/src/1.jpg")), folder, trouble);
        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d \u2014 picture 1.jpg: HTTP 503, next "
                                                   "try at \\d\\d:\\d\\d:\\d\\d$"))
                     .match(noteOf())
                     .hasMatch(),
                 qPrintable(noteOf()));

        server->setRoute(QStringLiteral("/src/1.jpg"), picture("picture"));
        time.advance(5000);
        QVERIFY(StatusTick());
        QCOMPARE(noteOf(), QString());

        TTestServer::TRoute refused = picture("no");
        refused.status = 403;
        server->setRoute(QStringLiteral("/src/2.jpg"), refused);
        Enqueue(server->url(QStringLiteral("/src/2.jpg")), folder, trouble);
        Dispatcher().Wake();
        QVERIFY(WaitForWorkers());
        QVERIFY2(noteOf().endsWith(QStringLiteral(" \u2014 picture 2.jpg: HTTP 403, given up")), qPrintable(noteOf()));
    }
};

QTEST_GUILESS_MAIN(TestDownloadQueue)
#include "tst_downloadqueue.moc"
