// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <functional>

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

// Answers the message boxes a test provokes, as a user would: it waits for the
// next QMessageBox to be shown, records what it says and presses a button.
//
//     TBoxAnswerer boxes;
//     boxes.answer(QMessageBox::No);
//     form->close();
//     QCOMPARE(boxes.count(), 1);
//     QCOMPARE(boxes.last().text, "Do you really want to exit?");
class TBoxAnswerer final : public QObject
{
    Q_OBJECT

public:
    struct Box
    {
        QString text;
        QString caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::TextFormat format = Qt::AutoText;
        QMessageBox::StandardButtons buttons;
        QWidget *parent = nullptr;
    };

    TBoxAnswerer();

    // Every box shown from now on is answered with button (the box's only
    // button when it has just one, e.g. OK).
    void answer(QMessageBox::StandardButton button) { m_button = button; }
    // Boxes are answered only once ready() returns true (a user who takes
    // their time while the program goes on).
    void answerWhen(std::function<bool()> ready) { m_ready = std::move(ready); }

    int count() const { return int(m_boxes.size()); }
    const Box &last() const { return m_boxes.back(); }
    const QList<Box> &boxes() const { return m_boxes; }
    void clear() { m_boxes.clear(); }

    // Waits until count() reaches n.
    bool waitForCount(int n, int timeoutMs = 5000);

private:
    void poll();

    QTimer m_timer;
    QMessageBox::StandardButton m_button = QMessageBox::Ok;
    std::function<bool()> m_ready;
    QList<Box> m_boxes;
};
