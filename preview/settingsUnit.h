// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QColor>
#include <QDialog>
#include <QStringList>

class QColorDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TUpDown;
class TViewer;

// The settings dialog: the slideshow's wait time and the picture panel's
// background colour, both applied to the viewer at once. One instance lives
// for the whole run (the main window creates it hidden and owns it; the
// viewer outlives it), so its controls keep their state between openings.
// Nothing of it is stored. Window's thread only.
class TSettingsForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSettingsForm)

public:
    TSettingsForm(QWidget *owner, TViewer &viewer);

    static constexpr int DesignWidth = 297;
    static constexpr int DesignHeight = 137;

    // Controls, under their designed names.
    QGroupBox *grpbox_sldshow;
    QLabel *Label4;
    QLineEdit *Edit2;
    TUpDown *UpDown1;
    QLabel *Label3;
    QGroupBox *grpbox_bg;
    QPushButton *BitBtn1;
    QPushButton *Button1;
    QColorDialog *ColorDialog1;

    // The colour dialog's custom colours as "ColorA=FFFFEE" lines: the letter
    // picks one of the 16 slots (A the first), the value is a Windows colour
    // reference in hexadecimal (lowest byte red, then green, then blue).
    QStringList CustomColors;

    // The up-down's position changed: the slideshow waits that many seconds.
    void UpDown1Changing(int position);
    // "Background Color..": the colour dialog; a confirmed colour becomes the
    // picture panel's.
    void BitBtn1Click();
    // "reset": the panel's button-face colour again.
    void Button1Click();

private:
    TViewer &m_viewer;
    // The colour last confirmed; the colour dialog opens on it.
    QColor m_color = Qt::black;
};
