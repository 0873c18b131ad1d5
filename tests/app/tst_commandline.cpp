// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The command line: the program itself run as from a terminal without a
// graphical session (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM), where
// --help, --version and usage errors must answer, and the options the window
// starts with.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "app/CommandLine.h"
#include "app/HandedLinks.h"

namespace {

// What one finished run of the program left behind. The output stays as raw bytes, so the tests
// compare exactly what was written, line ends and UTF-8 included.
struct TRun
{
    // Stays -1 when the program did not start, crashed or ran out of time. No test expects that
    // value, so such a run fails at the first comparison instead of passing with empty output.
    int exitStatus = -1;
    QByteArray output;
    QByteArray error;
};

// locale: a "NAME=VALUE" setting of the user's language, or none.
TRun runProgram(const QStringList &arguments, const QString &locale = QString())
{
    // A copy: the changes below reach only the started program, while the test process keeps its
    // own environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed rather than set to empty, so that a desktop session or a platform chosen for the
    // test run cannot hide that an answer needs a display.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    // Split at the first '=' only: "LANGUAGE=xx:de" gives the name LANGUAGE and the value "xx:de",
    // and a further '=' would stay in the value. An inherited variable of the same name is
    // replaced.
    if (!locale.isEmpty())
        environment.insert(locale.section(QLatin1Char('='), 0, 0), locale.section(QLatin1Char('='), 1));
    QProcess program;
    program.setProcessEnvironment(environment);
    // The arguments go over as a list with no shell between, so spaces, '#' and quotes arrive as
    // written. QUORVEX_PROGRAM has to be a string literal for QStringLiteral to take it.
    program.start(QStringLiteral(QUORVEX_PROGRAM), arguments);
    TRun run;
    // Also false when the program could not be started. The exit code means something only after a
    // normal exit, hence the second check. A program still running after the 60 seconds is killed
    // as the QProcess goes out of scope.
    if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitStatus = program.exitCode();
    run.output = program.readAllStandardOutput();
    run.error = program.readAllStandardError();
    return run;
}

// The whole text expected on standard error for an English message: "Unknown option '-x'." becomes
// the "quorvex: " line followed by the hint line. It is compared for equality, so even one extra
// warning from a library fails the test.
QByteArray usageError(const QByteArray &message)
{
    return "quorvex: " + message + "\nTry 'quorvex --help' for more information.\n";
}

} // namespace

