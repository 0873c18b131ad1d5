// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// What the session store costs, beside the sqlite3 shell on the same file in
// the same run. A session of 50 threads and one of THREADS threads (5,000),
// each of LINKS picture links (300), are written through the store. Then,
// on each: saving one change (one link appended to a thread in the middle,
// one status change), from the call to the change on the disk (Flush, which
// makes the writer commit at once; synchronous=FULL, so with the WAL's
// fsync), the median and the longest of ROUNDS, and the bytes the process
// wrote per change; beside it the shell running the same statement on the
// same file (the store closed), each its own transaction with
// synchronous=FULL: its own timer (.timer on, statement only) and a shell
// process per statement. Last, restoring the big session (Open: lock,
// quick_check, everything read back), beside the shell's quick_check and
// its read of every link.
//
//     bench_session [THREADS [LINKS [ROUNDS]]]
//     bench_session --restore FILE      (the restore's own process)

#include <algorithm>
#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "SessionBench.h"
#include "store/SessionStore.h"

namespace {

struct TFigures
{
    double medianMs = 0;
    double longestMs = 0;
};

TFigures Figures(QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return TFigures{ms.isEmpty() ? 0 : ms[ms.size() / 2], ms.isEmpty() ? 0 : ms.last()};
}

// Bytes this process has passed to write() so far.
qint64 BytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

QByteArray StatusField(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QByteArray();
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed();
    }
    return QByteArray();
}

QString Link(quint64 thread, int at)
{
    return QStringLiteral("https://i.example.org/board/%1/%2%3.jpg")
        .arg(thread)
        .arg(1700000000000 + at)
        .arg(at);
}

TSavedThread Thread(quint64 id, int links)
{
    TSavedThread thread;
    thread.id = id;
    thread.url = QStringLiteral("https://boards.example.org/board/thread/%1").arg(id);
    thread.folder = QStringLiteral("/home/user/Pictures/board/%1").arg(id);
    thread.state.interval = 60;
    thread.state.etag = "\"5f3c-62b1d7a9\"";
    thread.state.lastModified = "Mon, 02 Mar 2026 10:00:00 GMT";
    thread.state.lastCheckedUtcMs = 1772445600000;
    for (int i = 0; i < links; ++i)
        thread.pictureLinks.append(Link(id, i));
    return thread;
}

// The store: one change at a time, each flushed.
struct TChangeCost
{
    TFigures time;
    qint64 bytesPerChange = 0;
};
template <typename Change> TChangeCost TimeChanges(TSessionStore &store, int rounds, Change change)
{
    QList<double> ms;
    const qint64 before = BytesWritten();
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        change(round);
        store.Flush();
        ms.append(ElapsedMs(timer));
    }
    return TChangeCost{Figures(ms), (BytesWritten() - before) / rounds};
}

// The shell on the same statements, each its own transaction: once all in
// one shell, less the time of that shell given none (its start, the file's
// open), per statement; and once a shell process per statement. Each
// statement is run once, so the list gives each run its own.
struct TShellCost
{
    double perStatementMs = 0;
    TFigures process;
};
double TimeShellScript(const QString &file, const QStringList &statements)
{
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    shell.start(QStringLiteral("sqlite3"), {file});
    QByteArray script = "PRAGMA synchronous = FULL;\n";
    for (const QString &statement : statements)
        script += statement.toUtf8() + '\n';
    shell.write(script);
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    return ElapsedMs(timer);
}
TShellCost TimeShell(const QString &file, const QStringList &inOneShell, const QStringList &aShellEach)
{
    TShellCost cost;
    const double none = TimeShellScript(file, {});
    cost.perStatementMs = (TimeShellScript(file, inOneShell) - none) / inOneShell.size();
    QList<double> ms;
    for (const QString &statement : aShellEach) {
        QElapsedTimer timer;
        timer.start();
        QProcess::execute(QStringLiteral("sqlite3"),
                          {file, QStringLiteral("PRAGMA synchronous = FULL;") + statement});
        ms.append(ElapsedMs(timer));
    }
    cost.process = Figures(ms);
    return cost;
}

