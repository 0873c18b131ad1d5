// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QDialog>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The preset check intervals of CB_time, in list order; the captions are
// shown translated.
struct TCheckTimePreset
{
    const char *caption;
    qint32 seconds;
};
inline constexpr TCheckTimePreset CheckTimePresets[7] = {
    {QT_TRANSLATE_NOOP("TAddForm", "30 secs"), 30},   {QT_TRANSLATE_NOOP("TAddForm", "1 min"), 60},
    {QT_TRANSLATE_NOOP("TAddForm", "5 mins"), 300},   {QT_TRANSLATE_NOOP("TAddForm", "15 mins"), 900},
    {QT_TRANSLATE_NOOP("TAddForm", "30 mins"), 1800}, {QT_TRANSLATE_NOOP("TAddForm", "1 hour"), 3600},
    {QT_TRANSLATE_NOOP("TAddForm", "2 hours"), 7200},
};

// The add/edit thread dialog: the thread page URL, the download folder and the
// check interval. A new one is made for each add or edit command, owned by the
// main window and shown modally; the thread watcher's commands (AddThread and
// EditCheckInterval in AddThreadCommands.cpp) fill it and read it back. It opens in its add
// form; the edit command changes captions and locks controls itself.
//
// Keys: Enter presses the default button "Add"; Esc does nothing (Cancel is
// not bound to it), closing the window counts as Cancel.
//
// The custom interval is one spin box, UpDown_Time, standing in for the edit
// box and its up-down control; Edit_time is that spin box's own edit field.
// Everything here runs on the window's thread.
class TAddForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAddForm)

public:
    explicit TAddForm(QWidget *owner);

    // Designed client size.
    static constexpr int DesignWidth = 357;
    static constexpr int DesignHeight = 163;

    // Controls, under their designed names, in tab order.
    QPushButton *Button_add;
    QPushButton *Button_Cancel;
    QLineEdit *edit_url;
    QLabel *edit_url_label; // "URL:", above edit_url
    QPushButton *Button_dir;
    QComboBox *cb_dir;
    QRadioButton *rb1;
    QRadioButton *rb2;
    QComboBox *CB_time;
    QLineEdit *Edit_time;
    QSpinBox *UpDown_Time;
    QLabel *cb_dir_lbl;
    QLabel *lbl_checktime;
    QLabel *lbl_spav;
    QWidget *spacer;

    // rb1 checked: the preset list chooses the interval.
    void rb1Click();
    // rb2 checked: the custom seconds choose it.
    void rb2Click();
    // The folder picker, opened at the folder text; a chosen folder replaces it.
    void Button_dirClick();
    // After a user edit of the folder text: the free space of its volume.
    void cb_dirChange();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The controls group by group, then each placed as its row of the
    // designed layout's table says; their handlers; the tab order.
    void buildButtons();
    void buildUrl();
    void buildFolder();
    void buildInterval();
    void buildLabels();
    void placeControls();
    void connectHandlers();
    void setTabOrders();
    // Sets lbl_spav's text and widens or narrows it to fit, as a self-sizing label.
    void setSpaceText(const QString &text);
};
