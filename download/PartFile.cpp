// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "download/PartFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArrayView>
#include <QSet>

#include "download/Log.h"
#include "util/ExclusiveRename.h"
#include "util/FileLock.h"
#include "util/FileNames.h"
#include "util/FlushToDisk.h"
#include "util/RaceSeams.h"
#include "util/UniqueFile.h"
#include "util/WholeFile.h"

namespace {

const QByteArray PartSuffix = QByteArrayLiteral(".part");

TFileFault FaultOf(int error)
{
    switch (error) {
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
    case EISDIR:
        return TFileFault::Name;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return TFileFault::DiskFull;
    default:
        return TFileFault::Folder;
    }
}

// The pattern of the files Create makes: ".<name>.<tag>.part" or, for a name
// too long for it and for spares, ".quorvex-<tag>.part", the tag eight
// letters and digits. Narrower than
// IsTemporaryFileName, so that the sweep never takes another program's file.
bool IsOurPartFileName(QByteArrayView name)
{
    constexpr qsizetype TagLength = 8;
    const qsizetype tagEnd = name.size() - PartSuffix.size();
    const qsizetype tagStart = tagEnd - TagLength;
    if (tagStart < 2 || name.front() != '.' || !name.endsWith(PartSuffix))
        return false;
    if (name[tagStart - 1] != '.' && name[tagStart - 1] != '-')
        return false;
    for (qsizetype i = tagStart; i < tagEnd; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

bool ReadWhole(int fd, char *buffer, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t got = pread(fd, buffer, size, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        buffer += got;
        size -= size_t(got);
        offset += got;
    }
    return true;
}

} // namespace

bool IsTemporaryFileName(const QString &name)
{
    return name.startsWith(QLatin1Char('.')) && name.endsWith(QLatin1String(PartSuffix));
}

TFileFault TPartFile::Fail(int error)
{
    qCWarning(lcDownload) << "picture file in" << m_folderPath << "failed:" << qt_error_string(error);
    m_error = error;
    Discard();
    return FaultOf(error);
}

TFileFault TPartFile::Create(const QString &folder, const QString &name)
{
    if (const TFileFault fault = useFolder(folder); fault != TFileFault::None)
        return fault;
    const QByteArray encodedName = EncodeFileName(name);
    if (encodedName.size() > m_nameMax)
        return Fail(ENAMETOOLONG);
    return createFile(encodedName);
}

TFileFault TPartFile::CreateSpare(const QString &folder)
{
    if (const TFileFault fault = useFolder(folder); fault != TFileFault::None)
        return fault;
    return createFile(QByteArray());
}

TFileFault TPartFile::TakeFor(const QString &name)
{
    if (EncodeFileName(name).size() <= m_nameMax)
        return TFileFault::None;
    m_error = ENAMETOOLONG;
    return TFileFault::Name;
}

TFileFault TPartFile::useFolder(const QString &folder)
{
    // The bytes the names stand for, also where they are not UTF-8.
    m_folderPath = EncodeFileName(folder);
    m_nameMax = pathconf(m_folderPath.isEmpty() ? "." : m_folderPath.constData(), _PC_NAME_MAX);
    if (m_nameMax < 0)
        return Fail(errno); // no such folder, or not reachable
    return TFileFault::None;
}

TFileFault TPartFile::createFile(const QByteArray &encodedName)
{
    const TUniqueFile file = CreateUniqueFile(
        [&](const QByteArray &tag) {
            const QByteArray partName = '.' + encodedName + '.' + tag + PartSuffix;
            const bool named = !encodedName.isEmpty() && partName.size() <= m_nameMax;
            return m_folderPath + (named ? partName : ".quorvex-" + tag + PartSuffix);
        },
        TUniqueLock::Exclusive);
    if (file.fd < 0)
        return Fail(file.error);
    m_fd = file.fd;
    m_partPath = file.path;
    m_size = 0;
    m_buffer.reserve(BufferSize);
    return TFileFault::None;
}

TFileFault TPartFile::Write(const char *data, qint64 size)
{
    if (m_buffer.size() + size_t(size) > BufferSize) {
        const TFileFault fault = WriteBuffer();
        if (fault != TFileFault::None)
            return fault;
    }
    // A block as large as the buffer goes to the file as it is.
    if (size_t(size) >= BufferSize) {
        if (!WriteAll(m_fd, QByteArrayView(data, size)))
            return Fail(errno);
    } else {
        m_buffer.insert(m_buffer.end(), data, data + size);
    }
    m_size += size;
    return TFileFault::None;
}

TFileFault TPartFile::WriteBuffer()
{
    if (!WriteAll(m_fd, QByteArrayView(m_buffer.data(), qsizetype(m_buffer.size()))))
        return Fail(errno);
    m_buffer.clear();
    return TFileFault::None;
}

TFileFault TPartFile::Complete()
{
    const TFileFault fault = WriteBuffer();
    if (fault != TFileFault::None)
        return fault;
    StartFlushFileData(m_fd);
    return TFileFault::None;
}

TFileFault TPartFile::Finish()
{
    const TFileFault fault = WriteBuffer();
    if (fault != TFileFault::None)
        return fault;
    // A file takes a picture's name only once its bytes are on the disk:
    // otherwise a power cut may leave the name over a short file, which
    // counts as a finished picture for good.
    if (const int error = FlushFileData(m_fd))
        return Fail(error);
    return TFileFault::None;
}

// Renames the temporary file to target without replacing anything there: an
// atomic rename that refuses an existing target where the file system has
// one, else a hard link (which refuses one too), else a look and a rename.
// 0, or the error.
int TPartFile::RenameNoReplace(const QByteArray &target)
{
    int error = ::RenameNoReplace(m_partPath, target);
    if (error == 0)
        return 0;
    if (error != EINVAL && error != ENOSYS)
        return error;
    if (link(m_partPath.constData(), target.constData()) == 0) {
        if (unlink(m_partPath.constData()) != 0)
            qCWarning(lcDownload) << "temporary name left beside the picture:" << m_partPath
                                  << qt_error_string(errno);
        return 0;
    }
    error = errno;
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS)
        return error;
    struct stat info;
    if (lstat(target.constData(), &info) == 0)
        return EEXIST;
    return rename(m_partPath.constData(), target.constData()) == 0 ? 0 : errno;
}

// Gives ours the name of the empty file under target, but never in place of
// a picture that another copy (or anyone) put there since the file was seen
// empty: a look and a rename would replace it, and that copy would report a
// picture that is gone. Copies of the program replace the empty file only
// while they hold its lock (flock, as on our temporary files) and the name
// still leads to it, so one at a time: the others find it locked, or find
// the name taken by the first one's picture. The file and ours then swap
// names in one step; should anything but the empty file come back (another
// program's), it gets its name back by a second swap. 0 when ours holds the
// name; EEXIST when it stays taken, ours kept for another name; else the
// error.
int TPartFile::TakeEmptyPlace(const QByteArray &target)
{
    PassRaceSeam(TRaceSeam::EmptyNameSeen);
    const int empty = open(target.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (empty < 0)
        return errno == ENOENT ? RenameNoReplace(target) : EEXIST; // gone meanwhile: the name may be free
    struct stat info;
    if (!TryLockExclusive(empty) || fstat(empty, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != 0 ||
        !NamesOpenFile(empty, target.constData())) {
        close(empty); // being replaced by another copy, or replaced already
        return EEXIST;
    }
    PassRaceSeam(TRaceSeam::EmptyNameLocked);
    int error = ::RenameExchange(m_partPath, target);
    if (error == 0 && NamesOpenFile(empty, m_partPath.constData())) {
        if (unlink(m_partPath.constData()) != 0) // the empty file, under our temporary name now
            qCWarning(lcDownload) << "empty file left under" << m_partPath << qt_error_string(errno);
        close(empty);
        return 0;
    }
    close(empty);
    if (error == ENOENT) // the empty file went meanwhile: the name may be free
        return RenameNoReplace(target);
    if (error == EINVAL || error == ENOSYS)
        return EEXIST; // no swap here: the empty file stays, and ours looks further
    if (error != 0)
        return error;
    // Another program put a file there meanwhile: it gets its name back.
    error = ::RenameExchange(m_partPath, target);
    if (error == 0 && NamesOpenFile(m_fd, m_partPath.constData()))
        return EEXIST;
    // Ours is out of reach and our temporary name holds another file, which
    // is left alone; this attempt ends without a picture.
    m_partPath.clear();
    return error != 0 ? error : EBUSY;
}

TFileFault TPartFile::Place(const QString &name)
{
    const QByteArray target = m_folderPath + EncodeFileName(name);
    int error = RenameNoReplace(target);
    if (error == EEXIST) {
        struct stat there;
        if (stat(target.constData(), &there) != 0 || !S_ISREG(there.st_mode))
            return TFileFault::Name; // a folder or anything else under the name is no picture
        if (there.st_size > 0 || m_size == 0)
            return TFileFault::Exists;
        // An empty file is no picture: ours takes its place.
        error = TakeEmptyPlace(target);
        if (error == EEXIST)
            return TFileFault::Exists;
    }
    if (error == 0) {
        m_partPath.clear();
        return TFileFault::None;
    }
    if (FaultOf(error) == TFileFault::Name) {
        qCInfo(lcDownload) << "name" << name << "refused in" << m_folderPath << qt_error_string(error);
        m_error = error;
        return TFileFault::Name;
    }
    return Fail(error);
}

TFileFault TPartFile::FlushName()
{
    // While the file is still locked: without the flush a power cut may take
    // the name away again and leave the picture under its temporary name,
    // for the sweep to remove.
    const int error = FlushFolder(m_folderPath);
    Discard(); // closes the file, which ends the lock
    if (error != 0) {
        qCWarning(lcDownload) << "picture's name not flushed to the disk in" << m_folderPath
                              << qt_error_string(error);
        m_error = error;
        return FaultOf(error);
    }
    return TFileFault::None;
}

bool TPartFile::SameBytesAs(const QString &name) const
{
    if (m_fd < 0)
        return false;
    const QByteArray path = m_folderPath + EncodeFileName(name);
    const int theirs = open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (theirs < 0)
        return false;
    struct stat info;
    bool same = fstat(theirs, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == m_size;
    std::vector<char> ours(BufferSize), other(BufferSize);
    for (off_t offset = 0; same && offset < m_size; offset += off_t(BufferSize)) {
        const size_t size = size_t(std::min<qint64>(qint64(BufferSize), m_size - offset));
        same = ReadWhole(m_fd, ours.data(), size, offset) && ReadWhole(theirs, other.data(), size, offset) &&
               std::memcmp(ours.data(), other.data(), size) == 0;
    }
    close(theirs);
    return same;
}

void TPartFile::Discard()
{
    // Removed while still locked, so that no sweep takes a file we still use.
    if (!m_partPath.isEmpty()) {
        if (unlink(m_partPath.constData()) != 0)
            qCWarning(lcDownload) << "temporary file left:" << m_partPath << qt_error_string(errno);
        m_partPath.clear();
    }
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    m_buffer.clear();
}

void RemoveOrphanPartFiles(const QString &folder)
{
    const QByteArray path = EncodeFileName(folder);
    const int dirFd = open(path.isEmpty() ? "." : path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    DIR *dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return;
    }
    while (const dirent *entry = readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (!IsOurPartFileName(name))
            continue;
        const int fd = openat(dirFd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat info;
        // A file an attempt holds stays; so does one that is no longer the one under the name.
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && TryLockExclusive(fd) &&
            NamesOpenFile(fd, entry->d_name, dirFd) && unlinkat(dirFd, entry->d_name, 0) != 0)
            qCWarning(lcDownload) << "orphan temporary file left in" << path << entry->d_name
                                  << qt_error_string(errno);
        close(fd);
    }
    closedir(dir); // closes dirFd too
}

void RemoveOrphanPartFilesOnce(const QString &folder)
{
    static std::mutex lock;
    static QSet<QString> swept;
    {
        std::lock_guard guard(lock);
        if (swept.contains(folder))
            return;
        swept.insert(folder);
    }
    RemoveOrphanPartFiles(folder);
}
