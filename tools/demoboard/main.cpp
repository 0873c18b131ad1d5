// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The demo board: a local imageboard to try Quorvex against. It listens on
// 127.0.0.1 only, prints the threads' URLs and the image host's base URL, and
// serves until it gets SIGINT, SIGTERM or SIGHUP.

#include <csignal>
#include <cstdio>
#include <exception>
#include <mutex>

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

#include "tools/demoboard/DemoBoard.h"
#include "tools/demoboard/DemoPictures.h"

namespace {

// Turns the command line into the options of a TDemoBoard, has LoadDemoPictures read or draw the
// pictures, and hands both to the board. main then only waits for a stop signal while the board's
// threads do the serving. The signals are blocked before any picture is drawn or any board exists,
// and a draw-only run ends before a board is made. The exit code is 0 after a stop signal or a
// draw-only run, 1 when an exception reaches main, and 2 for a bad number.
std::mutex PrintLock;

void printLine(const QString &line)
{
    // Held over both the write and the flush, so lines from several threads come out whole, one
    // after another.
    std::lock_guard lock(PrintLock);
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    // Standard output is usually fully buffered when it is a pipe or a file; the flush lets a
    // reader there see each line, such as the URLs, at once.
    std::fflush(stdout);
}

// Gives fallback, unchecked, when the option is absent. Otherwise the whole text must parse as a
// number and 0 is accepted: 0.5 passes, while -1, 5s or an empty value prints the error and ends
// the process with code 2.
double positiveNumber(const QCommandLineParser &parser, const QCommandLineOption &option, double fallback)
{
    if (!parser.isSet(option))
        return fallback;
    bool ok = false;
    const double value = parser.value(option).toDouble(&ok);
    if (!ok || value < 0) {
        std::fprintf(stderr, "quorvex_demoboard: --%s takes a number of 0 or more\n",
                     qPrintable(option.names().constFirst()));
        std::exit(2);
    }
    return value;
}

} // namespace

int main(int argc, char *argv[])
{
    // The board draws pictures but never shows a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen while this object is built, so the variable has to be set
    // before it.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("quorvex_demoboard"));

    // Feeds both the numbers shown in the help text and the fallbacks used after parsing, which
    // keeps the two in agreement.
    const TDemoBoardOptions defaults;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A local imageboard to try Quorvex against: two threads with pictures (JPEG, PNG, "
                       "animated GIF, WebP) on 127.0.0.1. Thread 1 gains a post with a picture every few "
                       "seconds and later answers the board's 404 page; thread 2 stays. One picture answers "
                       "503 with Retry-After before it gives its bytes."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port on 127.0.0.1 (default: a free one)."),
                                        QStringLiteral("n"));
    const QCommandLineOption picturesOption(
        QStringLiteral("pictures"),
        QStringLiteral("Folder the pictures are drawn into once and read from later "
                       "(default: ~/.cache/quorvex-demoboard)."),
        QStringLiteral("dir"));
    // A number option whose description names its default in place of %1.
    const auto numberOption = [](const char *name, const char *description, double fallback,
                                 const char *unit) {
        // A whole double is formatted without a fraction, so 20.0 reads as 20 in the help, while
        // 0.5 stays 0.5.
        return QCommandLineOption(QLatin1String(name), QString::fromLatin1(description).arg(fallback),
                                  QLatin1String(unit));
    };
    const QCommandLineOption everyOption = numberOption(
        "post-every", "Thread 1 gains a post with a picture every this many seconds (default %1).",
        defaults.postEverySeconds, "secs");
    const QCommandLineOption goneOption = numberOption(
        "gone-after", "Thread 1 answers the 404 page this many seconds after its first visit (default %1).",
        defaults.goneAfterSeconds, "secs");
    const QCommandLineOption busyOption =
        numberOption("busy-answers", "The busy picture answers 503 this many times first (default %1).",
                     defaults.busyAnswers, "n");
    const QCommandLineOption retryOption =
        numberOption("retry-after", "Seconds given in Retry-After with those answers (default %1).",
                     defaults.retryAfterSeconds, "secs");
    const QCommandLineOption rateOption =
        numberOption("rate", "Send pictures at this many KB/s, 0 for as fast as possible (default %1).",
                     defaults.rateKBps, "kbps");
    const QCommandLineOption quietOption(QStringLiteral("quiet"),
                                         QStringLiteral("Do not print each request."));
    const QCommandLineOption drawOnlyOption(QStringLiteral("draw-only"),
                                            QStringLiteral("Draw the pictures into their folder, then end."));
    parser.addOptions({portOption, picturesOption, everyOption, goneOption, busyOption, retryOption,
                       rateOption, quietOption, drawOnlyOption});
    // Ends the process itself for --help, an unknown option or a missing value, so it must follow
    // addOptions, and the code below sees only options that parsed.
    parser.process(app);

    TDemoBoardOptions options;
    options.port = int(positiveNumber(parser, portOption, 0));
    options.postEverySeconds = positiveNumber(parser, everyOption, defaults.postEverySeconds);
    options.goneAfterSeconds = positiveNumber(parser, goneOption, defaults.goneAfterSeconds);
    options.busyAnswers = int(positiveNumber(parser, busyOption, defaults.busyAnswers));
    options.retryAfterSeconds = int(positiveNumber(parser, retryOption, defaults.retryAfterSeconds));
    // The cast drops the fraction, as for the port and the busy picture's numbers: 99.9 becomes
    // 99. The two thread times above stay fractional.
    options.rateKBps = int(positiveNumber(parser, rateOption, defaults.rateKBps));
    // With --quiet the log callback stays as the defaults have it; the drawing progress and the
    // start-up lines still appear, because they use printLine directly.
    if (!parser.isSet(quietOption))
        options.log = printLine;
    // The generic cache location carries no application name, so the folder's own name is appended
    // here.
    const QString folder = parser.isSet(picturesOption)
                               ? parser.value(picturesOption)
                               : QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                                     QStringLiteral("/quorvex-demoboard");

    // The server's threads inherit this mask, so the stop signals reach only
    // the sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // sigwait also needs the signals blocked in this thread. One that arrives during drawing stays
    // pending, and sigwait then returns at once.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        QList<TDemoPicture> pictures = LoadDemoPictures(QDir(folder).absolutePath(), printLine);
        if (parser.isSet(drawOnlyOption))
            return 0;
        TDemoBoard board(std::move(pictures), options);
        // Both values go in through one arg call, so a percent sign with a digit in the folder's
        // name is not taken for a marker.
        printLine(QStringLiteral("Quorvex demo board: %1 (pictures in %2)")
                      .arg(board.baseUrl(), QDir(folder).absolutePath()));
        printLine(QStringLiteral("Image host base URL: %1").arg(board.imageHostBaseUrl()));
        printLine(QStringLiteral("Thread 1 (a new picture every %1 s, gone %2 s after its first visit): %3")
                      .arg(options.postEverySeconds)
                      .arg(options.goneAfterSeconds)
                      .arg(board.threadUrl(1)));
        printLine(QStringLiteral("Thread 2 (stays): %1").arg(board.threadUrl(2)));
        int signal = 0;
        // The signal is taken here without a handler, so main goes on normally and the board is
        // destroyed at the end of the try block, after the last line is printed.
        sigwait(&stopSignals, &signal);
        printLine(QStringLiteral("Demo board stopped."));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "quorvex_demoboard: %s\n", error.what());
        return 1;
    }
    return 0;
}
