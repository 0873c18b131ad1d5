// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// Closing the program while everything runs: the real program (shutdown_driver,
// app/main.cpp with a driver inside) is brought to a busy moment against the
// servers here, the close is confirmed with Yes, and the process must end at
// once, cleanly (no sanitizer report), with no temporary file left in the
// download folder and settings.ini written.
//
// The child gets this process's environment unchanged, sanitizer options
// included, so it runs under whatever sanitizer it was built with and stops on
// the first report as the options say.

#include <cerrno>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include "TestServer.h"
#include "download/PartFile.h"
#include "util/WorkerThreads.h"

namespace {

qint64 MonotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Longer than the child ever needs: a held answer goes when the test lets it.
constexpr int HeldMs = 120000;
// A child that has not ended this long after the confirmation hangs.
constexpr int HangLimitMs = 20000;
// Setting up takes the child a few seconds at most, under a sanitizer too.
constexpr int SetupLimitMs = 90000;
// What a close takes besides its waits for the workers (ExitWaitMs): the
// settings written, the window torn down, the process gone; a few
// milliseconds, more under a sanitizer.
constexpr int CloseWorkMs = 250;

// A picture big enough that decoding it takes a good while: a smooth pattern
// with fine detail, stored as PNG, which the viewer decodes whole (no scaling
// inside the decoder) before fitting it to the panel.
QByteArray BigPng()
{
    QImage image(5600, 5600, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 7 + y) & 0xff, (x ^ y) & 0xff, ((x * y) >> 6) & 0xff);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 80); // little compression: quick to write
    return bytes;
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The reports the sanitizers write.
const char *const SanitizerMarks[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer",
                                      "ERROR: ThreadSanitizer", "runtime error:", "ERROR: UndefinedBehaviorSanitizer"};

// The program under test as a child process. Started with posix_spawn, not
// fork: this process has threads (the servers'), and ThreadSanitizer refuses
// a child forked from it. Its output comes through a pipe, its errors go to a
// file.
class TChild
{
public:
    TChild() = default;
    TChild(const TChild &) = delete;
    TChild &operator=(const TChild &) = delete;
    ~TChild()
    {
        kill();
        if (m_out >= 0)
            close(m_out);
    }

    bool start(const QByteArray &program, const QStringList &arguments, const QStringList &environment,
               const QString &stderrPath)
    {
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0)
            return false;
        const QByteArray errorsPath = QFile::encodeName(stderrPath);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsPath.constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<QByteArray> entries;
        for (const QString &entry : environment)
            entries.push_back(entry.toLocal8Bit());
        std::vector<char *> envp;
        for (QByteArray &entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<QByteArray> words{program};
        for (const QString &argument : arguments)
            words.push_back(argument.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const int result = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        m_out = pipeEnds[0];
        if (result != 0)
            m_pid = -1;
        return result == 0;
    }

    // Reads the child's output until it has printed a line starting with
    // prefix; the line, or empty when its output ended or the time ran out.
    // Every line read goes to lines.
    QString waitForLine(const QString &prefix, int timeoutMs, QStringList &lines)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const qsizetype end = m_buffer.indexOf('\n');
            if (end >= 0) {
                const QString line = QString::fromLocal8Bit(m_buffer.left(end)).trimmed();
                m_buffer.remove(0, end + 1);
                lines.append(line);
                if (!prefix.isEmpty() && line.startsWith(prefix))
                    return line;
                continue;
            }
            const qint64 left = timeoutMs - clock.elapsed();
            if (m_ended || left <= 0)
                return QString();
            readSome(int(left));
        }
    }

    // Waits for the child to end; false when it is still running after timeoutMs.
    bool waitForFinished(int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (m_pid > 0) {
            int status = 0;
            const pid_t ended = waitpid(m_pid, &status, WNOHANG);
            if (ended == m_pid || (ended < 0 && errno != EINTR)) {
                exitNs = MonotonicNs();
                m_status = status;
                m_pid = -1;
                break;
            }
            if (clock.elapsed() > timeoutMs)
                return false;
            readSome(1); // keeps the pipe from filling, and waits a little
        }
        return true;
    }

    void kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, &m_status, 0);
        m_pid = -1;
    }

    bool exitedCleanly() const { return WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0; }
    int exitCode() const { return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -WTERMSIG(m_status); }

    // When the child ended (CLOCK_MONOTONIC), or -1 while it runs.
    qint64 exitNs = -1;

