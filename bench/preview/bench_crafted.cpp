// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The viewer on crafted files, small files whose headers claim far more than
// they hold, beside `djpeg` on the same files in the same run:
// - each file decoded by the viewer's decoder in a child process of its own,
//   fitted into 800 x 600 and at actual size: whether it shows, the memory
//   it took above the idle process, its CPU time;
// - djpeg on the same file, once as it comes (-scale 1/8 for the fitted row)
//   and once with its own guards (-strict -maxscans 500 -maxmemory 256M);
//   on the icon too, though it reads no icons: it says so and takes nothing;
// - each JPEG decoded at 1/8 by the viewer's libjpeg decoder alone, the plan
//   skipped, under the memory limit the viewer gives it: what that limit
//   holds by itself;
// - a crafted file queued behind the picture on view, no step taken: the
//   memory the window took within 3 s (the next entry is decoded ahead);
// - an animated GIF with a 5000 x 5000 canvas and one-pixel frames every
//   20 ms playing in the window: the event loop's longest stall and how busy
//   the window's thread was, beside the idle window.
//
//     bench_crafted [--cap-mb N]
//
// Every child runs under an address-space cap (default 6144 MB), so a
// decoder that would take more fails there instead of taking the machine.

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>

#include "BenchWatch.h"
#include "PictureFiles.h"
#include "app/mUnit.h"
#include "preview/JpegDecoder.h"
#include "preview/JpegLayout.h"
#include "preview/PictureDecoder.h"
#include "preview/PictureView.h"

