// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include "util/FileNames.h"
#include "util/SessionBus.h"

namespace {

const QString FileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString FileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

// D-Bus questions get at most this long, so a hung bus never stalls the window.
constexpr int BusTimeoutMs = 1000;

// Whether a file manager is running on the session bus or can be started by it.
bool fileManagerAvailable(const QDBusConnection &bus)
{
    const QString busService = QStringLiteral("org.freedesktop.DBus");
    const QString busPath = QStringLiteral("/org/freedesktop/DBus");
    const QString busInterface = QStringLiteral("org.freedesktop.DBus");

    QDBusMessage hasOwner =
        QDBusMessage::createMethodCall(busService, busPath, busInterface, QStringLiteral("NameHasOwner"));
    hasOwner << FileManagerService;
    const QDBusMessage owned = bus.call(hasOwner, QDBus::Block, BusTimeoutMs);
    if (owned.type() == QDBusMessage::ReplyMessage && owned.arguments().value(0).toBool())
        return true;

    const QDBusMessage listActivatable = QDBusMessage::createMethodCall(
        busService, busPath, busInterface, QStringLiteral("ListActivatableNames"));
    const QDBusMessage names = bus.call(listActivatable, QDBus::Block, BusTimeoutMs);
    return names.type() == QDBusMessage::ReplyMessage &&
           names.arguments().value(0).toStringList().contains(FileManagerService);
}

// Hands one file to a FileManager1 method (ShowItems, ShowItemProperties).
// The request is sent without waiting for the file manager, which may take a
// while to start; false when no file manager is there to take it.
bool askFileManager(const QString &method, const QString &path)
{
    // Without a session bus, the folder is opened instead.
    if (!SessionBusConfigured())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !fileManagerAvailable(bus))
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(FileManagerService, FileManagerPath, FileManagerService, method);
    call << QStringList{LocalFileUrl(QFileInfo(path).absoluteFilePath()).toString()} << QString();
    return bus.send(call);
}

} // namespace

void ShowInFileManager(const QString &path)
{
    if (askFileManager(QStringLiteral("ShowItems"), path))
        return;
    QDesktopServices::openUrl(LocalFileUrl(QFileInfo(path).absolutePath()));
}

bool FileManagerShowsProperties(const QString &path)
{
    return askFileManager(QStringLiteral("ShowItemProperties"), path);
}
