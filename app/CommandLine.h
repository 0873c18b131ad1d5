// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>
#include <QStringList>

// The command line, read in main before the application object exists, so
// that --help, --version and a mistyped option need no display. Its texts
// come in the language of the translations installed (none: English); main
// reads the line again under a Core application object with them when the
// window does not start. Main thread. Qt's own options (-platform, -style, ...) are not
// taken; their environment variables (QT_QPA_PLATFORM, QT_STYLE_OVERRIDE)
// are.

struct TCommandLine final
{
    // True: start the window with the options below. False: print Output to
    // standard output and Error to standard error, and end with ExitStatus
    // (0 after --help or --version, 2 after a usage error).
    bool Start = true;
    int ExitStatus = 0;
    QString Output;
    QString Error;

    QString ImageHost;    // --image-host URL; empty when not given
    QString SettingsFile; // --settings FILE; empty when not given
    // The arguments that start with a URL scheme, in order, for the add
    // dialog (whose rule refuses any that is no http or https thread URL);
    // at most the bounds of app/HandedLinks.h. Any other argument is a
    // usage error.
    QStringList Links;
};

// arguments: the program's path, then its arguments.
TCommandLine ReadCommandLine(const QStringList &arguments);

// argv as text, decoded as QCoreApplication decodes it.
QStringList ArgumentList(int argc, char *argv[]);