private:
    // Reads what the child has written, waiting at most timeoutMs for it.
    void readSome(int timeoutMs)
    {
        if (m_ended)
            return;
        pollfd ready{m_out, POLLIN, 0};
        if (poll(&ready, 1, timeoutMs) <= 0)
            return;
        char chunk[4096];
        const ssize_t got = read(m_out, chunk, sizeof chunk);
        if (got > 0)
            m_buffer.append(chunk, got);
        else if (got == 0 || errno != EINTR)
            m_ended = true;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_status = 0;
    bool m_ended = false;
    QByteArray m_buffer;
};

} // namespace

class tst_Shutdown final : public QObject
{
    Q_OBJECT

private:
    QByteArray m_bigPicture;

    // The time a "<name> <ns> ..." line gives, or -1.
    static qint64 lineTime(const QStringList &lines, const QString &name)
    {
        for (const QString &line : lines)
            if (line.startsWith(name + QLatin1Char(' ')))
                return line.section(QLatin1Char(' '), 1, 1).toLongLong();
        return -1;
    }

private slots:
    void initTestCase()
    {
        m_bigPicture = BigPng();
        QVERIFY(!m_bigPicture.isEmpty());
    }

    // want: what is under way at the confirmation (see shutdown_driver.cpp);
    // close: how the close is asked for. While a modal dialog is up the window
    // system's close request does not reach the main window (Qt holds it back),
    // so those rows close the window directly, as the program's own code
    // would. A quit signal closes without asking.
    void closeWhileBusy_data()
    {
        QTest::addColumn<QString>("want");
        QTest::addColumn<QString>("close");
        QTest::newRow("nothing running") << QString() << QStringLiteral("button");
        QTest::newRow("check, download, decode") << QStringLiteral("check,download,decode") << QStringLiteral("button");
        QTest::newRow("check, download, decode, settings dialog")
            << QStringLiteral("check,download,decode,settings") << QStringLiteral("direct");
        QTest::newRow("check, name box, decode, settings dialog")
            << QStringLiteral("check,box,decode,settings") << QStringLiteral("direct");
        // A logout, kill or Ctrl+C closes as Yes does, without asking, at once.
        QTest::newRow("SIGTERM: check, download, decode")
            << QStringLiteral("check,download,decode") << QStringLiteral("SIGTERM");
        QTest::newRow("SIGINT: check, download, decode, settings dialog")
            << QStringLiteral("check,download,decode,settings") << QStringLiteral("SIGINT");
        QTest::newRow("SIGHUP: check, name box, decode, settings dialog")
            << QStringLiteral("check,box,decode,settings") << QStringLiteral("SIGHUP");
        // A decode that never ends (its disk stopped answering) is left
        // behind once the end's bound has passed.
        QTest::newRow("check, download, decode stuck in a read")
            << QStringLiteral("check,download,decode,stuck") << QStringLiteral("button");
        QTest::newRow("SIGTERM: check, download, decode stuck in a read")
            << QStringLiteral("check,download,decode,stuck") << QStringLiteral("SIGTERM");
    }

    void closeWhileBusy()
    {
        QFETCH(QString, want);
        QFETCH(QString, close);
        closeOnce(want, close);
    }

