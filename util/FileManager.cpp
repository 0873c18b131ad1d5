// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/FileManager.h"

#include <sys/stat.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include "util/FileNames.h"

namespace {

const QString FileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString FileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

// D-Bus questions the window waits for get at most this long, so a hung bus
// never stalls it for longer.
constexpr int BusTimeoutMs = 1000;
// How long ShowItems, which the window does not wait for, may take to be
// answered: the bus may have to start the file manager first. Without an
// answer by then the folder is opened instead.
constexpr int ShowItemsTimeoutMs = 10000;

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

// A FileManager1 method's call (ShowItems, ShowItemProperties) for one file.
QDBusMessage fileManagerCall(const QString &method, const QString &path)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(FileManagerService, FileManagerPath, FileManagerService, method);
    call << QStringList{LocalFileUrl(QFileInfo(path).absoluteFilePath()).toString()} << QString();
    return call;
}

// Hands one file to a FileManager1 method. The request is sent without
// waiting for the file manager, which may take a while to start; false when
// no file manager is there to take it.
bool askFileManager(const QString &method, const QString &path)
{
    if (!sessionBusConfigured())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !fileManagerAvailable(bus))
        return false;
    return bus.send(fileManagerCall(method, path));
}

// The folder itself, through the desktop's opener (which says so when it
// cannot open it).
void openFolderOf(const QString &path)
{
    QDesktopServices::openUrl(LocalFileUrl(QFileInfo(path).absolutePath()));
}

} // namespace

// ShowItems is asked without waiting: the bus answers at once where no file
// manager runs or can be started (an error), the file manager once it has
// taken the request. On an error or no answer in time the folder is opened.
void ShowInFileManager(const QString &path)
{
    if (!sessionBusConfigured()) {
        openFolderOf(path);
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolderOf(path);
        return;
    }
    const QDBusPendingCall pending =
        bus.asyncCall(fileManagerCall(QStringLiteral("ShowItems"), path), ShowItemsTimeoutMs);
    auto *answer = new QDBusPendingCallWatcher(pending);
    QObject::connect(answer, &QDBusPendingCallWatcher::finished, [path](QDBusPendingCallWatcher *watcher) {
        if (watcher->isError())
            openFolderOf(path);
        watcher->deleteLater();
    });
}

bool FileManagerShowsProperties(const QString &path)
{
    return askFileManager(QStringLiteral("ShowItemProperties"), path);
}
