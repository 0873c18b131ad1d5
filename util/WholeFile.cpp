// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/WholeFile.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/FileNames.h"
#include "util/FlushToDisk.h"
#include "util/Log.h"
#include "util/UniqueFile.h"

bool WriteAll(int fd, QByteArrayView data)
{
    while (!data.isEmpty()) {
        const ssize_t done = ::write(fd, data.data(), size_t(data.size()));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data = data.sliced(done);
    }
    return true;
}

std::optional<QByteArray> ReadWholeFile(const QString &path)
{
    // Not blocking: opening a FIFO (or a device) in the file's place would
    // wait for a writer; it is opened at once and then refused as no regular
    // file. Reads of a regular file are not affected.
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return QByteArray();
        qCWarning(lcUtil) << "cannot open" << path << "-" << qt_error_string(errno);
        return std::nullopt;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        qCWarning(lcUtil) << "cannot read" << path << "- no regular file";
        ::close(fd);
        return std::nullopt;
    }
    // One byte more than the size tells the end without another read, unless
    // the file grew meanwhile.
    QByteArray data(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        if (used == data.size())
            data.resize(data.size() + 64 * 1024);
        const ssize_t got = ::read(fd, data.data() + used, size_t(data.size() - used));
        if (got > 0) {
            used += got;
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            qCWarning(lcUtil) << "cannot read" << path << "-" << qt_error_string(errno);
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    data.truncate(used);
    return data;
}

bool ReplaceFileAtomically(const QString &path, QByteArrayView bytes)
{
    QByteArray target = EncodeFileName(path);
    struct stat info;
    const bool exists = ::stat(target.constData(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        qCWarning(lcUtil) << "cannot replace" << path << "- no regular file";
        return false;
    }
    if (exists) {
        if (char *resolved = ::realpath(target.constData(), nullptr)) {
            target = resolved;
            ::free(resolved);
        }
    }
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    const QByteArray prefix = target.left(slash + 1) + '.' + target.mid(slash + 1).left(100) + '.';

    const TUniqueFile file =
        CreateUniqueFile([&](const QByteArray &tag) { return prefix + tag + ".tmp"; }, TUniqueLock::None);
    if (file.fd < 0) {
        qCWarning(lcUtil) << "no temporary file beside" << target << "-" << qt_error_string(file.error);
        return false;
    }
    const int fd = file.fd;
    const QByteArray &temporary = file.path;

    if (exists)
        (void)::fchmod(fd, info.st_mode & 07777); // best effort: the content matters more
    bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno; // of the write, the flush, the close or the rename, whichever failed
        qCWarning(lcUtil) << "cannot write" << target << "-" << qt_error_string(error);
        if (::unlink(temporary.constData()) != 0)
            qCWarning(lcUtil) << "temporary file left:" << temporary << qt_error_string(errno);
        return false;
    }
    // The rename itself reaches the disk with the folder.
    (void)FlushFolder(folder);
    return true;
}
