// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// Sixteen thread pages past the page cap read at once, as the check pool's
// sixteen workers read them (a thread each: Open, then the whole body under
// MaxPageBytes, each page held until every read has ended), from a local
// server, for two kinds of page:
// - a gzip bomb: 200 MiB of zeros in about 200 KB (Content-Encoding: gzip);
// - an uncompressed page of 48 MiB, chunked, so that no length refuses it
//   before its body.
// Each round of sixteen runs in a child process of its own, which prints its
// peak resident size (VmHWM), the same above the idle process, the wall time
// and how the reads ended. Beside it, in the same run, sixteen
// `curl --compressed -s -o /dev/null --max-filesize <cap>` processes at once
// on the same URL: their peak resident sizes summed, the largest, the wall
// time and their exits (GNU time, /usr/bin/time, measures each).
//
//     bench_pages [rounds]

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "Gzip.h"
#include "RawServer.h"
#include "net/InternetClient.h"
#include "net/NetLimits.h"
#include "util/HeapArenas.h"

namespace {

constexpr int Readers = 16; // the check pool's workers in all
constexpr qint64 BombBytes = 200 * 1024 * 1024;
constexpr qint64 PlainBytes = 48 * 1024 * 1024;

long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The page read as the check reads it.
bool readPage(TInternetClient &client, QByteArray &page)
{
    return client.ReadAll(page);
}

// Child: sixteen reads of url at once. Prints "peak_kb idle_kb wall_s", then
// one line per kind of end: "count|words|bytes".
int childRead(const QByteArray &url)
{
    const long idleKb = statusKb("VmRSS:");
    std::mutex lock;
    std::condition_variable allEnded;
    int ended = 0;
    std::map<QString, std::pair<int, qsizetype>> ends; // words: reads, bytes of the last
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> readers;
    for (int i = 0; i < Readers; ++i) {
        readers.emplace_back([&] {
            TInternetClient client;
            client.SetKind(TRequestKind::Page);
            client.SetBodyLimit(MaxPageBytes);
            QByteArray page;
            const bool whole = client.Open(QString::fromLatin1(url)) && readPage(client, page);
            const QString words = whole ? QStringLiteral("read whole") : client.FailureText();
            // Each page is held until every read has ended, as sixteen checks
            // at once would hold theirs while they scan.
            std::unique_lock held(lock);
            auto &end = ends[words];
            ++end.first;
            end.second = page.size();
            if (++ended == Readers)
                allEnded.notify_all();
            allEnded.wait(held, [&] { return ended == Readers; });
        });
    }
    for (std::thread &reader : readers)
        reader.join();
    std::printf("%ld %ld %.2f\n", statusKb("VmHWM:"), idleKb, clock.nsecsElapsed() / 1e9);
    for (const auto &[words, end] : ends)
        std::printf("%d|%s|%lld\n", end.first, qPrintable(words), static_cast<long long>(end.second));
    return 0;
}

struct TChild
{
    pid_t pid = -1;
    int status = -1;
    long maxRssKb = 0;
};

pid_t start(const std::vector<QByteArray> &argv, int outFd)
{
    std::vector<char *> raw;
    for (const QByteArray &arg : argv)
        raw.push_back(const_cast<char *>(arg.constData()));
    raw.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outFd, 1);
        execvp(raw[0], raw.data());
        _exit(127);
    }
    return pid;
}

void finish(TChild &child)
{
    rusage usage{};
    wait4(child.pid, &child.status, 0, &usage);
    child.maxRssKb = usage.ru_maxrss;
}

// Our sixteen reads in a child; its lines.
QList<QByteArray> ourRound(const QByteArray &self, const QByteArray &url)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    TChild child;
    child.pid = start({self, "--read", url}, out[1]);
    close(out[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, got);
    close(out[0]);
    finish(child);
    return text.trimmed().split('\n');
}

