// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include <cstdio>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLocale>

#include "app/CommandLine.h"
#include "app/Settings.h"
#include "app/Translations.h"
#include "app/mUnit.h"
#include "core/SharedState.h"
#include "download/Dispatcher.h"
#include "util/DesignedForms.h"
#include "util/HeapArenas.h"

int main(int argc, char *argv[])
{
    LimitHeapArenas();
    KeepLargeBlocksMapped();
    // Before the application object, which needs a display.
    TCommandLine options = ReadCommandLine(ArgumentList(argc, argv));
    if (!options.Start) {
        // The answer in the user's language: translations need an application
        // object, and a Core one needs no display.
        QCoreApplication core(argc, argv);
        InstallTranslations(QLocale(), ProgramTranslationFolders());
        options = ReadCommandLine(ArgumentList(argc, argv));
        std::fputs(options.Output.toLocal8Bit().constData(), stdout);
        std::fputs(options.Error.toLocal8Bit().constData(), stderr);
        return options.ExitStatus;
    }
    ImageHostBaseUrlOverride = options.ImageHost;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvex"));
    // Names the installed quorvex.desktop, whose icon the desktop then shows.
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvex"));
    QApplication::setFont(DesignFont());
    InstallTranslations(QLocale(), ProgramTranslationFolders());

    TmainForm form;
    form.show();
    if (options.ClipboardGiven)
        QGuiApplication::clipboard()->setText(options.ClipboardText);
    const int result = app.exec();

    // Closing the window has cancelled the downloads (the flag is set again in
    // case the loop ended some other way), but a worker may still be removing
    // its partial file. Let it end before the window and the program's statics
    // go, without ever holding up the exit for long.
    CancelRequested = true;
    Dispatcher().WaitForWorkers(300);
    return result;
}
