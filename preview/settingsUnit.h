#pragma once

#include <QDialog>

// The settings dialog: slideshow wait time and the picture panel's colour.
// One instance lives for the whole run; the main window owns it.
class TSettingsForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSettingsForm)

public:
    explicit TSettingsForm(QWidget *owner);
};
