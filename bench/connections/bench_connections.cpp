// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// A burst of small pictures (200 of about 50 KB) from one host, fetched one
// after the other, over plain HTTP and HTTPS, each directly on loopback and
// through a relay that holds every chunk 25 ms each way (a 50 ms round trip).
// Side by side in each setting:
// - the program: the pictures queued at once, fetched through the dispatcher
//   and the download worker with the window's event loop running;
// - `curl -K` with every URL in one process (it keeps its connection);
// - one `curl` process per picture (a new connection and handshake each).
// Printed: pictures per second and the TCP connections the server saw for
// each, both from the server's access log: the rate over the span from the
// first request's arrival to the end of the last answer, so that starting a
// process or noticing the end costs no side anything; for the program the
// span ends when its last picture has its name, if that comes later (its
// finisher names pictures while the next ones come). The server is nginx
// (keep-alive as it comes); the certificate is made at the start and trusted
// for this run only.
//
//     bench_connections [--rounds 1] [--pictures 200] [--delay-ms 25] [--no-single] [--no-latency]
//
// The pictures, the program's and curl's, are written under the temporary
// folder (TMPDIR), whose file system is printed: a picture is flushed to the
// disk before it takes its name and its folder after, which costs nothing on
// tmpfs and a few writes to the disk and the disk's cache flush on a disk,
// where curl -K flushes nothing. When TMPDIR is on a disk, the loopback
// settings are run on tmpfs (/dev/shm) too, and their aims judged there; the
// disk's figures stand beside them, with the flushes alone timed on that disk.
//
// On a busy machine a burst on loopback takes a few dozen milliseconds and its
// rate varies from round to round by half or more; the ratios are taken in
// each round (the clients one right after the other, their order swapped every
// other round) and their median over the rounds is set against the aims.

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>

#include "DiskFlushes.h"
#include "LatencyProxy.h"
#include "NginxServer.h"
#include "app/mUnit.h"
#include "download/DownloadQueue.h"
#include "bench/BenchPlatform.h"
#include "core/SharedState.h"
#include "core/Tpictodownload.h"
#include "download/Dispatcher.h"
#include "util/WorkerThreads.h"
#include "net/InternetClient.h"

namespace {

// One client's run over the whole burst.
struct TFigures
{
    double seconds = -1; // the server's span; < 0: the run failed
    int connections = -1;
    int stored = 0; // pictures on disk byte for byte
    // The program: when its last picture had its name, the download worker
    // and the finisher idle (seconds since the epoch); 0 for the others.
    double storedAt = 0;

