// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "preview/PictureFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/FileNames.h"

namespace {

// One read of the body: a slow disk gives it in a few milliseconds, so an
// abandoned decode stops soon after.
constexpr qint64 PieceBytes = qint64(1) << 20;

} // namespace

TPictureFile::TPictureFile(const QString &path)
{
    // Not blocking: a FIFO opens at once instead of waiting for a writer.
    // Reads of a regular file are not affected.
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        m_fault = errno == ENOENT || errno == ENOTDIR ? TNotShown::Gone : TNotShown::Unreadable;
        m_failure = qt_error_string(errno);
        return;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        m_fault = TNotShown::Unreadable;
        m_failure = qt_error_string(errno);
    } else if (!S_ISREG(status.st_mode)) {
        m_fault = TNotShown::NotPicture;
        m_failure = QStringLiteral("no regular file");
    } else if (status.st_size > MaxPictureFileBytes) {
        m_fault = TNotShown::TooLarge;
        m_failure = QStringLiteral("larger than %1 bytes").arg(MaxPictureFileBytes);
    }
    if (!m_failure.isEmpty()) {
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_stamp = {qint64(status.st_size), qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

TPictureFile::~TPictureFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TPictureFile::ReadHead(QByteArray &head, const std::atomic<bool> *abandoned)
{
    return readTo(head, PictureHeadBytes, abandoned);
}

bool TPictureFile::ReadRest(QByteArray &data, const std::atomic<bool> *abandoned)
{
    // One byte beyond the bound tells a file that grew past it.
    if (!readTo(data, MaxPictureFileBytes + 1, abandoned))
        return false;
    if (data.size() > MaxPictureFileBytes) {
        m_fault = TNotShown::TooLarge;
        m_failure = QStringLiteral("grew past %1 bytes while read").arg(MaxPictureFileBytes);
    }
    return data.size() <= MaxPictureFileBytes;
}

// Reads on until data holds bytes bytes or the file has ended.
bool TPictureFile::readTo(QByteArray &data, qint64 bytes, const std::atomic<bool> *abandoned)
{
    if (m_fd < 0)
        return false; // Failure() tells why
    // The file's size and the byte that tells its end, unless it grew.
    data.reserve(qsizetype(qMin(bytes, qMax<qint64>(m_stamp.size, data.size()) + 1)));
    while (data.size() < bytes) {
        if (abandoned && abandoned->load(std::memory_order_relaxed)) {
            m_failure = QStringLiteral("abandoned");
            return false;
        }
        const qsizetype used = data.size();
        // Within what is set aside while there is room: a file that has not
        // grown is read into one buffer, never copied.
        const qsizetype room = data.capacity() - used;
        const qsizetype piece =
            qsizetype(qMin(qMin(PieceBytes, bytes - used), room > 0 ? qint64(room) : PieceBytes));
        data.resize(used + piece);
        const ssize_t got = ::read(m_fd, data.data() + used, size_t(piece));
        data.resize(used + qMax<qsizetype>(0, got));
        if (got == 0)
            return true;
        if (got < 0 && errno != EINTR) {
            m_fault = TNotShown::Unreadable;
            m_failure = qt_error_string(errno);
            return false;
        }
    }
    return true;
}