void MeasureChanges(const QString &folder, int threads, int links, int rounds)
{
    const QString file = folder + QStringLiteral("/session.db");
    const quint64 middle = quint64(threads / 2 + 1);
    QElapsedTimer fill;
    fill.start();
    TSessionStore store(file);
    store.Open();
    for (int id = 1; id <= threads; ++id)
        store.PutThread(Thread(quint64(id), links));
    store.Flush();
    const double fillMs = ElapsedMs(fill);
    store.Close();
    std::printf("\n%d threads of %d links: written through the store in %.0f ms, file %.1f MB\n", threads,
                links, fillMs, QFileInfo(file).size() / 1e6);
    store.Open();

    const TChangeCost link = TimeChanges(
        store, rounds, [&](int round) { store.AppendLinks(middle, {Link(middle, links + round)}); });
    const TChangeCost status = TimeChanges(store, rounds, [&](int round) {
        TSavedThreadState state = Thread(middle, 0).state;
        state.status = QStringLiteral("%1 secs").arg(round);
        store.SetThreadState(middle, state);
    });
    store.Close();

    QStringList linkStatements[2], statusStatements[2];
    for (int run = 0; run < 2; ++run) {
        for (int round = 0; round < rounds; ++round) {
            const int at = links + (run + 1) * rounds + round;
            linkStatements[run].append(
                QStringLiteral("INSERT INTO links (thread_id, seq, url) VALUES (%1, %2, '%3');")
                    .arg(middle)
                    .arg(at)
                    .arg(Link(middle, at)));
            statusStatements[run].append(
                QStringLiteral("UPDATE threads SET status = '%1 secs' WHERE id = %2;").arg(at).arg(middle));
        }
    }
    const TShellCost shellLink = TimeShell(file, linkStatements[0], linkStatements[1]);
    const TShellCost shellStatus = TimeShell(file, statusStatements[0], statusStatements[1]);

    std::printf("  one link appended:  store %.2f ms (longest %.2f), %lld bytes written | sqlite3 %.2f ms a "
                "statement "
                "in one shell, %.2f ms a shell process (longest %.2f)\n",
                link.time.medianMs, link.time.longestMs, link.bytesPerChange, shellLink.perStatementMs,
                shellLink.process.medianMs, shellLink.process.longestMs);
    std::printf("  one status changed: store %.2f ms (longest %.2f), %lld bytes written | sqlite3 %.2f ms a "
                "statement "
                "in one shell, %.2f ms a shell process (longest %.2f)\n",
                status.time.medianMs, status.time.longestMs, status.bytesPerChange,
                shellStatus.perStatementMs, shellStatus.process.medianMs, shellStatus.process.longestMs);
}

// In a process of its own (this program with --restore FILE), so that its
// memory is the restore's alone.
int Restore(const QString &file)
{
    const QByteArray residentBefore = StatusField("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    TSessionStore store(file);
    const TSessionStore::TOpened opened = store.Open();
    const double openMs = ElapsedMs(timer);
    qsizetype links = 0;
    for (const TSavedThread &thread : opened.session.threads)
        links += thread.pictureLinks.size();
    std::printf("  store Open %.0f ms: %lld threads, %lld links; resident %s before, %s after (peak %s)\n",
                openMs, qlonglong(opened.session.threads.size()), qlonglong(links),
                residentBefore.constData(), StatusField("VmRSS:").constData(),
                StatusField("VmHWM:").constData());
    return opened.status == TSessionStore::TOpenStatus::Opened ? 0 : 1;
}

void MeasureRestore(const QString &folder, int threads)
{
    const QString file = folder + QStringLiteral("/session.db");
    std::printf("\nrestoring %d threads (lock, quick_check, everything read back):\n", threads);
    std::fflush(stdout);
    QProcess::execute(QCoreApplication::applicationFilePath(), {QStringLiteral("--restore"), file});
    std::printf(
        "  sqlite3 \"PRAGMA quick_check\": %.0f ms; sqlite3 reading every link in order: %.0f ms; "
        "every thread: %.0f ms\n",
        TimeShellCommand(file, QStringLiteral("PRAGMA quick_check")),
        TimeShellCommand(file, QStringLiteral("SELECT thread_id, url FROM links ORDER BY thread_id, seq")),
        TimeShellCommand(file, QStringLiteral("SELECT * FROM threads ORDER BY seq")));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--restore"))
        return Restore(args[2]);
    const int threads = args.size() > 1 ? args[1].toInt() : 5000;
    const int links = args.size() > 2 ? args[2].toInt() : 300;
    const int rounds = args.size() > 3 ? args[3].toInt() : 50;
    QTemporaryDir small, big;
    const auto output = [](const QString &program, const QStringList &arguments) {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(-1);
        return process.readAll().trimmed();
    };
    std::printf("session store, files under %s (%s); sqlite3 %s\n", qPrintable(QFileInfo(big.path()).path()),
                output(QStringLiteral("stat"),
                       {QStringLiteral("-f"), QStringLiteral("-c"), QStringLiteral("%T"), big.path()})
                    .constData(),
                output(QStringLiteral("sqlite3"), {QStringLiteral("-version")}).left(6).constData());
    MeasureChanges(small.path(), 50, links, rounds);
    MeasureChanges(big.path(), threads, links, rounds);
    MeasureRestore(big.path(), threads);
    return 0;
}
