// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/DriveSpace.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <QDir>
#include <QFileInfo>

#include "util/FileNames.h"

qint64 DriveSpace(const QString &path, unsigned kind)
{
    if (kind != 1 && kind != 2)
        return 0;
    if (path.isEmpty())
        return -1;

    // A download folder may not exist yet; its volume is the one of the
    // nearest folder above it that does. The path is made absolute and clean
    // as text, then asked of the system by its bytes, which need not be UTF-8.
    QByteArray existing = EncodeFileName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    struct stat info;
    while (::stat(existing.constData(), &info) != 0) {
        const qsizetype slash = existing.lastIndexOf('/');
        const QByteArray parent = slash > 0 ? existing.left(slash) : QByteArray("/");
        if (parent == existing)
            return -1;
        existing = parent;
    }

    // Asked of the file system itself: it answers wherever the folder is,
    // also where the mount table is not visible (a chroot, a container).
    struct statvfs volume;
    if (statvfs(existing.constData(), &volume) != 0)
        return -1;
    const auto blockSize = qint64(volume.f_frsize ? volume.f_frsize : volume.f_bsize);
    return blockSize * qint64(kind == 1 ? volume.f_bavail : volume.f_blocks);
}