namespace {

constexpr QSize FitBox(800, 600);
constexpr qint64 DefaultCapMb = 6144;

struct TCrafted
{
    const char *name;
    const char *what;
    QByteArray bytes;
};

QList<TCrafted> craftedFiles()
{
    return {
        {"prog60k.jpg", "progressive JPEG claiming 60000x60000", JpegClaiming(QSize(60000, 60000), true)},
        {"prog20k.jpg", "progressive JPEG claiming 20000x20000", JpegClaiming(QSize(20000, 20000), true)},
        {"base60k.jpg", "baseline JPEG claiming 60000x60000", JpegClaiming(QSize(60000, 60000), false)},
        {"base16k.jpg", "baseline JPEG claiming 16000x16000", JpegClaiming(QSize(16000, 16000), false)},
        {"scans500.jpg", "valid progressive 11000x11000 grey, 500 scans", GreyJpeg(QSize(11000, 11000), true, 500)},
        {"scans150.jpg", "valid progressive 4000x4000 grey, 150 scans", GreyJpeg(QSize(4000, 4000), true, 150)},
        {"png60k.png", "PNG claiming 60000x60000", PngClaiming(QSize(60000, 60000))},
        {"grey100mp.jpg", "valid baseline 10000x10000 grey (100 MP)", GreyJpeg(QSize(10000, 10000))},
        {"scan1of3.jpg", "valid baseline 16000x16000, three components, its one scan of one",
         FlatJpeg(QSize(16000, 16000), 3, 1)},
        {"png7500.ico", "ICO whose entry claims 256x256, holding a 7500x7500 PNG",
         IcoHolding(FlatPng(QSize(7500, 7500), QColor(40, 200, 60)), QSize(0, 0))},
    };
}

QByteArray loadAverage()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    return load.open(QIODevice::ReadOnly) ? load.readAll().trimmed() : QByteArray("?");
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

void capAddressSpace(qint64 capMb)
{
    const rlimit cap{rlim_t(capMb) << 20, rlim_t(capMb) << 20};
    setrlimit(RLIMIT_AS, &cap);
}

// Child: one decode. Prints "shown above_kb cpu_s".
int childDecode(const QString &path, bool fit)
{
    const long before = statusKb("VmRSS:");
    resetPeak();
    const double cpu = cpuSeconds(RUSAGE_SELF);
    const TDecodedPicture picture = DecodePicture({path, fit ? FitBox : QSize()});
    std::printf("%d %ld %.3f %dx%d\n", picture.ok ? 1 : 0, statusKb("VmHWM:") - before,
                cpuSeconds(RUSAGE_SELF) - cpu, picture.image.width(), picture.image.height());
    return 0;
}

// Child: one JPEG decoded at 1/8 by DecodeJpeg alone, under the limit the
// viewer gives it beside that image. Prints "decoded above_kb cpu_s", then
// libjpeg's message on a line of its own.
int childLibjpeg(const QString &path)
{
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    TJpegLayout layout;
    if (!ReadJpegLayout(bytes, layout)) {
        std::printf("0 0 0\nmarkers not read\n");
        return 0;
    }
    const long before = statusKb("VmRSS:");
    resetPeak();
    const double cpu = cpuSeconds(RUSAGE_SELF);
    QImage image(JpegScaledSize(layout.size, 1), QImage::Format_RGB32);
    const qint64 imageBytes = qint64(image.width()) * image.height() * 4;
    QString error;
    const bool decoded = DecodeJpeg(bytes, DecodeBudgetBytes - imageBytes, image, &error);
    std::printf("%d %ld %.3f\n%s\n", decoded ? 1 : 0, statusKb("VmHWM:") - before, cpuSeconds(RUSAGE_SELF) - cpu,
                qPrintable(error.left(48)));
    return 0;
}

bool stepShows(TmainForm *form, int timeoutMs)
{
    QEventLoop loop;
    bool shown = false;
    QObject::connect(form, &TmainForm::PictureShown, &loop, [&] {
        shown = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    form->Button_NextPicClick();
    loop.exec();
    return shown;
}

// Child: a small picture on view, path queued after it, no step taken.
// Prints "above_kb" over 3 s.
int childQueued(const QString &small, const QString &path)
{
    TmainForm *form = OpenBenchWindow(FitBox, {small, path});
    if (!stepShows(form, 10000))
        return 1;
    runLoop(200);
    const long before = statusKb("VmRSS:");
    resetPeak();
    runLoop(3000);
    std::printf("%ld\n", statusKb("VmHWM:") - before);
    std::fflush(stdout);
    _exit(0); // not waiting for a decode that may still run
}

struct TPlayFigures
{
    qint64 stallMs;
    int overFrame;
    double busy;
    int frames;
};

TPlayFigures watchWindow(TmainForm *form, int ms)
{
    int frames = 0;
    qint64 lastKey = form->MainImage->Image().cacheKey();
    const TPaintWatch painted(form->MainImage, [&] {
        const qint64 key = form->MainImage->Image().cacheKey();
        frames += key != lastKey ? 1 : 0;
        lastKey = key;
    });
    TStallWatch stalls;
    const double cpu = threadCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    runLoop(ms);
    const TPlayFigures figures{stalls.longestMs(), stalls.overFrame(),
                               (threadCpuSeconds() - cpu) / (clock.nsecsElapsed() / 1e9), frames};
    return figures;
}

// Child: the idle window, then the GIF playing. Prints both.
int childGif(const QString &small, const QString &gif)
{
    TmainForm *form = OpenBenchWindow(FitBox, {small, gif});
    if (!stepShows(form, 10000))
        return 1;
    const TPlayFigures idle = watchWindow(form, 3000);
    const bool shown = stepShows(form, 20000);
    runLoop(500);
    const TPlayFigures playing = watchWindow(form, 5000);
    std::printf("%lld %d %.4f %d %d %lld %d %.4f %d\n", static_cast<long long>(idle.stallMs), idle.overFrame,
                idle.busy, idle.frames, shown ? 1 : 0, static_cast<long long>(playing.stallMs), playing.overFrame,
                playing.busy, playing.frames);
    std::fflush(stdout);
    _exit(0);
}

struct TChild
{
    int status = -1;
    double wall = 0, cpu = 0;
    long maxRssKb = 0;
    QByteArray out, err;
};

// Runs argv under the cap; its output and its resource use.
TChild runChild(const QStringList &argv, qint64 capMb)
{
    TChild child;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        return child;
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
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        capAddressSpace(capMb);
        execvp(raw[0], raw.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    auto drain = [](int fd) {
        QByteArray bytes;
        char buffer[4096];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, got);
        close(fd);
        return bytes;
    };
    child.err = drain(errPipe[0]); // small: read first, then the output
    child.out = drain(outPipe[0]);
    rusage usage{};
    wait4(pid, &child.status, 0, &usage);
    child.wall = clock.nsecsElapsed() / 1e9;
    child.cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    child.maxRssKb = usage.ru_maxrss;
    return child;
}

QString exitText(const TChild &child)
{
    if (WIFSIGNALED(child.status))
        return QStringLiteral("killed by signal %1").arg(WTERMSIG(child.status));
    const int code = WEXITSTATUS(child.status);
    QString text = QStringLiteral("exit %1").arg(code);
    const QByteArray first = child.err.split('\n').value(0).trimmed();
    if (!first.isEmpty())
        text += QStringLiteral(": ") + QString::fromLocal8Bit(first.left(48));
    return text;
}

void djpegRow(const char *label, const QStringList &options, const QString &path, qint64 capMb)
{
    const TChild run = runChild(QStringList{QStringLiteral("djpeg")} + options +
                                    QStringList{QStringLiteral("-outfile"), QStringLiteral("/dev/null"), path},
                                capMb);
    std::printf("    %-28s %9ld MB %8.2f s   %s\n", label, run.maxRssKb / 1024, run.cpu,
                qPrintable(exitText(run)));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString self = QString::fromLocal8Bit(argv[0]);
    if (argc == 4 && qstrcmp(argv[1], "--decode") == 0) {
        QCoreApplication app(argc, argv);
        return childDecode(QString::fromLocal8Bit(argv[2]), qstrcmp(argv[3], "fit") == 0);
    }
    if (argc == 3 && qstrcmp(argv[1], "--libjpeg") == 0) {
        QCoreApplication app(argc, argv);
        return childLibjpeg(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 4 && (qstrcmp(argv[1], "--queued") == 0 || qstrcmp(argv[1], "--gif") == 0)) {
        QApplication app(argc, argv);
        QTemporaryDir settings;
        BenchRunOptions.SettingsFile = settings.filePath(QStringLiteral("settings.ini"));
        const QString small = QString::fromLocal8Bit(argv[2]), path = QString::fromLocal8Bit(argv[3]);
        return qstrcmp(argv[1], "--queued") == 0 ? childQueued(small, path) : childGif(small, path);
    }
    QCoreApplication app(argc, argv);
    const qint64 capMb = argc == 3 && qstrcmp(argv[1], "--cap-mb") == 0 ? atoll(argv[2]) : DefaultCapMb;

    QTemporaryDir folder;
    const QString small = folder.filePath(QStringLiteral("small.jpg"));
    if (!folder.isValid() || !WriteBytes(small, JpegBytes(QSize(64, 48), Qt::darkGreen))) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    std::printf("crafted files, each decoded in a process of its own under a %lld MB address-space cap;\n"
                "memory is the peak resident size above the idle process (djpeg: its whole peak); load average %s\n",
                static_cast<long long>(capMb), loadAverage().constData());
    const QList<TCrafted> files = craftedFiles();
    for (const TCrafted &crafted : files) {
        const QString path = folder.filePath(QLatin1String(crafted.name));
        if (crafted.bytes.isEmpty() || !WriteBytes(path, crafted.bytes)) {
            std::fprintf(stderr, "cannot write %s\n", crafted.name);
            return 1;
        }
        std::printf("\n%s, %lld bytes\n", crafted.what, static_cast<long long>(crafted.bytes.size()));
        for (const bool fit : {true, false}) {
            const TChild run =
                runChild({self, QStringLiteral("--decode"), path, fit ? QStringLiteral("fit") : QStringLiteral("actual")},
                         capMb);
            const QList<QByteArray> fields = run.out.trimmed().split(' ');
            if (fields.size() == 4)
                std::printf("    viewer, %-20s %9ld MB %8.2f s   %s (image %s)\n",
                            fit ? "fitted into 800x600" : "actual size", fields[1].toLong() / 1024,
                            fields[2].toDouble(), fields[0] == "1" ? "shown" : "not shown", fields[3].constData());
            else
                std::printf("    viewer, %-20s %9ld MB %8.2f s   %s\n", fit ? "fitted into 800x600" : "actual size",
                            run.maxRssKb / 1024, run.cpu, qPrintable(exitText(run)));
        }
        if (QByteArray(crafted.name).endsWith(".ico"))
            djpegRow("djpeg, guarded", {QStringLiteral("-strict"), QStringLiteral("-maxscans"), QStringLiteral("500"),
                                        QStringLiteral("-maxmemory"), QStringLiteral("256M")},
                     path, capMb);
        if (QByteArray(crafted.name).endsWith(".jpg")) {
            const TChild alone = runChild({self, QStringLiteral("--libjpeg"), path}, capMb);
            const QList<QByteArray> lines = alone.out.split('\n');
            const QList<QByteArray> fields = lines.first().split(' ');
            const char *label = "viewer's libjpeg alone, 1/8";
            if (fields.size() == 3 && lines.size() >= 2)
                std::printf("    %-28s %9ld MB %8.2f s   %s%s\n", label, fields[1].toLong() / 1024,
                            fields[2].toDouble(), fields[0] == "1" ? "decoded" : "not decoded: ",
                            fields[0] == "1" ? "" : lines[1].constData());
            else
                std::printf("    %-28s %9ld MB %8.2f s   %s\n", label, alone.maxRssKb / 1024, alone.cpu,
                            qPrintable(exitText(alone)));
            djpegRow("djpeg -scale 1/8", {QStringLiteral("-scale"), QStringLiteral("1/8")}, path, capMb);
            djpegRow("djpeg", {}, path, capMb);
            djpegRow("djpeg, guarded", {QStringLiteral("-strict"), QStringLiteral("-maxscans"), QStringLiteral("500"),
                                        QStringLiteral("-maxmemory"), QStringLiteral("256M")},
                     path, capMb);
        }
    }

    std::printf("\nqueued behind the picture on view, no step taken: peak memory above the window within 3 s\n");
    for (const char *name : {"prog20k.jpg", "scans500.jpg"}) {
        const TChild run = runChild({self, QStringLiteral("--queued"), small, folder.filePath(QLatin1String(name))},
                                    capMb);
        std::printf("    %-14s %6ld MB   %s\n", name, run.out.trimmed().toLong() / 1024,
                    run.out.isEmpty() ? qPrintable(exitText(run)) : "");
    }

    const QString gif = folder.filePath(QStringLiteral("canvas.gif"));
    const QByteArray gifBytes = GifWithCanvas(QSize(5000, 5000), 50, 2);
    WriteBytes(gif, gifBytes);
    const TChild play = runChild({self, QStringLiteral("--gif"), small, gif}, capMb);
    const QList<QByteArray> f = play.out.trimmed().split(' ');
    std::printf("\nanimated GIF, 5000x5000 canvas, 50 one-pixel frames of 20 ms, %lld bytes, fitted into 800x600;"
                " load average %s\n",
                static_cast<long long>(gifBytes.size()), loadAverage().constData());
    if (f.size() != 9) {
        std::printf("    %s\n", qPrintable(exitText(play)));
        return 0;
    }
    std::printf("    %-26s %s\n", "", "longest stall  gaps > 16 ms  window thread busy  frames shown");
    std::printf("    %-26s %9s ms %13s %18.1f %% %13s\n", "idle window, 3 s", f[0].constData(), f[1].constData(),
                f[2].toDouble() * 100, f[3].constData());
    std::printf("    %-26s %9s ms %13s %18.1f %% %13s%s\n", "GIF playing, 5 s", f[5].constData(), f[6].constData(),
                f[7].toDouble() * 100, f[8].constData(), f[4] == "1" ? "" : "  (never shown)");
    return 0;
}
