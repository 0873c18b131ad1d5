// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <optional>

#include <QColor>
#include <QDialog>
#include <QStringList>

#include "preview/ViewSettings.h"

class QCheckBox;
class QColorDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TUpDown;

// The settings dialog: the slideshow's wait time, the picture panel's
// background colour and whether the watched threads are kept between runs
// (TViewSettings). It edits values only: the main window
// passes its settings in (SetValues) before it opens the dialog, and takes
// each change back out (Values) when Edited tells of it, at once, while the
// dialog is still open; the window keeps them and applies them to the viewer.
// One instance lives for the whole run (the main window creates it hidden and
// owns it). Window's thread only.
class TSettingsForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSettingsForm)

public:
    explicit TSettingsForm(QWidget *owner);

    static constexpr int DesignWidth = 297;
    static constexpr int DesignHeight = 261;

    // Controls, under their designed names.
    QGroupBox *grpbox_sldshow;
    QLabel *Label4;
    QLineEdit *Edit2;
    TUpDown *UpDown1;
    QLabel *Label3;
    QGroupBox *grpbox_bg;
    QPushButton *BitBtn1;
    QPushButton *Button1;
    QGroupBox *grpbox_session;
    QCheckBox *CheckBox_keep;
    QLabel *Label_keep; // what turning it off does
    QGroupBox *grpbox_desktop;
    QCheckBox *CheckBox_notify;
    QColorDialog *ColorDialog1;

    // The colour dialog's custom colours (TViewSettings::CustomColors).
    QStringList CustomColors;

    // The controls show values, the dialog's own state takes them.
    void SetValues(const TViewSettings &values);
    // The values as the controls hold them.
    TViewSettings Values() const;

    // The up-down's position changed: the slideshow is to wait that many seconds.
    void UpDown1Changing(int position);
    // "Background Color..": the colour dialog; a confirmed colour is to
    // become the picture panel's.
    void BitBtn1Click();
    // "reset": the panel's button-face colour again.
    void Button1Click();

signals:
    // The user changed a value: Values() holds it.
    void Edited();

private:
    std::optional<QColor> m_panelColor;
    // The colour last confirmed; the colour dialog opens on it, also after a reset.
    QColor m_color = Qt::black;
};
