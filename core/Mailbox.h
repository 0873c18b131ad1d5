// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <functional>
#include <mutex>

class QObject;

// Wakes a thread's event loop when another thread has left something for it.
// The items themselves live in a list of the owner's, under a mutex of the
// owner's; the mailbox is the counter that says "look", and the loop that
// takes them out one at a time on the owner's thread. Not Qt's event queue:
// Qt's locks are invisible to ThreadSanitizer, this way every hand-over is
// checked.
//
// The counter is a Linux eventfd; on Windows an auto-reset event object
// watched with QWinEventNotifier would take its place.
//
// Threading contract:
// - Made and destroyed on any thread; it must outlive every watcher made by
//   Watch, and nothing may Wake it once it is being destroyed.
// - Wake: any thread, after the item is in the list (with the list's mutex
//   held or not).
// - Watch: the owner's thread; the deliveries run there, one at a time and in
//   the order takeOne gives them.
class TMailbox final
{
public:
    // What takeOne hands back: the delivery of one item, run with the list's
    // mutex released; empty when the list is empty.
    using TDelivery = std::function<void()>;

    TMailbox();
    ~TMailbox();
    TMailbox(const TMailbox &) = delete;
    TMailbox &operator=(const TMailbox &) = delete;

    void Wake();

    // Watches the counter from owner's thread with a notifier made a child of
    // owner (deleting it, or owner, stops the watch). On each wake it calls
    // takeOne with listMutex held and runs what it gave, until takeOne gives
    // nothing. The counter is cleared only then, still under listMutex: a
    // delivery that opens a modal box leaves it set, so that box's event loop
    // takes the rest, still in order, and a Wake after the clear is never
    // lost. Stops early when a delivery destroyed owner.
    void Watch(QObject *owner, std::mutex &listMutex, std::function<TDelivery()> takeOne);

private:
    void clear();

    const int m_wake;
};
