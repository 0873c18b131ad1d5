// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/DesktopNotices.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QStringList>
#include <QVariantMap>

#include "util/Log.h"
#include "util/SessionBus.h"

namespace {

// Shows notices through the desktop's notification service on the session bus, without blocking on
// its replies. The constructor connects and watches for the service to come and go; once it is
// known to run, its capabilities are asked for and Show starts sending. The id from the latest
// successful reply is kept, both to replace that notice and to recognise its closing. The closed
// signal is emitted when that notice is closed, when the service vanishes with it, or when sending
// fails.
const QString NotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString NotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString NotificationsInterface = QStringLiteral("org.freedesktop.Notifications");

// Runs done with the reply of call once it came, or failed, or timed out;
// the reply's message is the error then.
template <typename Done> void whenAnswered(QObject *owner, const QDBusPendingCall &call, Done done)
{
    // The owner is both parent and connection context, so done, which captures the owner's this,
    // cannot run after the owner is destroyed.
    auto *watcher = new QDBusPendingCallWatcher(call, owner);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner, [watcher, done] {
        watcher->deleteLater();
        done(watcher->reply());
    });
}

// The single argument of a reply, when it is one of that type.
bool isReplyOf(const QDBusMessage &reply, const char *signature)
{
    // An error or a reply of another shape fails here, before its arguments are read.
    return reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String(signature);
}

} // namespace

TDesktopNotices::TDesktopNotices(QObject *parent) : QObject(parent)
{
    if (!SessionBusConfigured())
        return;
    m_bus = QDBusConnection::sessionBus();
    if (!m_bus->isConnected()) {
        qCInfo(lcUtil) << "no desktop notifications: the session bus does not answer:"
                       << m_bus->lastError().message();
        // Returning here leaves no watcher and no query, so nothing ever sets m_running and Show
        // keeps answering false.
        m_bus.reset();
        return;
    }
    auto *watcher =
        new QDBusServiceWatcher(NotificationsService, *m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &owner) {
                // An empty new owner means that the name was given up.
                if (owner.isEmpty())
                    serviceGone();
                else
                    serviceAppeared();
            });
    // From any sender: with the service's name, Qt would ask the bus for its
    // owner and wait for the answer. Only the id of ours is acted on.
    m_bus->connect(QString(), NotificationsPath, NotificationsInterface, QStringLiteral("NotificationClosed"),
                   this, SLOT(notificationClosed(uint, uint)));
    // Asked after the watcher is set up, so that a service starting in between is not missed.
    askWhetherRunning();
}

void TDesktopNotices::askWhetherRunning()
{
    QDBusMessage hasOwner = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    hasOwner << NotificationsService;
    whenAnswered(this, m_bus->asyncCall(hasOwner, BusTimeoutMs), [this](const QDBusMessage &reply) {
        if (isReplyOf(reply, "b") && reply.arguments().value(0).toBool())
            serviceAppeared();
    });
}

void TDesktopNotices::serviceAppeared()
{
    // The watcher and the first query can both report the same start; the second report is
    // ignored.
    if (m_running)
        return;
    m_running = true;
    // Until the answer comes, Show already works and sends bodies unescaped.
    askCapabilities();
}

void TDesktopNotices::serviceGone()
{
    m_running = false;
    m_readsMarkup = false;
    if (m_shownId != 0) {
        // The id is cleared before the signal, so that slots already see no notice as shown.
        m_shownId = 0;
        emit closed();
    }
}

void TDesktopNotices::askCapabilities()
{
    const QDBusMessage capabilities = QDBusMessage::createMethodCall(
        NotificationsService, NotificationsPath, NotificationsInterface, QStringLiteral("GetCapabilities"));
    whenAnswered(this, m_bus->asyncCall(capabilities, BusTimeoutMs), [this](const QDBusMessage &reply) {
        // After an error or timeout, m_readsMarkup keeps its value.
        if (!isReplyOf(reply, "as"))
            return;
        const QStringList names = reply.arguments().value(0).toStringList();
        // Only the first MaxCapabilities names are searched, which bounds the work on a long
        // reply. The minimum is needed because first() must not be asked for more than the list
        // holds.
        m_readsMarkup = names.first(std::min<qsizetype>(names.size(), MaxCapabilities))
                            .contains(QStringLiteral("body-markup"));
    });
}

bool TDesktopNotices::Show(const TNotice &notice)
{
    if (!m_running)
        return false;
    QDBusMessage notify = QDBusMessage::createMethodCall(NotificationsService, NotificationsPath,
                                                         NotificationsInterface, QStringLiteral("Notify"));
    // Zero asks the service for a new notice; so does a replacing one when none is shown.
    const uint replaces = notice.ReplacesPrevious ? m_shownId : 0;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("quorvex"));
    // The C++ types decide the D-Bus types sent, hence uint for the replaced id and qint32 for the
    // timeout. A service that reads markup would take "<" in the body for a tag, so "a < b" goes
    // out as "a &lt; b"; any other would show the escape literally.
    notify << QStringLiteral("Quorvex") << replaces << QStringLiteral("quorvex") << notice.Title
           << (m_readsMarkup ? notice.Body.toHtmlEscaped() : notice.Body) << QStringList() << hints
           << qint32(-1); // the service's own timeout
    whenAnswered(this, m_bus->asyncCall(notify, BusTimeoutMs), [this](const QDBusMessage &reply) {
        if (isReplyOf(reply, "u")) {
            m_shownId = reply.arguments().value(0).toUInt();
            return;
        }
        qCWarning(lcUtil) << "desktop notification not shown:" << reply.errorName() << reply.errorMessage();
        // Show has already returned true by now, so closed is how the caller learns of the
        // failure.
        m_shownId = 0;
        emit closed();
    });
    return true;
}

void TDesktopNotices::notificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    // The signal also reports other programs' notices. Zero is ruled out separately because
    // m_shownId is zero when nothing is shown and would match.
    if (id == 0 || id != m_shownId)
        return;
    m_shownId = 0;
    emit closed();
}
