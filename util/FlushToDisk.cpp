// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/FlushToDisk.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// EINVAL: the file system offers no flush for this file (as some answer for a
// folder); it holds nothing back that a flush could write.
int FlushResult(int result)
{
    return result == 0 || errno == EINVAL ? 0 : errno;
}

} // namespace

int FlushFileData(int fd)
{
    int result;
    do
        result = fdatasync(fd);
    while (result != 0 && errno == EINTR);
    return FlushResult(result);
}

void StartFlushFileData(int fd)
{
    int result;
    do
        result = sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    while (result != 0 && errno == EINTR);
}

int FlushFolder(const QByteArray &folder)
{
    const int fd = open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int result;
    do
        result = fsync(fd);
    while (result != 0 && errno == EINTR);
    const int error = FlushResult(result);
    close(fd);
    return error;
}
