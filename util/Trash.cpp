// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/Trash.h"

#include <cerrno>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#include "util/ExclusiveRename.h"
#include "util/FileNames.h"
#include "util/Log.h"

// Done here rather than by QFile::moveToTrash, which reaches no name that is
// not UTF-8: the file keeps its bytes in the trash, and its information file
// names the original bytes, percent-encoded.

namespace {

// The trashed file's name leaves room for a number and ".trashinfo" within
// the 255 bytes file systems here take.
constexpr qsizetype TrashedNameMax = 255 - 5 - 10;
// Names tried in the trash before giving up on a crowded one.
constexpr int TrashNameTries = 1000;

// The user's data folder: XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share; none without a home.
QByteArray dataHome()
{
    const QByteArray configured = qgetenv("XDG_DATA_HOME");
    if (configured.startsWith('/'))
        return configured;
    const QByteArray home = qgetenv("HOME");
    return home.startsWith('/') ? home + "/.local/share" : QByteArray();
}

// A folder only its owner may use: made so unless there; true when it is a
// folder of this user's that is no link.
bool ownFolder(const QByteArray &folder)
{
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info;
    return ::lstat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

// The top folder of the volume that holds folder (an absolute path without
// links): the highest folder above it on the same device.
QByteArray volumeTop(QByteArray folder)
{
    struct stat info;
    if (::stat(folder.constData(), &info) != 0)
        return QByteArray();
    const dev_t device = info.st_dev;
    while (folder != "/") {
        const qsizetype slash = folder.lastIndexOf('/');
        const QByteArray parent = slash > 0 ? folder.left(slash) : QByteArray("/");
        if (::stat(parent.constData(), &info) != 0 || info.st_dev != device)
            break;
        folder = parent;
    }
    return folder;
}

struct TTrashPlace
{
    QByteArray folder; // holds files/ and info/
    QByteArray origin; // the file's Path as the information file gives it
};

// Where a file goes: the home trash when it is on the data folder's volume,
// else its volume's $topdir/.Trash/$uid (an administrator's .Trash with the
// sticky bit, no link) or $topdir/.Trash-$uid. Empty when there is none.
TTrashPlace trashFor(const QByteArray &absolute, const struct stat &file)
{
    const QByteArray home = dataHome();
    struct stat info;
    if (!home.isEmpty() && MakeFolders(DecodeFileName(home)) && ::stat(home.constData(), &info) == 0 &&
        info.st_dev == file.st_dev) {
        const QByteArray trash = home + "/Trash";
        if (::mkdir(trash.constData(), 0700) != 0 && errno != EEXIST)
            return {};
        return {trash, absolute};
    }

    // Another volume: the file's own folder without links leads to its top.
    const qsizetype slash = absolute.lastIndexOf('/');
    char *resolved = ::realpath(slash > 0 ? absolute.left(slash).constData() : "/", nullptr);
    if (!resolved)
        return {};
    const QByteArray folder(resolved);
    ::free(resolved);
    const QByteArray top = volumeTop(folder);
    if (top.isEmpty())
        return {};
    // The Path is relative to the top, so the volume may be mounted elsewhere later.
    const QByteArray inFolder = (folder == "/" ? QByteArray() : folder) + absolute.mid(slash);
    const QByteArray origin = top == "/" ? inFolder : inFolder.mid(top.size() + 1);
    const QByteArray topSlash = top == "/" ? top : top + '/';
    const QByteArray uid = QByteArray::number(::getuid());

    const QByteArray shared = topSlash + ".Trash";
    if (::lstat(shared.constData(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) &&
        ownFolder(shared + '/' + uid))
        return {shared + '/' + uid, origin};
    if (ownFolder(topSlash + ".Trash-" + uid))
        return {topSlash + ".Trash-" + uid, origin};
    return {};
}

// The start of a trashed file's name: the file's own, cut at a character's
// start where it is too long.
QByteArray trashedBase(const QByteArray &name)
{
    if (name.size() <= TrashedNameMax)
        return name;
    qsizetype end = TrashedNameMax;
    while (end > 0 && (uchar(name[end]) & 0xC0) == 0x80)
        --end;
    return name.left(end);
}

} // namespace

// The information file is made first, under a name no other is using, then
// the file is renamed into files/ (on its own volume, so nothing is copied).
QString MoveToTrash(const QString &path)
{
    const QByteArray source = EncodeFileName(path);
    struct stat file;
    if (::lstat(source.constData(), &file) != 0)
        return qt_error_string(errno);
    const QByteArray absolute = EncodeFileName(QFileInfo(path).absoluteFilePath());
    const TTrashPlace place = trashFor(absolute, file);
    if (place.folder.isEmpty())
        return QCoreApplication::translate("Trash", "No trash folder could be used.");
    const QByteArray files = place.folder + "/files/";
    const QByteArray infos = place.folder + "/info/";
    for (const QByteArray &folder : {files, infos}) {
        if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
            return qt_error_string(errno);
    }

    const QByteArray info =
        "[Trash Info]\nPath=" + place.origin.toPercentEncoding("/") + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1() + '\n';
    const QByteArray base = trashedBase(absolute.mid(absolute.lastIndexOf('/') + 1));
    for (int n = 0; n < TrashNameTries; ++n) {
        const QByteArray name = n == 0 ? base : base + '-' + QByteArray::number(n).rightJustified(4, '0');
        const QByteArray target = files + name;
        struct stat taken;
        if (::lstat(target.constData(), &taken) == 0)
            continue;
        const QByteArray infoPath = infos + name + ".trashinfo";
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return qt_error_string(errno);
        }
        const bool written = ::write(fd, info.constData(), size_t(info.size())) == ssize_t(info.size());
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            const int error = written ? errno : writeError;
            if (::unlink(infoPath.constData()) != 0)
                qCWarning(lcUtil) << "trash information left:" << infoPath << qt_error_string(errno);
            return qt_error_string(error);
        }
        int error = RenameNoReplace(source, target);
        // A file system without the exclusive rename: the look above stands.
        if (error == EINVAL || error == ENOSYS)
            error = ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
        if (error == 0)
            return QString();
        if (::unlink(infoPath.constData()) != 0)
            qCWarning(lcUtil) << "trash information left:" << infoPath << qt_error_string(errno);
        if (error != EEXIST)
            return qt_error_string(error);
    }
    return qt_error_string(EEXIST);
}
