// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "DiskFlushes.h"

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

// Times a write, flush and rename cycle on files of filler bytes, one batch per pass of the outer
// loop. The first failing call clears ok, which skips the remaining work but not the closing of
// descriptors or the removal of the folder. Both count and group must be positive: group is the
// loop's step and count divides the elapsed time.
double DiskFlushMsPerFile(const QString &folder, int count, int group, int bytes)
{
    const QString dir = folder + QStringLiteral("/flushes");
    QDir().mkpath(dir);
    const QByteArray dirPath = QFile::encodeName(dir);
    const std::vector<char> body(size_t(bytes), 'x');
    QElapsedTimer clock;
    clock.start();
    bool ok = true;
    for (int first = 0; first < count && ok; first += group) {
        // The last group may be short: 200 files in groups of 16 make 13 groups, the last holding
        // files 192 to 199.
        const int last = std::min(count, first + group);
        std::vector<int> files;
        for (int i = first; i < last && ok; ++i) {
            const QByteArray part = dirPath + "/." + QByteArray::number(i) + ".part";
            files.push_back(open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
            ok = files.back() >= 0 && write(files.back(), body.data(), body.size()) == ssize_t(body.size());
            if (ok)
                sync_file_range(files.back(), 0, 0, SYNC_FILE_RANGE_WRITE);
        }
        for (size_t i = 0; i < files.size() && ok; ++i) {
            const QByteArray name = QByteArray::number(first + int(i));
            ok = fdatasync(files[i]) == 0 && rename((dirPath + "/." + name + ".part").constData(),
                                                    (dirPath + '/' + name).constData()) == 0;
        }
        const int folderFd = open(dirPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ok = ok && folderFd >= 0 && fsync(folderFd) == 0;
        if (folderFd >= 0)
            close(folderFd);
        for (const int fd : files)
            if (fd >= 0)
                close(fd);
    }
    // Read before the folder is removed, so that clean-up is not counted; creating and closing the
    // files is.
    const double ms = double(clock.nsecsElapsed()) / 1e6 / count;
    QDir(dir).removeRecursively();
    return ok ? ms : -1;
}
