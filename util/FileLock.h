// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <chrono>

#include <fcntl.h>

#include <QByteArray>

// Takes an exclusive advisory lock on the open file fd without waiting; true
// when this descriptor now holds it. The lock goes with the descriptor's last
// close. Any thread.
// Windows: LockFileEx with LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY.
bool TryLockExclusive(int fd);

// True when path (relative to the folder open as dirFd, or to the working
// folder) names the file open as fd itself, not another one put there since
// or a link to it. Any thread.
bool NamesOpenFile(int fd, const char *path, int dirFd = AT_FDCWD);

// The lock of a file that is replaced rather than written in place (a new
// file renamed over it), between copies of the program: it is held on a file
// of its own, the file's path and ".lock", made when the lock is taken and
// removed when it is let go, so nothing stays beside the file. A copy that
// took the lock on a lock file removed meanwhile notices and takes it anew.
// Used by one thread at a time.
// Windows: CreateFileW of the lock file without sharing, with
// FILE_FLAG_DELETE_ON_CLOSE, tried again until the wait runs out.
class TFileLock final
{
public:
    enum class TResult {
        Locked,
        Busy,   // another holder kept it for the whole wait
        Failed, // the lock file cannot be made, or the file system has no locks (see Error)
    };

    TFileLock() = default;
    ~TFileLock() { Unlock(); }
    TFileLock(const TFileLock &) = delete;
    TFileLock &operator=(const TFileLock &) = delete;

    // Takes the lock of the file at path (its bytes), waiting up to wait for
    // another holder to let go; no wait tries once.
    TResult Lock(const QByteArray &path, std::chrono::milliseconds wait);

    // Removes the lock file, where it is still ours, and lets go; nothing
    // when not locked.
    void Unlock();

    // The system's error number behind Failed.
    int Error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
    QByteArray m_lockPath;
};