    double perSecond(int pictures) const { return seconds > 0 ? pictures / seconds : 0; }
};

enum TClient { Program, CurlConfig, CurlEach, ClientCount };
const char *const ClientNames[ClientCount] = {"program", "curl -K", "curl per picture"};

struct TSetting
{
    bool tls;
    bool latency;
    QString folder;        // where the pictures go
    QByteArray fileSystem; // its type
};

// The pictures and where they are served from.
struct TBurst
{
    QString root;                // the folder nginx serves
    QStringList names;           // "src/0001.jpg", ...
    QList<QByteArray> bodies;
    QString certificate;         // PEM, for curl and the program
    QString key;
};

// Bodies of about 50 KB that do not compress.
TBurst MakeBurst(const QString &dir, int count)
{
    TBurst burst;
    burst.root = dir + QStringLiteral("/www");
    QDir().mkpath(burst.root + QStringLiteral("/src"));
    quint64 state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < count; ++i) {
        QByteArray body(45000 + (i * 997) % 10000, Qt::Uninitialized);
        for (char &byte : body) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            byte = char(state);
        }
        const QString name = QStringLiteral("src/%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0'));
        QFile file(burst.root + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(body);
        burst.names.append(name);
        burst.bodies.append(body);
    }
    return burst;
}

// A certificate for 127.0.0.1, made for this run.
bool MakeCertificate(TBurst &burst, const QString &dir)
{
    burst.certificate = dir + QStringLiteral("/cert.pem");
    burst.key = dir + QStringLiteral("/key.pem");
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-keyout"), burst.key, QStringLiteral("-out"),
                   burst.certificate, QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1")});
    return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

int StoredIdentical(const TBurst &burst, const QString &folder)
{
    int identical = 0;
    for (qsizetype i = 0; i < burst.names.size(); ++i) {
        QFile file(folder + QLatin1Char('/') + burst.names[i].section(QLatin1Char('/'), -1));
        identical += file.open(QIODevice::ReadOnly) && file.readAll() == burst.bodies[i] ? 1 : 0;
    }
    return identical;
}

// How the program's pictures are asked for in this bench.
TClientOptions BenchClient;

bool QueueDrained()
{
    if (Dispatcher().IsWorking())
        return false;
    return DownloadQueue.Count() == 0;
}

// Every picture queued at once, then fetched by the download worker one after
// the other while the window's event loop runs.
TFigures ProgramRun(const QStringList &urls, const QString &folder)
{
    QDir().mkpath(folder);
    QList<TDownloadQueueEntry> entries;
    for (const QString &url : urls)
        entries.append({url, std::make_shared<Tpictodownload>(url, folder + QLatin1Char('/'), nullptr, nullptr, BenchClient)});
    DownloadQueue.Append(entries);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QElapsedTimer clock;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (QueueDrained() || clock.elapsed() > 600000)
            loop.quit();
    });
    clock.start();
    poll.start();
    Dispatcher().Wake();
    // The moment the last picture has its name, beside the event loop.
    double storedAt = 0;
    std::thread waiter([&] {
        if (WaitForWorkerThreads(600000))
            storedAt = double(QDateTime::currentMSecsSinceEpoch()) / 1e3;
    });
    loop.exec();
    waiter.join();
    TFigures figures;
    figures.seconds = double(clock.nsecsElapsed()) / 1e9;
    figures.storedAt = storedAt;
    return figures;
}

bool RunCurl(const QStringList &arguments)
{
    QProcess curl;
    curl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    curl.start(QStringLiteral("curl"), arguments);
    return curl.waitForFinished(600000) && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
}

QStringList CurlTrust(const TSetting &setting, const TBurst &burst)
{
    return setting.tls ? QStringList{QStringLiteral("--cacert"), burst.certificate} : QStringList();
}

// All URLs in one curl process, one after the other.
TFigures CurlConfigRun(const TSetting &setting, const TBurst &burst, const QStringList &urls, const QString &folder)
{
    QDir().mkpath(folder);
    QFile config(folder + QStringLiteral(".cfg"));
    if (!config.open(QIODevice::WriteOnly))
        return {};
    for (qsizetype i = 0; i < urls.size(); ++i)
        config.write(QStringLiteral("url = \"%1\"\noutput = \"%2/%3\"\n")
                         .arg(urls[i], folder, burst.names[i].section(QLatin1Char('/'), -1))
                         .toUtf8());
    config.close();
    QElapsedTimer clock;
    clock.start();
    const bool ok = RunCurl(QStringList{QStringLiteral("-s"), QStringLiteral("-S")} + CurlTrust(setting, burst) +
                            QStringList{QStringLiteral("-K"), config.fileName()});
    TFigures figures;
    if (ok)
        figures.seconds = double(clock.nsecsElapsed()) / 1e9;
    return figures;
}

// One curl process per picture.
TFigures CurlEachRun(const TSetting &setting, const TBurst &burst, const QStringList &urls, const QString &folder)
{
    QDir().mkpath(folder);
    QElapsedTimer clock;
    clock.start();
    for (qsizetype i = 0; i < urls.size(); ++i) {
        const QString path = folder + QLatin1Char('/') + burst.names[i].section(QLatin1Char('/'), -1);
        if (!RunCurl(QStringList{QStringLiteral("-s"), QStringLiteral("-S")} + CurlTrust(setting, burst) +
                     QStringList{QStringLiteral("-o"), path, urls[i]}))
            return {};
    }
    TFigures figures;
    figures.seconds = double(clock.nsecsElapsed()) / 1e9;
    return figures;
}

