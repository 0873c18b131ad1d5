#include <QApplication>

#include "app/SharedState.h"
#include "app/mUnit.h"
#include "download/DownloadPicture.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvex"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvex"));
    QApplication::setFont(DesignFont());

    TmainForm form;
    form.show();
    const int result = app.exec();

    // Closing the window has cancelled the downloads (the flag is set again in
    // case the loop ended some other way), but a worker may still be removing
    // its partial file. Let it end before the window and the program's statics
    // go, without ever holding up the exit for long.
    CancelRequested = true;
    WaitForDownloadWorkers(300);
    return result;
}
