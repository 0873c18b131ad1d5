// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocale>

#include "app/CommandLine.h"
#include "app/LinkHandover.h"
#include "app/LinkOffers.h"
#include "app/Settings.h"
#include "app/Translations.h"
#include "app/mUnit.h"
#include "core/SharedState.h"
#include "util/DesignedForms.h"
#include "util/HeapArenas.h"
#include "util/WorkerThreads.h"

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

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvex"));
    // Names the installed quorvex.desktop, whose icon the desktop then shows.
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvex"));
    QApplication::setFont(DesignFont());
    InstallTranslations(QLocale(), ProgramTranslationFolders());

    TRunOptions run;
    run.ImageHostOverride = options.ImageHost;
    if (!options.SettingsFile.isEmpty())
        run.SettingsFile = options.SettingsFile;
    // Links go to the copy that runs with the same settings file, if one does.
    TLinkHandover handover(HandoverSocketPath(run.SettingsFile));
    if (handover.Start(options.Links) == TLinkHandover::TStart::HandedOver)
        return 0;
    auto form = std::make_unique<TmainForm>(run);
    QObject::connect(&handover, &TLinkHandover::linksArrived, form.get(), [&form](const QStringList &links) {
        BringToFront(*form);
        form->OfferLinks(links);
    });
    form->show();
    form->OfferLinks(options.Links);
    const int result = app.exec();
    // One deadline for every wait from here on (ExitWaitMs).
    const QDeadlineTimer deadline(ExitWaitMs);
    // The window goes first: its viewer abandons the decodes it started and
    // waits for them, within the deadline.
    form.reset();

    // Closing the window has cancelled the requests (the flag is set again in
    // case the loop ended some other way); every wait of a request ends on it
    // within a fraction of a second. The download worker may still be removing
    // its partial file, a check be leaving curl, a decode be finishing its
    // picture. They get a little while to end; whatever still runs then is
    // left behind, and the process ends without tearing down its statics and
    // libraries under it.
    CancelRequested = true;
    if (!WaitForWorkerThreads(int(deadline.remainingTime()))) {
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
