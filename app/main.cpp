#include <QApplication>
#include <QClipboard>
#include <QCommandLineParser>

#include "app/HeapArenas.h"
#include "app/Settings.h"
#include "app/SharedState.h"
#include "app/mUnit.h"
#include "download/DownloadPicture.h"

int main(int argc, char *argv[])
{
    LimitHeapArenas();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvex"));
    // Names the installed quorvex.desktop, whose icon the desktop then shows.
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvex"));
    QApplication::setFont(DesignFont());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Watches imageboard threads and downloads their pictures."));
    parser.addHelpOption();
    const QCommandLineOption imageHost(
        QStringLiteral("image-host"),
        QStringLiteral("Base URL of the image server for this run only (settings.ini is not changed)."),
        QStringLiteral("url"));
    parser.addOption(imageHost);
    const QCommandLineOption clipboardText(
        QStringLiteral("clipboard"),
        QStringLiteral("Put text on the clipboard at start, so that \"Add Varnel thread..\" offers it."),
        QStringLiteral("text"));
    parser.addOption(clipboardText);
    parser.process(app);
    ImageHostBaseUrlOverride = parser.value(imageHost);

    TmainForm form;
    form.show();
    if (parser.isSet(clipboardText))
        QGuiApplication::clipboard()->setText(parser.value(clipboardText));
    const int result = app.exec();

    // Closing the window has cancelled the downloads (the flag is set again in
    // case the loop ended some other way), but a worker may still be removing
    // its partial file. Let it end before the window and the program's statics
    // go, without ever holding up the exit for long.
    CancelRequested = true;
    WaitForDownloadWorkers(300);
    return result;
}