    // Twenty closes in a row while a check, a download and a decode run,
    // asked for in turn by the button and by the three signals: each ends
    // cleanly, whatever moment of a worker's the close meets.
    void closeRepeatedly()
    {
        const QString closes[] = {QStringLiteral("button"), QStringLiteral("SIGTERM"), QStringLiteral("SIGINT"),
                                  QStringLiteral("SIGHUP")};
        for (int round = 0; round < 20; ++round) {
            closeOnce(QStringLiteral("check,download,decode"), closes[round % 4]);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("in close %1 of 20").arg(round + 1)));
        }
    }

private:
    void closeOnce(const QString &want, const QString &close)
    {
        const QStringList wanted = want.split(QLatin1Char(','), Qt::SkipEmptyParts);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("pictures"));
        QVERIFY(QDir().mkpath(folder));
        const QString ini = dir.filePath(QStringLiteral("settings.ini"));
        const QString stderrPath = dir.filePath(QStringLiteral("stderr.txt"));

        TTestServer pages;
        TTestServer images;
        const QByteArray imageHost = images.url(QStringLiteral("/img/")).toUtf8();
        {
            QFile file(ini);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[Board]\nImageHostBaseUrl=" + imageHost + "\n[Paths]\n1=/old/folder\n");
        }

        // Thread 1: two pictures. The first, big, is held until the child is
        // set up, then comes whole and is decoded; the second either stops in
        // its body or comes with a name of the server's, which the program
        // shows in a box.
        TTestServer::TRoute page1;
        page1.body = "<html><body>\n<a href=\"" + imageHost + "src/big.png\">big.png</a>\n<a href=\"" + imageHost +
                     "src/second.jpg\">second.jpg</a>\n</body></html>\n";
        pages.setRoute(QStringLiteral("/thread/1.html"), page1);
        TTestServer::TRoute big;
        big.body = m_bigPicture;
        big.delayMs = HeldMs;
        images.setRoute(QStringLiteral("/img/src/big.png"), big);
        TTestServer::TRoute second;
        second.body = QByteArray(1024 * 1024, 'x');
        if (wanted.contains(QLatin1String("box"))) {
            second.headers = {{"Content-Disposition", "attachment; filename=\"from-server.jpg\""}};
        } else {
            second.pieceSize = 16 * 1024;
            second.stallAfter = 256 * 1024;
        }
        images.setRoute(QStringLiteral("/img/src/second.jpg"), second);

        // Thread 2: a long page that stops after a link and more, until the end.
        TTestServer::TRoute page2;
        page2.body = QByteArray(64 * 1024, ' ') + "<a href=\"" + imageHost + "src/third.jpg\">third.jpg</a>\n" +
                     QByteArray(512 * 1024, ' ');
        page2.pieceSize = 16 * 1024;
        page2.stallAfter = 128 * 1024;
        pages.setRoute(QStringLiteral("/thread/2.html"), page2);
        images.setRoute(QStringLiteral("/img/src/third.jpg"), TTestServer::TRoute{});

        QStringList threads;
        if (wanted.contains(QLatin1String("check")))
            threads << pages.url(QStringLiteral("/thread/2.html"));
        const bool pictures = wanted.contains(QLatin1String("download")) || wanted.contains(QLatin1String("box")) ||
                              wanted.contains(QLatin1String("decode"));
        if (pictures)
            threads << pages.url(QStringLiteral("/thread/1.html"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVEX_SHUTDOWN_FOLDER"), folder);
        env.insert(QStringLiteral("QUORVEX_SHUTDOWN_THREADS"), threads.join(QLatin1Char(' ')));
        env.insert(QStringLiteral("QUORVEX_SHUTDOWN_WANT"), want);
        env.insert(QStringLiteral("QUORVEX_SHUTDOWN_CLOSE"), close);

        TChild child;
        QVERIFY2(child.start(SHUTDOWN_DRIVER, {QStringLiteral("--settings=") + ini}, env.toStringList(), stderrPath),
                 "the driver did not start");
        QStringList lines;
        const auto childOutput = [&] {
            return QStringLiteral("\nchild's output:\n") + lines.join(QLatin1Char('\n')) +
                   QStringLiteral("\nchild's errors:\n") + QString::fromLocal8Bit(ReadAll(stderrPath));
        };

        QVERIFY2(!child.waitForLine(QStringLiteral("setup-done"), SetupLimitMs, lines).isEmpty(),
                 qPrintable(childOutput()));
        // The check of thread 2 is held in its body before any picture comes.
        if (wanted.contains(QLatin1String("check")))
            QVERIFY2(pages.waitForStall(SetupLimitMs), qPrintable(childOutput()));
        if (pictures) {
            QVERIFY2(images.waitForRequest(QStringLiteral("/img/src/big.png"), SetupLimitMs),
                     qPrintable(childOutput()));
            images.releaseStalls();
        }

        const QString confirmed = child.waitForLine(QStringLiteral("confirmed "), SetupLimitMs, lines);
        QVERIFY2(!confirmed.isEmpty(), qPrintable(childOutput()));
        const qint64 confirmedNs = lineTime(lines, QStringLiteral("confirmed"));
        if (!child.waitForFinished(HangLimitMs)) {
            child.kill();
            QFAIL(qPrintable(QStringLiteral("the program had not ended %1 ms after the confirmation").arg(HangLimitMs) +
                             childOutput()));
        }
        child.waitForLine(QString(), 1000, lines); // the rest of its output
        const qint64 exitNs = child.exitNs;
        QVERIFY(exitNs > 0);

        // The figures, for the record: the test does not judge them.
        const auto ms = [confirmedNs](qint64 ns) { return ns < 0 ? -1.0 : double(ns - confirmedNs) / 1e6; };
        qInfo("from the confirmation: loop ended %.1f ms, window destroyed %.1f ms, decodes drained %.1f ms, process ended %.1f ms",
              ms(lineTime(lines, QStringLiteral("loop-ended"))), ms(lineTime(lines, QStringLiteral("window-destroyed"))),
              ms(lineTime(lines, QStringLiteral("loader-destroyed"))), ms(exitNs));

        // Within the bound the manual gives, whatever still runs.
        QCOMPARE_LE(ms(exitNs), double(ExitWaitMs + CloseWorkMs));

        // Ended by itself, cleanly.
        const QByteArray errors = ReadAll(stderrPath);
        QVERIFY2(child.exitedCleanly(),
                 qPrintable(QStringLiteral("exit code %1").arg(child.exitCode()) + childOutput()));
        for (const char *mark : SanitizerMarks)
            QVERIFY2(!errors.contains(mark), qPrintable(childOutput()));
        for (const QString &line : lines)
            QVERIFY2(!line.startsWith(QLatin1String("box ")), qPrintable(childOutput()));

        // Everything asked for was under way when Yes was pressed.
        for (const QString &what : wanted)
            QVERIFY2(confirmed.contains(what + QStringLiteral("=1")), qPrintable(confirmed));

        // No temporary file; the finished picture stays, the cancelled ones never got a name.
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : files)
            QVERIFY2(!IsTemporaryFileName(name), qPrintable(files.join(QLatin1Char(' '))));
        if (pictures) {
            QCOMPARE(files, QStringList{QStringLiteral("big.png")});
            QCOMPARE(QFileInfo(QDir(folder).filePath(QStringLiteral("big.png"))).size(), m_bigPicture.size());
        } else {
            QVERIFY(files.isEmpty());
        }

        // settings.ini: the folder of this run first, the other keys kept.
        const QByteArray expected = pictures || !threads.isEmpty()
                                        ? "[Board]\nImageHostBaseUrl=" + imageHost + "\n[Paths]\n1=" +
                                              QFile::encodeName(folder) + "\n2=/old/folder\n"
                                        : "[Board]\nImageHostBaseUrl=" + imageHost + "\n[Paths]\n1=/old/folder\n";
        QCOMPARE(ReadAll(ini), expected);
    }
};

QTEST_GUILESS_MAIN(tst_Shutdown)
#include "tst_shutdown.moc"
