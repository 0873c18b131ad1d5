// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/FileLock.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/Log.h"

bool NamesOpenFile(int fd, const char *path, int dirFd)
{
    struct stat opened, named;
    return fstat(fd, &opened) == 0 && fstatat(dirFd, path, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool TryLockExclusive(int fd)
{
    return flock(fd, LOCK_EX | LOCK_NB) == 0;
}

TFileLock::TResult TFileLock::Lock(const QByteArray &path, std::chrono::milliseconds wait)
{
    using Clock = std::chrono::steady_clock;
    Unlock();
    m_error = 0;
    const QByteArray lockPath = path + ".lock";
    const Clock::time_point deadline = Clock::now() + wait;
    // A holder keeps the lock for a read and a write of a small file: the
    // first looks come soon, later ones every 50 ms.
    std::chrono::milliseconds pause(1);
    for (;;) {
        // Read and write: over NFS the lock is a byte-range lock, which needs both.
        const int fd = open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            return TResult::Failed;
        }
        if (TryLockExclusive(fd)) {
            // The holder before us may have removed the file as we opened
            // it; then the lock is on a file no other copy will find.
            if (NamesOpenFile(fd, lockPath.constData())) {
                m_fd = fd;
                m_lockPath = lockPath;
                return TResult::Locked;
            }
            close(fd);
            continue;
        }
        const int error = errno;
        close(fd);
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK) { // no locks on this file system
            m_error = error;
            return TResult::Failed;
        }
        if (Clock::now() >= deadline)
            return TResult::Busy;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

void TFileLock::Unlock()
{
    if (m_fd < 0)
        return;
    // Removed while still held: a copy that opens it meanwhile finds, once
    // it has the lock, that the name leads elsewhere. Where the name already
    // leads elsewhere (our file was removed under us and another copy made
    // and locked a new one), that file is the other copy's and stays.
    if (NamesOpenFile(m_fd, m_lockPath.constData()) && unlink(m_lockPath.constData()) != 0)
        qCWarning(lcUtil) << "lock file left:" << m_lockPath << qt_error_string(errno);
    close(m_fd);
    m_fd = -1;
    m_lockPath.clear();
}
