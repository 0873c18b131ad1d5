// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "app/Settings.h"

#include <climits>

#include <QCoreApplication>
#include <QStandardPaths>

#include <unistd.h>

#include "core/RecentFolders.h"
#include "util/FileNames.h"
#include "util/IniFile.h"
#include "util/myUtils.h"

namespace {

const QString PathsSection = QStringLiteral("Paths");
const QString BoardSection = QStringLiteral("Board");
const QString SessionSection = QStringLiteral("Session");
const QString KeepThreadsKey = QStringLiteral("KeepThreads");
const QString DesktopSection = QStringLiteral("Desktop");
const QString NotificationsKey = QStringLiteral("Notifications");

// A switch that is on unless its value says off.
bool isOn(const QString &value)
{
    const QString word = value.trimmed().toLower();
    return word != QLatin1String("0") && word != QLatin1String("false") && word != QLatin1String("off") &&
           word != QLatin1String("no");
}

// The recent folders the file holds: keys 1 to MaxRecentFolders of [Paths]
// in that order, empty ones left out.
QStringList FoldersIn(const TIniFile &ini)
{
    QStringList folders;
    for (int n = 1; n <= MaxRecentFolders; ++n) {
        const QString folder = ini.ReadString(PathsSection, QString::number(n), QString());
        if (!folder.isEmpty())
            folders.append(folder);
    }
    return folders;
}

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
    const bool installed =
        folder.endsWith(QLatin1String("/bin/")) || folder.endsWith(QLatin1String("/sbin/"));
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

QString ProgramSettingsFile()
{
    return SettingsFileFor(ExecutableFolder());
}

QString SessionFileFor(const QString &settingsFile)
{
    QString stem = settingsFile;
    if (stem.endsWith(QLatin1String(".ini")))
        stem.chop(4);
    return stem + QStringLiteral("-session.sqlite");
}

void TSettings::Load()
{
    // One read of the file, however many keys; a missing file reads as empty.
    const TIniFile ini(m_options.SettingsFile);
    m_loadedFolders = FoldersIn(ini);
    RecentFolders.Set(m_loadedFolders);
    m_board.ImageHostBaseUrl = ini.ReadString(BoardSection, QStringLiteral("ImageHostBaseUrl"), QString());
    m_board.Client.UserAgent = ini.ReadString(BoardSection, QStringLiteral("UserAgent"), QString());
    m_board.Client.Limits = m_options.Limits;
    m_board.Client.CertificateFile = m_options.CertificateFile;
    if (!m_options.ImageHostOverride.isEmpty())
        m_board.ImageHostBaseUrl = m_options.ImageHostOverride;
    m_view.Notifications = isOn(ini.ReadString(DesktopSection, NotificationsKey, QString()));
    const QString keep = ini.ReadString(SessionSection, KeepThreadsKey, QString());
    m_view.KeepSession =
        keep == QLatin1String("1") || keep.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

void TSettings::SaveKeepSession(bool keep)
{
    saveSwitch(SessionSection, KeepThreadsKey, keep);
    m_view.KeepSession = keep;
}

void TSettings::SaveNotifications(bool on)
{
    saveSwitch(DesktopSection, NotificationsKey, on);
    m_view.Notifications = on;
}

void TSettings::saveSwitch(const QString &section, const QString &key, bool on)
{
    const QString &path = m_options.SettingsFile;
    MakeFolders(path.left(path.lastIndexOf(QLatin1Char('/'))));
    TIniFile ini(path);
    ini.StageString(section, key, on ? QStringLiteral("1") : QStringLiteral("0"));
    ini.UpdateFile();
}

QStringList MergedRecentFolders(const QStringList &loaded, const QStringList &ours, const QStringList &inFile)
{
    if (inFile == loaded)
        return ours;
    // A folder used in this run went on top, the others kept their order
    // below: the folders on top are the fewest after which ours go on as
    // the loaded ones without them do.
    qsizetype onTop = 0;
    for (; onTop < ours.size(); ++onTop) {
        QStringList rest = loaded;
        for (qsizetype i = 0; i < onTop; ++i)
            rest.removeOne(ours[i]);
        const qsizetype below = ours.size() - onTop;
        if (rest.size() >= below && ours.mid(onTop) == rest.first(below))
            break;
    }
    QStringList merged = ours.first(onTop);
    for (const QString &folder : inFile) {
        if (!ours.first(onTop).contains(folder))
            merged.append(folder);
    }
    if (merged.size() > MaxRecentFolders)
        merged.resize(MaxRecentFolders);
    return merged;
}

void TSettings::Save(std::chrono::milliseconds lockWait)
{
    const QStringList recent = RecentFolders.Folders();
    if (recent.isEmpty())
        return;
    // A line break would carry the rest of the name onto a line of its own;
    // the add dialog refuses such a folder, and one that got here anyway is
    // left out rather than written.
    QStringList ours;
    for (const QString &folder : recent) {
        if (!HoldsLineBreak(folder))
            ours.append(folder);
    }
    // All keys in one read and one write of the file, in a folder that may
    // not exist yet when the file lives in the user's configuration folder.
    const QString &path = m_options.SettingsFile;
    MakeFolders(path.left(path.lastIndexOf(QLatin1Char('/'))));
    TIniFile ini(path);
    ini.setLockWait(lockWait);
    QStringList saved;
    ini.UpdateFile([&](TIniFile &file) {
        saved = MergedRecentFolders(m_loadedFolders, ours, FoldersIn(file));
        for (qsizetype i = 0; i < saved.size(); ++i)
            file.StageString(PathsSection, QString::number(i + 1), saved[i]);
    });
    m_loadedFolders = saved;
    RecentFolders.Set(saved);
}
