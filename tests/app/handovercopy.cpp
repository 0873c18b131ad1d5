// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The hand-over part of one start of the program, as main runs it, in a
// process of its own, for the test of two starts:
//
//     handovercopy SETTINGS [LINK]...
//
// Starts the hand-over for the socket of SETTINGS with the links given and
// prints how it went: "handed over" (and exits with 0), "own copy" or
// "listening". A copy that goes on prints each hand-over's links on a line,
// separated by tabs, until it is ended. 2: wrong arguments.

#include <cstdio>

#include <QCoreApplication>
#include <QStringList>

#include "app/LinkHandover.h"

namespace {

void say(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return 2;
    TLinkHandover handover(HandoverSocketPath(arguments.takeFirst()));
    switch (handover.Start(arguments)) {
    case TLinkHandover::TStart::HandedOver:
        say(QStringLiteral("handed over"));
        return 0;
    case TLinkHandover::TStart::OwnCopy:
        say(QStringLiteral("own copy"));
        break;
    case TLinkHandover::TStart::Listening:
        say(QStringLiteral("listening"));
        break;
    }
    QObject::connect(&handover, &TLinkHandover::linksArrived,
                     [](const QStringList &links) { say(links.join(QLatin1Char('\t'))); });
    return QCoreApplication::exec();
}
