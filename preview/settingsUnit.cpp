#include "preview/settingsUnit.h"

#include <QColorDialog>

TSettingsForm::TSettingsForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Settings.."));
    // The colour chooser's first four custom colours.
    QColorDialog::setCustomColor(0, QColor(238, 255, 255));
    QColorDialog::setCustomColor(1, QColor(214, 224, 240));
    QColorDialog::setCustomColor(2, QColor(255, 242, 238));
    QColorDialog::setCustomColor(3, QColor(240, 218, 214));
}