// Sixteen curl processes at once on url, each under GNU time, which reports
// its peak resident size (a process forked from this one would count this
// one's pages too): summed and largest peak, wall time, exits.
void curlRound(const QByteArray &url)
{
    QTemporaryDir folder;
    const int devNull = ::open("/dev/null", O_WRONLY);
    QElapsedTimer clock;
    clock.start();
    std::vector<TChild> curls(Readers);
    for (int i = 0; i < Readers; ++i)
        curls[size_t(i)].pid =
            start({"/usr/bin/time", "-f", "%M", "-o",
                   folder.filePath(QStringLiteral("%1.kb").arg(i)).toLocal8Bit(), "curl", "--compressed",
                   "-s", "-o", "/dev/null", "--max-filesize", QByteArray::number(MaxPageBytes), url},
                  devNull);
    std::map<int, int> exits;
    for (TChild &curl : curls) {
        finish(curl);
        ++exits[WIFEXITED(curl.status) ? WEXITSTATUS(curl.status) : -1];
    }
    const double wall = clock.nsecsElapsed() / 1e9;
    ::close(devNull);
    long summed = 0, largest = 0;
    for (int i = 0; i < Readers; ++i) {
        QFile report(folder.filePath(QStringLiteral("%1.kb").arg(i)));
        // GNU time notes a non-zero exit on a line before the figure.
        const long kb =
            report.open(QIODevice::ReadOnly) ? report.readAll().trimmed().split('\n').last().toLong() : 0;
        summed += kb;
        largest = std::max(largest, kb);
    }
    QByteArray exitText;
    for (const auto &[code, count] : exits)
        exitText += QByteArray::number(count) + " x exit " + QByteArray::number(code) + " ";
    std::printf("  %-24s %8.0f MiB %11s  %6.2f s   %s(largest one %.0f MiB)\n", "curl x16, summed",
                summed / 1024.0, "", wall, exitText.constData(), largest / 1024.0);
}

void pageRows(const char *label, const QByteArray &self, const QByteArray &url, int rounds)
{
    std::printf("%s\n", label);
    long peakest = 0;
    for (int round = 0; round < rounds; ++round) {
        const QList<QByteArray> lines = ourRound(self, url);
        const QList<QByteArray> figures = lines.value(0).split(' ');
        const long peakKb = figures.value(0).toLong(), idleKb = figures.value(1).toLong();
        peakest = std::max(peakest, peakKb);
        QByteArray endText;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> end = lines[i].split('|');
            endText += end.value(0) + " x \"" + end.value(1) + "\" (" +
                       QByteArray::number(end.value(2).toLongLong() / (1024 * 1024)) + " MiB held) ";
        }
        std::printf("  %-24s %8.0f MiB %8.0f MiB  %6.2f s   %s\n", "quorvex, 16 threads", peakKb / 1024.0,
                    (peakKb - idleKb) / 1024.0, figures.value(2).toDouble(), endText.constData());
    }
    curlRound(url);
    std::printf("  largest peak of ours over %d rounds: %.0f MiB\n", rounds, peakest / 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    // As the program does, before any thread starts.
    LimitHeapArenas();
    KeepLargeBlocksMapped();
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--read") == 0)
        return childRead(argv[2]);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    TRawServer server;
    const QByteArray bomb = GzipOfZeros(BombBytes);
    server.setAnswer(QStringLiteral("/bomb.html"),
                     "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                         QByteArray::number(bomb.size()) + "\r\n\r\n" + bomb);
    const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, 'p') + "\r\n";
    server.setAnswer(QStringLiteral("/plain.html"), "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                                        chunk.repeated(int(PlainBytes / 0x10000)) +
                                                        "0\r\n\r\n");

    QFile load(QStringLiteral("/proc/loadavg"));
    const QByteArray loadAverage =
        load.open(QIODevice::ReadOnly) ? load.readAll().trimmed() : QByteArray("?");
    std::printf(
        "sixteen page reads at once under the %lld MiB cap, each round in a process of its own, beside\n"
        "sixteen curl processes at once on the same page (curl streams to /dev/null and holds no page;\n"
        "its --max-filesize sees only an announced length); load average %s\n",
        static_cast<long long>(MaxPageBytes / (1024 * 1024)), loadAverage.constData());
    std::printf("  %-24s %12s %12s  %8s   %s\n", "", "peak RSS", "above idle", "wall", "ends");
    const QByteArray self = QCoreApplication::applicationFilePath().toLocal8Bit();
    pageRows(qPrintable(QStringLiteral("gzip bomb: %1 MiB of zeros in %2 KB")
                            .arg(BombBytes / (1024 * 1024))
                            .arg(bomb.size() / 1024)),
             self, server.url(QStringLiteral("/bomb.html")).toLatin1(), rounds);
    pageRows(qPrintable(QStringLiteral("uncompressed: %1 MiB, chunked").arg(PlainBytes / (1024 * 1024))),
             self, server.url(QStringLiteral("/plain.html")).toLatin1(), rounds);
    return 0;
}
