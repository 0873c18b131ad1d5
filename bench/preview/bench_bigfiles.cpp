// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// Files under picture names that are no pictures, or no files: a sparse
// 1 GiB file of zeros, one of 200 MiB, a 200 MiB file that starts as a PNG
// claiming 60000 x 60000, and a FIFO with no writer. Each is decoded by the
// viewer's decoder (fitted into 800 x 600) in a child process of its own,
// beside `djpeg -outfile /dev/null` on the same file in the same run: how
// long it took, whether it shows, the bytes the process read (rchar of
// /proc/self/io) and its peak resident size above the idle process. A child
// still running after 10 s is killed ("blocked").
//
//     bench_bigfiles

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "BenchWatch.h"
#include "PictureFiles.h"
#include "preview/PictureDecoder.h"

namespace {

constexpr int ChildLimitMs = 10000;

long long readBytes()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// Child: one decode. Prints "shown ms read_bytes above_kb".
int childDecode(const QString &path)
{
    PrepareDecoding();
    const long before = statusKb("VmRSS:");
    resetPeak();
    const long long read = readBytes();
    QElapsedTimer clock;
    clock.start();
    const TDecodedPicture picture = DecodePicture({path, QSize(800, 600)});
    const double ms = clock.nsecsElapsed() / 1e6;
    std::printf("%d %.1f %lld %ld\n", picture.ok ? 1 : 0, ms, readBytes() - read,
                statusKb("VmHWM:") - before);
    return 0;
}

struct TRun
{
    bool blocked = false;
    int status = 0;
    double ms = 0;
    long maxRssKb = 0;
    QByteArray out;
};

// Runs argv, killing it after ChildLimitMs.
TRun run(const QStringList &argv)
{
    TRun result;
    int out[2];
    if (pipe(out) != 0)
        return result;
    QList<QByteArray> args;
    for (const QString &arg : argv)
        args << arg.toLocal8Bit();
    std::vector<char *> raw;
    for (QByteArray &arg : args)
        raw.push_back(arg.data());
    raw.push_back(nullptr);
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(out[0]);
        execvp(raw[0], raw.data());
        _exit(127);
    }
    close(out[1]);
    rusage usage{};
    for (;;) {
        const pid_t ended = wait4(pid, &result.status, WNOHANG, &usage);
        if (ended == pid)
            break;
        if (clock.elapsed() > ChildLimitMs) {
            kill(pid, SIGKILL);
            wait4(pid, &result.status, 0, &usage);
            result.blocked = true;
            break;
        }
        usleep(1000);
    }
    result.ms = clock.nsecsElapsed() / 1e6;
    result.maxRssKb = usage.ru_maxrss;
    char buffer[256];
    ssize_t got;
    while (!result.blocked && (got = read(out[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, got);
    close(out[0]);
    return result;
}

bool sparseFile(const QString &path, qint64 bytes, const QByteArray &start)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(start) == start.size() && file.resize(bytes);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--decode") == 0) {
        QCoreApplication app(argc, argv);
        return childDecode(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString zeros1g = folder.filePath(QStringLiteral("zeros-1g.jpg"));
    const QString zeros200m = folder.filePath(QStringLiteral("zeros-200m.jpg"));
    const QString png200m = folder.filePath(QStringLiteral("claims-60000.png"));
    const QString fifo = folder.filePath(QStringLiteral("fifo.jpg"));
    if (!folder.isValid() || !sparseFile(zeros1g, qint64(1) << 30, {}) ||
        !sparseFile(zeros200m, qint64(200) << 20, {}) ||
        !sparseFile(png200m, qint64(200) << 20, PngClaiming(QSize(60000, 60000))) ||
        mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0) {
        std::fprintf(stderr, "cannot make the files\n");
        return 1;
    }
    const QString self = QString::fromLocal8Bit(argv[0]);
    std::printf("%-44s %10s %12s %12s   %s\n", "", "time", "bytes read", "peak above", "");
    for (const auto &[path, what] : {std::pair{zeros1g, "1 GiB of zeros, .jpg (sparse)"},
                                     std::pair{zeros200m, "200 MiB of zeros, .jpg (sparse)"},
                                     std::pair{png200m, "200 MiB, a PNG header claiming 60000x60000"},
                                     std::pair{fifo, "FIFO named .jpg, no writer"}}) {
        std::printf("%s\n", what);
        const TRun viewer = run({self, QStringLiteral("--decode"), path});
        const QList<QByteArray> fields = viewer.out.trimmed().split(' ');
        if (viewer.blocked || fields.size() != 4)
            std::printf("    %-40s %8.0f ms %12s %12s   %s\n", "viewer's decoder", viewer.ms, "?", "?",
                        viewer.blocked ? "blocked: killed" : "failed");
        else
            std::printf("    %-40s %8.1f ms %10.1f MB %9ld MB   %s\n", "viewer's decoder",
                        fields[1].toDouble(), fields[2].toDouble() / (1 << 20), fields[3].toLong() / 1024,
                        fields[0] == "1" ? "shown" : "not shown");
        const TRun djpeg =
            run({QStringLiteral("djpeg"), QStringLiteral("-outfile"), QStringLiteral("/dev/null"), path});
        std::printf("    %-40s %8.1f ms %12s %9ld MB   %s\n", "djpeg (whole process, its whole peak)",
                    djpeg.ms, "", djpeg.maxRssKb / 1024,
                    djpeg.blocked                    ? "blocked: killed"
                    : WEXITSTATUS(djpeg.status) == 0 ? "decoded"
                                                     : "refused");
    }
    return 0;
}