// Two ways of testing: what must be answered in the terminal runs the real program through
// runProgram and looks at its status and streams, while the options for the window are read in
// this process by ReadCommandLine, so that no window has to open.
class tst_CommandLine : public QObject
{
    Q_OBJECT

private slots:
    // --help and -h print the same text to standard output and end with 0;
    // it names every option and how a value is given.
    void help_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")};
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")};
        // The address here is the option's value and not a link; --help must still be seen after
        // it.
        QTest::newRow("after an option with its value") << QStringList{
            QStringLiteral("--image-host"), QStringLiteral("http://127.0.0.1/"), QStringLiteral("--help")};
        // help() expects the usage text for this row too, so --help has to win over --version.
        QTest::newRow("before --version")
            << QStringList{QStringLiteral("--help"), QStringLiteral("--version")};
    }
    void help()
    {
        QFETCH(QStringList, arguments);
        const TRun run = runProgram(arguments);
        QCOMPARE(run.exitStatus, 0);
        QCOMPARE(run.error, QByteArray());
        QVERIFY2(run.output.startsWith("Usage: quorvex [OPTION]... [URL]...\n"), run.output.constData());
        // The leading line break ties each option to the start of its line, and the trailing
        // spaces demand a gap before its description. The order of the options is left open.
        for (const char *line : {"\n      --image-host=URL  ", "\n      --settings=FILE   ",
                                 "\n  -h, --help  ", "\n      --version  "})
            QVERIFY2(run.output.contains(line), line);
        QVERIFY(run.output.endsWith("man quorvex\n"));
    }

    void version()
    {
        const TRun run = runProgram({QStringLiteral("--version")});
        QCOMPARE(run.exitStatus, 0);
        QCOMPARE(run.error, QByteArray());
        // Text that ends in a line break splits into one more, empty, element. Even empty output
        // gives one element, so constFirst() below is valid; at(1) needs the size check before it.
        const QList<QByteArray> lines = run.output.split('\n');
        QCOMPARE(lines.constFirst(), QByteArray("Quorvex " QUORVEX_VERSION));
        QVERIFY(lines.size() >= 2 && lines.at(1).startsWith("Copyright (C) "));
        QVERIFY(run.output.endsWith('\n'));
    }

    // A usage error: one line to standard error, the hint to --help, nothing
    // on standard output, and 2; an error anywhere wins over --help.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("unknown long")
            << QStringList{QStringLiteral("--frobnicate")} << QByteArray("Unknown option '--frobnicate'.");
        QTest::newRow("unknown short")
            << QStringList{QStringLiteral("-x")} << QByteArray("Unknown option '-x'.");
        QTest::newRow("unknown after --help")
            << QStringList{QStringLiteral("--help"), QStringLiteral("--frobnicate")}
            << QByteArray("Unknown option '--frobnicate'.");
        // A single dash starts one-letter options, so the message names just the first letter, -p.
        // Qt must not take the pair for itself before the program reads its arguments.
        QTest::newRow("Qt's own -platform")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")}
            << QByteArray("Unknown option '-p'.");
        QTest::newRow("missing value") << QStringList{QStringLiteral("--image-host")}
                                       << QByteArray("Missing value after '--image-host'.");
        QTest::newRow("value on a switch") << QStringList{QStringLiteral("--version=2")}
                                           << QByteArray("Unexpected value after '--version'.");
        QTest::newRow("an address without its scheme")
            << QStringList{QStringLiteral("i.varnel.org/b/res/1")}
            << QByteArray("Unexpected argument 'i.varnel.org/b/res/1'.");
        // One bad argument refuses the whole command line, even though the link before it is good.
        QTest::newRow("a word after a link")
            << QStringList{QStringLiteral("http://i.varnel.org/b/res/1"), QStringLiteral("pics")}
            << QByteArray("Unexpected argument 'pics'.");
        QStringList tooMany;
        // The <= makes one link more than the limit: with the 100 that the message names, n runs
        // from 0 to 100 and gives 101 links.
        for (int n = 0; n <= MaxHandedLinks; ++n)
            tooMany.append(QStringLiteral("http://i.varnel.org/b/res/%1").arg(n));
        QTest::newRow("one link too many") << tooMany << QByteArray("More than 100 URLs.");
        QTest::newRow("a link too long")
            << QStringList{QStringLiteral("http://i.varnel.org/") + QString(MaxHandedLinkLength - 19, u'a')}
            << QByteArray("A URL longer than 2048 characters.");
        // After "--" nothing is an option any more, so --help counts as a plain argument and is
        // refused for having no URL scheme.
        QTest::newRow("--help after --") << QStringList{QStringLiteral("--"), QStringLiteral("--help")}
                                         << QByteArray("Unexpected argument '--help'.");
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        const TRun run = runProgram(arguments);
        QCOMPARE(run.exitStatus, 2);
        QCOMPARE(run.output, QByteArray());
        QCOMPARE(run.error, usageError(message));
    }

    // The answers come in the user's language, as the usual variables name
    // it: the program's German translation, found beside the program in the
    // build folder, and Qt's own for the parser's messages.
    void inUsersLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("error");
        // The escaped bytes are the German quotation marks in UTF-8. A hex escape takes in every
        // hex digit that follows, so the text right after one must not begin with 0-9 or a-f. The
        // leading line break ends the message this is appended to.
        const QByteArray hint = "\n\xE2\x80\x9Equorvex --help\xE2\x80\x9C gibt weitere Informationen.\n";
        QTest::newRow("LANG, --help")
            << QStringLiteral("LANG=de_DE.UTF-8") << QStringList{QStringLiteral("--help")} << 0
            << QByteArray("Aufruf: quorvex [OPTION]... [URL]...\n") << QByteArray();
        QTest::newRow("LANGUAGE, --version")
            << QStringLiteral("LANGUAGE=de") << QStringList{QStringLiteral("--version")} << 0
            << QByteArray("Quorvex " QUORVEX_VERSION "\nCopyright (C) 2009 Die Quorvex-Entwickler.\n")
            << QByteArray();
        QTest::newRow("LC_ALL, our message")
            << QStringLiteral("LC_ALL=de_DE.UTF-8") << QStringList{QStringLiteral("--frobnicate")} << 2
            << QByteArray() << "quorvex: Unbekannte Option \xE2\x80\x9E--frobnicate\xE2\x80\x9C." + hint;
        // No translation is expected for "xx", so the search has to go on to "de". The straight
        // quotes around the option belong to Qt's wording, unlike the row above.
        QTest::newRow("LANGUAGE with a language before, Qt's message")
            << QStringLiteral("LANGUAGE=xx:de") << QStringList{QStringLiteral("--image-host")} << 2
            << QByteArray() << "quorvex: Nach '--image-host' fehlt der Wert." + hint;
    }
    void inUsersLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitStatus);
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, error);
        const TRun run = runProgram(arguments, locale);
        QCOMPARE(run.exitStatus, exitStatus);
        // Only the beginning is compared, so the --help row can do with the first line of the
        // text; standard error is compared in full.
        QVERIFY2(run.output.startsWith(output), run.output.constData());
        QCOMPARE(run.error, error);
    }

    // What the window starts with; the value may follow with '=' or as the
    // next argument, and the last one given counts. The arguments with a URL
    // scheme are links for the add dialog, in order, whatever their scheme
    // (the dialog refuses all but http and https), up to the bounds.
    void startOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("imageHost");
        QTest::addColumn<QString>("settingsFile");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("none") << QStringList{} << QString() << QString() << QStringList{};
        // The upper-case scheme and the fragment must come through unchanged: the links are
        // expected exactly as typed.
        const QStringList two = {QStringLiteral("http://i.varnel.org/b/res/1"),
                                 QStringLiteral("HTTPS://i.varnel.org/b/res/2#end")};
        QTest::newRow("two links") << two << QString() << QString() << two;
        // The path after --settings is that option's value and must not turn up among the links,
        // which keep their order around it.
        QTest::newRow("links around options")
            << QStringList{two[0], QStringLiteral("--settings"), QStringLiteral("/tmp/s.ini"), two[1]}
            << QString() << QStringLiteral("/tmp/s.ini") << two;
        QTest::newRow("after --") << QStringList{QStringLiteral("--"), two[0]} << QString() << QString()
                                  << QStringList{two[0]};
        QTest::newRow("a file from the desktop, for the dialog to refuse")
            << QStringList{QStringLiteral("file:///home/me/thread.html")} << QString() << QString()
            << QStringList{QStringLiteral("file:///home/me/thread.html")};
        // The accepted side of both bounds, against the two refusals in usageErrors_data: the
        // limit less one short links here, then one more below, 99 + 1 = 100.
        QStringList most;
        for (int n = 0; n < MaxHandedLinks - 1; ++n)
            most.append(QStringLiteral("http://i.varnel.org/b/res/%1").arg(n));
        // The 20 characters of the address and the limit less 20 make exactly the longest link
        // taken: 20 + 2028 = 2048.
        most.append(QStringLiteral("http://i.varnel.org/") + QString(MaxHandedLinkLength - 20, u'a'));
        QTest::newRow("as many as taken, the last as long as taken")
            << most << QString() << QString() << most;
        QTest::newRow("settings file")
            << QStringList{QStringLiteral("--settings"), QStringLiteral("/tmp/my settings.ini")} << QString()
            << QStringLiteral("/tmp/my settings.ini") << QStringList{};
        QTest::newRow("with '='") << QStringList{QStringLiteral("--image-host=http://127.0.0.1:8080/src/")}
                                  << QStringLiteral("http://127.0.0.1:8080/src/") << QString()
                                  << QStringList{};
        QTest::newRow("as next argument")
            << QStringList{QStringLiteral("--image-host"), QStringLiteral("http://a/")}
            << QStringLiteral("http://a/") << QString() << QStringList{};
        QTest::newRow("last image host counts")
            << QStringList{QStringLiteral("--image-host=http://a/"), QStringLiteral("--image-host=http://b/")}
            << QStringLiteral("http://b/") << QString() << QStringList{};
    }
    void startOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, imageHost);
        QFETCH(QString, settingsFile);
        QFETCH(QStringList, links);
        // The program's own name comes first, as in a real argument list, and must not show up in
        // the links. QFETCH made a local copy, so the row itself is unchanged.
        arguments.prepend(QStringLiteral("/usr/bin/quorvex"));
        const TCommandLine options = ReadCommandLine(arguments);
        // Start set and both texts empty mean that the program goes on to its window. An option
        // that was not given is expected as an empty string.
        QVERIFY(options.Start);
        QVERIFY(options.Output.isEmpty() && options.Error.isEmpty());
        QCOMPARE(options.ImageHost, imageHost);
        QCOMPARE(options.SettingsFile, settingsFile);
        QCOMPARE(options.Links, links);
    }
};

// A QCoreApplication is enough to run processes and read arguments, so the test itself needs no
// display either.
QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
