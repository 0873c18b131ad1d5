// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "BoxAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

// Answers visible message boxes from a 10 ms timer, which also fires in the event loop of a modal
// box. Each poll records a box's content and then closes it, while waitForCount keeps events
// running until enough are recorded.
TBoxAnswerer::TBoxAnswerer()
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &TBoxAnswerer::poll);
    m_timer.start();
}

void TBoxAnswerer::poll()
{
    if (m_ready && !m_ready())
        return;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (!box || !box->isVisible() || box->property("quorvexAnswered").toBool())
            continue;
        // Marked before the click, so a later poll that still finds the box visible doesn't record
        // it twice.
        box->setProperty("quorvexAnswered", true);
        m_boxes.append({box->text(), box->windowTitle(), box->icon(), box->textFormat(), box->standardButtons(),
                        box->parentWidget()});
        QAbstractButton *button = box->button(m_button);
        if (!button && box->buttons().size() == 1)
            button = box->buttons().first();
        if (button)
            button->click();
        else
            box->reject();
    }
}

bool TBoxAnswerer::waitForCount(int n, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (count() < n && clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    // Counts again, so a box recorded during the last wait still counts.
    return count() >= n;
}
