// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include "app/HandedLinks.h"

namespace {

// The name messages give, whatever path the program was started by.
const QString ProgramName = QStringLiteral("quorvex");

// The options as --help shows them, GNU style; the parser below knows the same names.
const char HelpText[] = QT_TRANSLATE_NOOP(
    "CommandLine", "Usage: quorvex [OPTION]... [URL]...\n"
                   "Watch imageboard threads, download every picture posted in them and view them\n"
                   "in a slideshow.\n"
                   "\n"
                   "Each URL, a thread's http or https address, is offered to the add dialog, which\n"
                   "asks once for the download folder and check interval of them all. While a copy\n"
                   "of the program with the same settings file runs, the URLs go to it instead, and\n"
                   "this start ends.\n"
                   "\n"
                   "      --image-host=URL  take URL as the image server's base address for this run\n"
                   "                          only (settings.ini is not changed)\n"
                   "      --settings=FILE   read and write FILE as settings.ini\n"
                   "  -h, --help            display this help and exit\n"
                   "      --version         output version information and exit\n"
                   "\n"
                   "The recently used download folders are kept in settings.ini beside the program,\n"
                   "or in ~/.config/quorvex/settings.ini when that folder cannot be written.\n"
                   "Full documentation: man quorvex\n");

// QT_TRANSLATE_NOOP only marks the text for the translation tools; the lookup happens in
// translated(), when the text is needed.
const char VersionText[] = QT_TRANSLATE_NOOP("CommandLine", "Copyright (C) 2009 The Quorvex developers.\n");

// The context has to stay the one the QT_TRANSLATE_NOOP marks above use: with another, no
// translation is found and the English source text comes back.
QString translated(const char *text)
{
    return QCoreApplication::translate("CommandLine", text);
}

// message comes translated and with its own arguments filled in. The options read so far are left
// out of the result.
TCommandLine UsageError(const QString &message)
{
    TCommandLine result;
    result.Start = false;
    result.ExitStatus = 2;
    // Both values go in by one arg() call, which replaces in a single pass: a "%1" the user typed,
    // quoted in message, stays as typed. Two chained calls would fill it in.
    result.Error =
        QCoreApplication::translate("CommandLine", "%1: %2\nTry '%1 --help' for more information.\n")
            .arg(ProgramName, message);
    return result;
}

// ExitStatus keeps its default 0, so the program ends as a success.
TCommandLine Finished(const QString &output)
{
    TCommandLine result;
    result.Start = false;
    result.Output = output;
    return result;
}

} // namespace

// The checks run before --help and --version are looked at, so "quorvex --help foo" is a usage
// error with status 2, not the help text.
TCommandLine ReadCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    // The third argument, the value's name, is what makes the option take a value; without it the
    // option would be a plain switch. The description stays empty because HelpText describes the
    // options.
    const QCommandLineOption imageHost(QStringLiteral("image-host"), QString(), QStringLiteral("URL"));
    const QCommandLineOption settings(QStringLiteral("settings"), QString(), QStringLiteral("FILE"));
    parser.addOptions({help, version, imageHost, settings});

    // parse() only reports a failure, where process() would print the message and end the program
    // itself. It skips the first argument as the program's path.
    if (!parser.parse(arguments)) {
        // Qt names an unknown option without its dashes; say it as it was typed.
        const QStringList unknown = parser.unknownOptionNames();
        // No unknown name means another mistake, such as --settings without its value; Qt's own
        // text tells which.
        if (unknown.isEmpty())
            return UsageError(parser.errorText());
        // Only the first unknown option is reported. Qt reads "-foo" as the short options f, o and
        // o, so the message names "-f"; "--foo" is named in full.
        const QString &name = unknown.constFirst();
        return UsageError(QCoreApplication::translate("CommandLine", "Unknown option '%1%2'.")
                              .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
    }
    const QStringList links = parser.positionalArguments();
    // An empty argument has no scheme either and is refused here.
    for (const QString &argument : links)
        if (!HasUrlScheme(argument))
            return UsageError(
                QCoreApplication::translate("CommandLine", "Unexpected argument '%1'.").arg(argument));
    switch (CheckLinkBounds(links)) {
    case TLinkBound::Kept:
        break;
    case TLinkBound::TooManyLinks:
        return UsageError(
            QCoreApplication::translate("CommandLine", "More than %1 URLs.").arg(MaxHandedLinks));
    case TLinkBound::LinkTooLong:
        return UsageError(QCoreApplication::translate("CommandLine", "A URL longer than %1 characters.")
                              .arg(MaxHandedLinkLength));
    }
    // With both options given, help wins.
    if (parser.isSet(help))
        return Finished(translated(HelpText));
    if (parser.isSet(version))
        return Finished(QStringLiteral("Quorvex " QUORVEX_VERSION "\n") + translated(VersionText));

    TCommandLine result;
    // An option given twice counts with its last value: "--settings=a --settings=b" reads b.
    result.ImageHost = parser.value(imageHost);
    result.SettingsFile = parser.value(settings);
    result.Links = links;
    return result;
}

// The program's path stays first in the list, where ReadCommandLine expects it.
QStringList ArgumentList(int argc, char *argv[])
{
    QStringList list;
    list.reserve(argc);
    for (int n = 0; n < argc; ++n)
        list.append(QString::fromLocal8Bit(argv[n]));
    return list;
}
