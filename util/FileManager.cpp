// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/FileManager.h"

#include <sys/stat.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include "util/FileNames.h"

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

// Whether this session has a bus to ask: its address in the environment, or
// the user's bus socket in XDG_RUNTIME_DIR. Without either, Qt would start its
// D-Bus thread and libdbus a bus of its own through X11 (dbus-launch), which
// no file manager of the session listens on; the folder is opened instead.
bool sessionBusConfigured()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    struct stat info;
    return runtimeDir.startsWith('/') && ::stat((runtimeDir + "/bus").constData(), &info) == 0 &&
           S_ISSOCK(info.st_mode);
}

// Hands one file to a FileManager1 method (ShowItems, ShowItemProperties).
// The request is sent without waiting for the file manager, which may take a
// while to start; false when no file manager is there to take it.
bool askFileManager(const QString &method, const QString &path)
{
    if (!sessionBusConfigured())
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