double Median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString Rate(const TFigures &figures, int pictures)
{
    if (figures.seconds < 0)
        return QStringLiteral("failed");
    return QStringLiteral("%1/s (%2 conn.)")
        .arg(figures.perSecond(pictures), 0, 'f', figures.perSecond(pictures) < 100 ? 1 : 0)
        .arg(figures.connections);
}

} // namespace

int main(int argc, char *argv[])
{
    OffscreenWithoutDisplay();
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A burst of small pictures beside curl, with and without latency."));
    parser.addHelpOption();
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Rounds (a new server each)."),
                                          QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption picturesOption(QStringLiteral("pictures"), QStringLiteral("Pictures of the burst."),
                                            QStringLiteral("n"), QStringLiteral("200"));
    const QCommandLineOption delayOption(QStringLiteral("delay-ms"), QStringLiteral("Delay each way of the relay."),
                                         QStringLiteral("ms"), QStringLiteral("25"));
    const QCommandLineOption noSingleOption(QStringLiteral("no-single"),
                                            QStringLiteral("Leave out one curl process per picture."));
    const QCommandLineOption noLatencyOption(QStringLiteral("no-latency"),
                                             QStringLiteral("Leave out the settings through the relay."));
    parser.addOptions({roundsOption, picturesOption, delayOption, noSingleOption, noLatencyOption});
    parser.process(app);
    const int rounds = std::max(1, parser.value(roundsOption).toInt());
    const int pictures = std::clamp(parser.value(picturesOption).toInt(), 1, 10000);
    const int delayMs = std::max(1, parser.value(delayOption).toInt());
    const bool single = !parser.isSet(noSingleOption);
    const bool latency = !parser.isSet(noLatencyOption);

    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    const TRunOptions run{work.filePath(QStringLiteral("settings.ini"))};
    TBurst burst = MakeBurst(work.path(), pictures);
    if (!MakeCertificate(burst, work.path())) {
        std::fprintf(stderr, "openssl could not make a certificate\n");
        return 2;
    }
    // The program's pictures are asked for trusting the bench's own authority.
    BenchClient.CertificateFile = QFile::encodeName(burst.certificate);

    auto *form = new TmainForm(run);
    form->show();
    QEventLoop settle;
    QTimer::singleShot(100, &settle, &QEventLoop::quit);
    settle.exec();

    // Where the pictures go: under TMPDIR and, when that is a disk, also where
    // flushes cost nothing (tmpfs), so that the loopback aims are judged on
    // the program's own work and the disk's figures stand beside them.
    const QByteArray diskType = QStorageInfo(work.path()).fileSystemType();
    std::unique_ptr<QTemporaryDir> memory;
    if (diskType != "tmpfs" && QStorageInfo(QStringLiteral("/dev/shm")).fileSystemType() == "tmpfs") {
        memory = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/bench_connections-XXXXXX"));
        if (!memory->isValid())
            memory.reset();
    }
    const QString delayName = QStringLiteral("%1 ms each way").arg(delayMs);
    QList<TSetting> settings;
    for (const bool tls : {false, true}) {
        settings.append({tls, false, work.path(), diskType});
        if (memory)
            settings.append({tls, false, memory->path(), "tmpfs"});
    }
    if (latency)
        for (const bool tls : {false, true})
            settings.append({tls, true, work.path(), diskType});
    const auto settingName = [&](const TSetting &setting) {
        return QLatin1String(setting.tls ? "HTTPS, " : "HTTP, ") +
               (setting.latency ? delayName : QStringLiteral("loopback")) + QStringLiteral(", ") +
               QString::fromLatin1(setting.fileSystem);
    };
    const qsizetype settingCount = settings.size();
    std::vector<std::array<QList<TFigures>, ClientCount>> results(static_cast<size_t>(settingCount));

    std::printf("%d pictures of 45-55 KB from one nginx on 127.0.0.1, one after the other; relay: %s\n",
                pictures, qPrintable(delayName));
    std::printf("written under %s (%s)%s\n", qPrintable(work.path()), diskType.constData(),
                memory ? qPrintable(QStringLiteral(" and %1 (tmpfs)").arg(memory->path())) : "");
    const double flushOne = DiskFlushMsPerFile(work.path(), pictures, 1, 50000);
    const double flushGroups = DiskFlushMsPerFile(work.path(), pictures, 16, 50000);
    std::printf(
        "the flushes alone on %s: %.3f ms a file of 50 KB one by one, %.3f ms in groups of 16 (written, "
        "fdatasync, renamed; the folder's fsync after each group; curl -K flushes nothing)\n",
        diskType.constData(), flushOne, flushGroups);
    std::printf("%-30s %-22s %-22s %-22s %9s %11s\n", "setting", "program", "curl -K", "curl per picture",
                "/curl -K", "/per pict.");
    std::fflush(stdout);
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString serverDir = work.filePath(QStringLiteral("nginx%1").arg(round));
        const TNginxServer nginx(burst.root, serverDir, burst.certificate, burst.key);
        if (!nginx.isRunning()) {
            std::fprintf(stderr, "%s\n", qPrintable(nginx.why()));
            delete form;
            return 2;
        }
        for (qsizetype s = 0; s < settingCount; ++s) {
            const TSetting &setting = settings[s];
            const int serverPort = setting.tls ? nginx.httpsPort() : nginx.httpPort();
            std::unique_ptr<TLatencyProxy> proxy;
            if (setting.latency)
                proxy = std::make_unique<TLatencyProxy>(serverPort, delayMs);
            const int port = proxy ? proxy->port() : serverPort;
            QStringList urls;
            for (const QString &name : std::as_const(burst.names))
                urls.append(QStringLiteral("%1://127.0.0.1:%2/%3")
                                .arg(QLatin1String(setting.tls ? "https" : "http"))
                                .arg(port)
                                .arg(name));

            const QString base = setting.folder + QStringLiteral("/r%1s%2").arg(round).arg(s);
            TFigures figures[ClientCount];
            // Every other round the other way round, so that neither side always comes first.
            for (int i = 0; i < ClientCount; ++i) {
                const int c = round % 2 == 0 ? i : ClientCount - 1 - i;
                if (c == CurlEach && !single)
                    continue;
                const QString folder = base + QLatin1Char('-') + QString::number(c);
                const qint64 mark = nginx.logMark();
                switch (c) {
                case Program:
                    figures[c] = ProgramRun(urls, folder);
                    break;
                case CurlConfig:
                    figures[c] = CurlConfigRun(setting, burst, urls, folder);
                    break;
                default:
                    figures[c] = CurlEachRun(setting, burst, urls, folder);
                    break;
                }
                const TNginxServer::TRunLog log = nginx.runSince(mark, pictures);
                figures[c].connections = log.connections;
                // The program's pictures are done once they have their names,
                // which may come after the last answer.
                if (figures[c].seconds > 0)
                    figures[c].seconds = std::max(log.last, figures[c].storedAt) - log.first;
                figures[c].stored = StoredIdentical(burst, folder);
                if (figures[c].stored != pictures || log.requests != pictures) {
                    std::fprintf(stderr, "%s, %s: %d of %d pictures stored byte for byte\n",
                                 qPrintable(settingName(setting)), ClientNames[c], figures[c].stored,
                                 pictures);
                    figures[c].seconds = -1;
                    ++failures;
                }
                results[size_t(s)][c].append(figures[c]);
                QDir(folder).removeRecursively();
                QFile::remove(folder + QStringLiteral(".cfg"));
            }
            const double program = figures[Program].perSecond(pictures);
            std::printf(
                "%-30s %-22s %-22s %-22s %9.2f %11s\n", qPrintable(settingName(setting)),
                qPrintable(Rate(figures[Program], pictures)), qPrintable(Rate(figures[CurlConfig], pictures)),
                single ? qPrintable(Rate(figures[CurlEach], pictures)) : "-",
                figures[CurlConfig].seconds > 0 ? program / figures[CurlConfig].perSecond(pictures) : 0.0,
                single && figures[CurlEach].seconds > 0
                    ? qPrintable(QString::number(program / figures[CurlEach].perSecond(pictures), 'f', 2))
                    : "-");
            std::fflush(stdout);
        }
    }

    // Medians over the rounds, against the aims.
    const auto medianRate = [&](qsizetype s, int c) {
        QList<double> rates;
        for (const TFigures &figures : std::as_const(results[size_t(s)][c]))
            if (figures.seconds > 0)
                rates.append(figures.perSecond(pictures));
        return Median(rates);
    };
    const auto mostConnections = [&](qsizetype s, int c) {
        int most = -1;
        for (const TFigures &figures : std::as_const(results[size_t(s)][c]))
            most = std::max(most, figures.connections);
        return most;
    };
    // The program's rate over a client's in each round, and their median.
    const auto medianRatio = [&](qsizetype s, int c) {
        const QList<TFigures> &programs = results[size_t(s)][Program];
        const QList<TFigures> &others = results[size_t(s)][c];
        QList<double> ratios;
        for (qsizetype r = 0; r < programs.size() && r < others.size(); ++r)
            if (programs[r].seconds > 0 && others[r].seconds > 0)
                ratios.append(programs[r].perSecond(pictures) / others[r].perSecond(pictures));
        return Median(ratios);
    };
    if (rounds > 1) {
        std::printf(
            "\nmedians of %d rounds (pictures/s; most connections in a round; the ratios are the medians of "
            "each round's)\n",
            rounds);
        for (qsizetype s = 0; s < settingCount; ++s)
            std::printf(
                "%-30s program %.1f (%d)  curl -K %.1f (%d)  curl per picture %.1f (%d)  program/curl -K "
                "%.2f  program/curl per picture %.2f\n",
                qPrintable(settingName(settings[s])), medianRate(s, Program), mostConnections(s, Program),
                medianRate(s, CurlConfig), mostConnections(s, CurlConfig), medianRate(s, CurlEach),
                mostConnections(s, CurlEach), medianRatio(s, CurlConfig), medianRatio(s, CurlEach));
    }

    // The loopback aims are judged where flushes cost nothing; the disk's
    // loopback figures, whose flushes curl does not make, stand beside them.
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    const auto ratios = [&](bool latent, const QByteArray &fileSystem, double aim) {
        QStringList parts;
        bool met = true;
        for (qsizetype s = 0; s < settingCount; ++s) {
            if (settings[s].latency != latent || settings[s].fileSystem != fileSystem)
                continue;
            const double ratio = medianRatio(s, CurlConfig);
            met = met && ratio >= aim;
            parts.append(QStringLiteral("%1 %2")
                             .arg(QLatin1String(settings[s].tls ? "HTTPS" : "HTTP"))
                             .arg(ratio, 0, 'f', 2));
        }
        return std::make_pair(parts.join(QStringLiteral(", ")), met);
    };
    const QByteArray freeFlushes = memory ? QByteArray("tmpfs") : diskType;
    const auto loopback = ratios(false, freeFlushes, 0.9);
    std::printf("\naims: loopback on %s, program/curl -K %s (>= 0.9: %s)", freeFlushes.constData(),
                qPrintable(loopback.first), verdict(loopback.second));
    if (memory)
        std::printf(
            ";\n      beside it on %s, not judged (the program flushes each picture, curl -K nothing): %s",
            diskType.constData(), qPrintable(ratios(false, diskType, 0.9).first));
    if (latency) {
        const auto latent = ratios(true, diskType, 0.95);
        std::printf(";\n      %s on %s, program/curl -K %s (>= 0.95: %s)", qPrintable(delayName),
                    diskType.constData(), qPrintable(latent.first), verdict(latent.second));
        if (single)
            std::printf(", HTTPS program/curl per picture %.2f (>= 3: %s)",
                        medianRatio(settingCount - 1, CurlEach),
                        verdict(medianRatio(settingCount - 1, CurlEach) >= 3));
    }
    int programConnections = 0;
    for (qsizetype s = 0; s < settingCount; ++s)
        programConnections = std::max(programConnections, mostConnections(s, Program));
    std::printf(";\n      the program's connections for %d pictures: at most %d (<= 2: %s)\n", pictures,
                programConnections, verdict(programConnections >= 0 && programConnections <= 2));
    std::fflush(stdout);

    CancelRequested = true;
    delete form;
    return failures == 0 ? 0 : 1;
}
