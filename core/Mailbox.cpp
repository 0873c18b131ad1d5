// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "core/Mailbox.h"

#include <cerrno>

#include <sys/eventfd.h>
#include <unistd.h>

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

#include "core/Log.h"

// Carries wake-ups between threads over a non-blocking eventfd. Wake adds to its counter, which
// makes the descriptor readable; the notifier made by Watch then empties the owner's list in the
// owner's event loop, and clear resets the counter once nothing is left.
TMailbox::TMailbox() : m_wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (m_wake < 0)
        qCWarning(lcCore) << "no eventfd for a mailbox, its owner is never woken:" << qt_error_string(errno);
}

TMailbox::~TMailbox()
{
    if (m_wake >= 0)
        close(m_wake);
}

void TMailbox::Wake()
{
    // The counter adds up eight-byte values: three wakes before a read leave 3, and one drain
    // serves them all.
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t written = write(m_wake, &one, sizeof one);
}

void TMailbox::clear()
{
    quint64 count = 0;
    // One read takes the whole count; at zero, as after a nested loop's clear, it fails instead of
    // blocking.
    [[maybe_unused]] const ssize_t got = read(m_wake, &count, sizeof count);
}

void TMailbox::Watch(QObject *owner, std::mutex &listMutex, std::function<TDelivery()> takeOne)
{
    auto *notifier = new QSocketNotifier(m_wake, QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [this, notifier, &listMutex, takeOne = std::move(takeOne)] {
                         const QPointer<QSocketNotifier> alive(notifier);
                         for (;;) {
                             TDelivery delivery;
                             {
                                 std::lock_guard lock(listMutex);
                                 delivery = takeOne();
                                 if (!delivery) {
                                     clear();
                                     return;
                                 }
                             }
                             // Unlocked, so a delivery can add to the list without deadlocking on
                             // listMutex.
                             delivery();
                             if (!alive)
                                 return; // the delivery destroyed the owner
                         }
                     });
}
