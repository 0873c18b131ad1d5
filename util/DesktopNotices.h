// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <optional>

#include <QDBusConnection>
#include <QObject>

#include "util/NoticeBatch.h"

// The desktop's notification service, org.freedesktop.Notifications on the
// session bus, whichever program serves it (a desktop's own, dunst,
// xfce4-notifyd). It is asked only when the session has a bus
// (util/SessionBus.h), and is used while it runs: its name's owner is asked
// for at start and watched from then on; none is started for it.
//
// Every question to the bus is asynchronous and ends within BusTimeoutMs, so
// a hung bus or service never stalls the window. (Connecting to the bus, once,
// is Qt's own step; Qt's tray icon takes it too.) What the service answers is
// bounded by its types: the id of a notification (an unsigned integer), its
// capabilities, of which only the first MaxCapabilities are looked at, and
// the id and reason of a closed one.
//
// A notice that replaces the previous one is sent with that one's id
// (replaces_id), so the service updates it in place; the body is escaped for a
// service that reads markup (its "body-markup" capability).
//
// Threading: the window's thread.
class TDesktopNotices final : public QObject, public TNoticeSink
{
    Q_OBJECT

public:
    explicit TDesktopNotices(QObject *parent = nullptr);

    static constexpr int BusTimeoutMs = 2000;
    static constexpr int MaxCapabilities = 64;

    // Whether the service runs, as last heard.
    bool IsServiceRunning() const { return m_running; }

    // Sends the notice (false while no service runs): it stays on the screen
    // until the service reports it closed.
    bool Show(const TNotice &notice) override;

signals:
    // The notice shown last left the screen, or the service went away.
    void closed();

private slots:
    // The service's NotificationClosed signal.
    void notificationClosed(uint id, uint reason);

private:
    void askWhetherRunning();
    void serviceAppeared();
    void serviceGone();
    void askCapabilities();

    std::optional<QDBusConnection> m_bus;
    bool m_running = false;
    bool m_readsMarkup = false;
    // The id of the notification on the screen, 0 when none (the service's
    // ids start at 1).
    uint m_shownId = 0;
};
