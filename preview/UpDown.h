// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A pair of arrow buttons that step a whole number within limits and show it
// in an edit box beside them (the associate). The number changes only by one
// per click of an arrow, or per Up or Down key while the associate or the
// arrows have the focus; there is no wrap-around at the limits. The number is
// shown in decimal, grouped with the locale's thousands separator.
// Window's thread only.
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
