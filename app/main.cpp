#include <QApplication>

#include "app/mUnit.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvex"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvex"));
    QApplication::setFont(DesignFont());

    TmainForm form;
    form.show();
    return app.exec();
}
