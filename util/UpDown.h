// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QSpinBox>
#include <QWidget>

class QLineEdit;
class QToolButton;

// The up-down controls of the designed forms, each as its form draws it.
// Window's thread only.

// A pair of arrow buttons that step a whole number within limits and show it
// in an edit box of its own beside them (the associate), as the settings
// dialog has it. The number changes only by one per click of an arrow, or per
// Up or Down key while the associate or the arrows have the focus; there is
// no wrap-around at the limits. The number is shown in decimal, grouped with
// the locale's thousands separator.
class TUpDown final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TUpDown)

public:
    explicit TUpDown(QWidget *parent);

    void SetRange(int minimum, int maximum);
    void SetPosition(int position);
    int Position() const { return m_position; }
    void SetAssociate(QLineEdit *edit);
    // One step up (+1) or down (-1); nothing at a limit.
    void Step(int direction);

    QToolButton *UpButton() const { return m_up; }
    QToolButton *DownButton() const { return m_down; }

signals:
    // The number has changed to position.
    void Changed(int position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPosition();

    QToolButton *m_up;
    QToolButton *m_down;
    QLineEdit *m_associate = nullptr;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_position = 0;
};

// The edit box and its arrows as one spin box, as the add dialog has it: Qt's
// own, with its edit field reachable so that the form can name it.
class TUpDownSpin final : public QSpinBox
{
public:
    using QSpinBox::lineEdit;
    using QSpinBox::QSpinBox;
};
