// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "app/Settings.h"

#include <climits>

#include <QCoreApplication>
#include <QStandardPaths>

#include <unistd.h>

#include "core/SharedState.h"
#include "util/FileNames.h"
#include "util/IniFile.h"
#include "util/myUtils.h"

QString SettingsFileOverride;
QString ImageHostBaseUrlOverride;

namespace {

const QString PathsSection = QStringLiteral("Paths");
const QString BoardSection = QStringLiteral("Board");

// The folder of the executable with its own bytes: Qt's applicationDirPath()
// would turn a byte that is not UTF-8 into U+FFFD and miss the file.
QString ExecutableFolder()
{
    char target[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", target, sizeof target);
    if (length <= 0 || length == ssize_t(sizeof target))
        return QCoreApplication::applicationDirPath();
    const QByteArrayView path(target, length);
    return DecodeFileName(path.first(path.lastIndexOf('/') + 1));
}

} // namespace

QString SettingsFileFor(const QString &programFolder)
{
    QString folder = programFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString besideProgram = folder + QStringLiteral("settings.ini");
    // An installed program (PREFIX/bin: a package, cmake --install) keeps
    // its settings with the user's, even where it could write beside itself.
    const bool installed = folder.endsWith(QLatin1String("/bin/")) || folder.endsWith(QLatin1String("/sbin/"));
    // Saving makes a new file in the folder, so the folder itself must be
    // writable; a file that may not be written is left alone too.
    const QByteArray file = EncodeFileName(besideProgram);
    const bool usable = !installed && access(EncodeFileName(folder).constData(), W_OK | X_OK) == 0 &&
                        (access(file.constData(), F_OK) != 0 || access(file.constData(), W_OK) == 0);
    if (usable)
        return besideProgram;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/quorvex/settings.ini");
}

QString SettingsFilePath()
{
    if (!SettingsFileOverride.isEmpty())
        return SettingsFileOverride;
    return SettingsFileFor(ExecutableFolder());
}

void LoadSettings()
{
    RecentFolders = std::make_unique<QStringList>();
    // One read of the file, however many keys; a missing file reads as empty.
    const TIniFile ini(SettingsFilePath());
    for (int n = 1; n <= MaxRecentFolders; ++n) {
        const QString folder = ini.ReadString(PathsSection, QString::number(n), QString());
        if (!folder.isEmpty())
            RecentFolders->append(folder);
    }
    const QString base = ini.ReadString(BoardSection, QStringLiteral("ImageHostBaseUrl"), QString());
    if (!base.isEmpty())
        ImageHostBaseUrl = base;
    const QString agent = ini.ReadString(BoardSection, QStringLiteral("UserAgent"), QString());
    if (!agent.isEmpty())
        UserAgent = agent;
    if (!ImageHostBaseUrlOverride.isEmpty())
        ImageHostBaseUrl = ImageHostBaseUrlOverride;
}

void SaveRecentFolders()
{
    if (!RecentFolders || RecentFolders->isEmpty())
        return;
    // All keys in one read and one write of the file, in a folder that may
    // not exist yet when the file lives in the user's configuration folder.
    const QString path = SettingsFilePath();
    MakeFolders(path.left(path.lastIndexOf(QLatin1Char('/'))));
    TIniFile ini(path);
    int key = 0;
    for (const QString &folder : std::as_const(*RecentFolders)) {
        // A line break would carry the rest of the name onto a line of its
        // own; the add dialog refuses such a folder, and one that got here
        // anyway is left out rather than written.
        if (!HoldsLineBreak(folder))
            ini.StageString(PathsSection, QString::number(++key), folder);
    }
    ini.UpdateFile();
}
