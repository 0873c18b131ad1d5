// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// Downloads one 64 MiB picture from a local server through the real path
// (the dispatcher, then the download worker) while the main window's event
// loop runs, then the same URL with `curl -s -o <file> <url>`, and prints both
// throughputs, their ratio and the longest stall of the event loop during the
// worker's download.
//
//     bench_download [rounds]

#include <algorithm>
#include <cstdio>
#include <thread>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "TestServer.h"
#include "app/mUnit.h"
#include "download/DownloadQueue.h"
#include "bench/BenchPlatform.h"
#include "download/Dispatcher.h"
#include "download/DownloadPicture.h"
#include "net/InternetClient.h"

namespace {

constexpr qint64 PictureSize = 64 * 1024 * 1024;

struct TRound
{
    double workerMiBs = 0;
    double curlMiBs = 0;
    double clientMiBs = 0;
    double curlOwnMiBs = 0;
    qint64 longestStallMs = 0;
};

double MiBPerSecond(qint64 bytes, qint64 nanoseconds)
{
    return double(bytes) / (1024.0 * 1024.0) / (double(nanoseconds) / 1e9);
}

// One download through the queue; the event loop runs meanwhile, and a 1 ms
// timer measures the longest gap between two of its turns.
bool WorkerDownload(const QString &url, const QString &folder, double &mibs, qint64 &longestStallMs)
{
    DownloadQueue.Append({{url, std::make_shared<Tpictodownload>(url, folder)}});

    QEventLoop loop;
    QElapsedTimer sinceLastTurn;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        longest = std::max(longest, sinceLastTurn.restart());
        if (!Dispatcher().IsWorking())
            loop.quit();
    });

    QElapsedTimer clock;
    clock.start();
    sinceLastTurn.start();
    ticker.start();
    Dispatcher().Wake();
    loop.exec();
    const qint64 elapsed = clock.nsecsElapsed();

    longestStallMs = longest;
    mibs = MiBPerSecond(PictureSize, elapsed);
    return QFileInfo(folder + QStringLiteral("picture.jpg")).size() == PictureSize;
}

// The internet client alone, on a thread of its own: every piece read and
// dropped. Tells the client's share of the worker's time.
bool ClientOnly(const QString &url, double &mibs)
{
    qint64 total = 0;
    QElapsedTimer clock;
    clock.start();
    std::thread reader([&] {
        TInternetClient client;
        if (!client.Open(url))
            return;
        char buffer[TInternetClient::PieceSize];
        while (const qint64 got = client.Read(buffer, sizeof buffer))
            total += got;
    });
    reader.join();
    mibs = MiBPerSecond(PictureSize, clock.nsecsElapsed());
    return total == PictureSize;
}

// curl's figure as seen from here (process start to exit) and by its own
// timer (the transfer alone).
bool CurlDownload(const QString &url, const QString &path, double &mibs, double &ownMibs)
{
    QProcess curl;
    QElapsedTimer clock;
    clock.start();
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), path,
                                        QStringLiteral("-w"), QStringLiteral("%{time_total}"), url});
    if (!curl.waitForFinished(120000) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
        return false;
    mibs = MiBPerSecond(PictureSize, clock.nsecsElapsed());
    const double seconds = curl.readAllStandardOutput().trimmed().toDouble();
    ownMibs = seconds > 0 ? double(PictureSize) / (1024.0 * 1024.0) / seconds : 0;
    return QFileInfo(path).size() == PictureSize;
}

} // namespace

int main(int argc, char *argv[])
{
    OffscreenWithoutDisplay();
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    QTemporaryDir settings;
    QTemporaryDir downloads;
    if (!settings.isValid() || !downloads.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const TRunOptions run{settings.filePath(QStringLiteral("settings.ini"))};
    const QString folder = downloads.path() + QLatin1Char('/');

    TTestServer server;
    TTestServer::TRoute route;
    route.body = QByteArray(PictureSize, 'q');
    server.setRoute(QStringLiteral("/src/picture.jpg"), route);
    const QString url = server.url(QStringLiteral("/src/picture.jpg"));

    auto *form = new TmainForm(run);
    form->show();
    QEventLoop settle;
    QTimer::singleShot(100, &settle, &QEventLoop::quit);
    settle.exec();

    std::printf("64 MiB from %s\n", qPrintable(url));
    std::printf("round  worker MiB/s  curl MiB/s  ratio  longest stall ms  | curl by its timer  ratio  "
                "client alone\n");
    QList<TRound> results;
    for (int i = 0; i < rounds; ++i) {
        TRound round;
        QFile::remove(folder + QStringLiteral("picture.jpg"));
        if (!WorkerDownload(url, folder, round.workerMiBs, round.longestStallMs)) {
            std::fprintf(stderr, "the worker's download failed\n");
            return 1;
        }
        const QString curlPath = folder + QStringLiteral("curl.jpg");
        if (!CurlDownload(url, curlPath, round.curlMiBs, round.curlOwnMiBs)) {
            std::fprintf(stderr, "curl failed\n");
            return 1;
        }
        QFile::remove(curlPath);
        if (!ClientOnly(url, round.clientMiBs)) {
            std::fprintf(stderr, "the client alone failed\n");
            return 1;
        }
        std::printf("%5d  %12.1f  %10.1f  %5.2f  %16lld  | %17.1f  %5.2f  %12.1f\n", i + 1, round.workerMiBs,
                    round.curlMiBs, round.workerMiBs / round.curlMiBs, round.longestStallMs,
                    round.curlOwnMiBs, round.workerMiBs / round.curlOwnMiBs, round.clientMiBs);
        std::fflush(stdout);
        results.append(round);
    }

    auto median = [&](auto field) {
        QList<double> values;
        for (const TRound &round : results)
            values.append(double(field(round)));
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double worker = median([](const TRound &r) { return r.workerMiBs; });
    const double curl = median([](const TRound &r) { return r.curlMiBs; });
    qint64 stall = 0;
    for (const TRound &round : results)
        stall = std::max(stall, round.longestStallMs);
    const double curlOwn = median([](const TRound &r) { return r.curlOwnMiBs; });
    const double client = median([](const TRound &r) { return r.clientMiBs; });
    std::printf("median: worker %.1f MiB/s, curl %.1f MiB/s, ratio %.2f; longest stall %lld ms\n", worker,
                curl, worker / curl, stall);
    std::printf(
        "        curl by its own timer %.1f MiB/s (ratio %.2f); the internet client alone %.1f MiB/s\n",
        curlOwn, worker / curlOwn, client);

    CancelRequested = true;
    delete form;
    return 0;
}
