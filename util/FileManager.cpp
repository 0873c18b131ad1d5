// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include "util/FileNames.h"
#include "util/SessionBus.h"

namespace {

const QString FileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString FileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

// A FileManager1 method's call (ShowItems, ShowItemProperties) for one file.
QDBusMessage fileManagerCall(const QString &method, const QString &path)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(FileManagerService, FileManagerPath, FileManagerService, method);
    call << QStringList{LocalFileUrl(QFileInfo(path).absoluteFilePath()).toString()} << QString();
    return call;
}

// The folder itself, through the desktop's opener (which says so when it
// cannot open it).
void openFolderOf(const QString &path)
{
    QDesktopServices::openUrl(LocalFileUrl(QFileInfo(path).absolutePath()));
}

// Hands one file to a FileManager1 method without waiting: the bus answers
// at once where no file manager runs or can be started (an error), the file
// manager once it has taken the request. Where there is no bus, an error or
// no answer in time, otherwise is called.
void askFileManager(const QString &method, const QString &path, std::function<void()> otherwise)
{
    if (!SessionBusConfigured()) {
        otherwise();
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        otherwise();
        return;
    }
    const QDBusPendingCall pending = bus.asyncCall(fileManagerCall(method, path), FileManagerAnswerMs);
    auto *answer = new QDBusPendingCallWatcher(pending);
    QObject::connect(answer, &QDBusPendingCallWatcher::finished,
                     [otherwise = std::move(otherwise)](QDBusPendingCallWatcher *watcher) {
                         if (watcher->isError())
                             otherwise();
                         watcher->deleteLater();
                     });
}

} // namespace

void ShowInFileManager(const QString &path)
{
    askFileManager(QStringLiteral("ShowItems"), path, [path] { openFolderOf(path); });
}

void ShowPropertiesInFileManager(const QString &path, std::function<void()> otherwise)
{
    askFileManager(QStringLiteral("ShowItemProperties"), path, std::move(otherwise));
}
