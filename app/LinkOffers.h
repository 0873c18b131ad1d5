// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <functional>

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

class QDropEvent;
class QWidget;

// The links handed to the window (dropped on it, given on the command line,
// sent by a later start) on their way to the add dialog: each hand-over is
// offered as a whole, one at a time, from the event loop (never inside the
// drop or the socket's reading), once the program shows no modal dialog or
// box. At most MaxWaitingHandovers wait (app/HandedLinks.h). Window's thread.
class TLinkOffers final : public QObject
{
public:
    // addThreads: the add command for one hand-over's links (modal).
    explicit TLinkOffers(std::function<void(const QStringList &)> addThreads, QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(TLinkOffers)

    // Offers links to the add dialog as soon as it may open; none: nothing.
    void Offer(const QStringList &links);

private:
    void offerNext();

    std::function<void(const QStringList &)> m_addThreads;
    QList<QStringList> m_waiting;
    QTimer m_next;
    bool m_dialogOpen = false;
};

// The links a drag or a drop on the window carries (DroppedLinks), its
// action set to copy them (else link them); none, and the event left
// refused, when it carries none or cannot be copied or linked.
QStringList TakeDroppedLinks(QDropEvent &event);

// Shows window, unminimized, above the others, and asks for its activation.
void BringToFront(QWidget &window);
