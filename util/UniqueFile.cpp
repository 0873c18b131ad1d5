// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/UniqueFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <QRandomGenerator>

#include "util/FileLock.h"

namespace {

constexpr int CreateTries = 16;
constexpr int TagLength = 8;

QByteArray RandomTag()
{
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray tag(TagLength, Qt::Uninitialized);
    for (char &c : tag)
        c = Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return tag;
}

} // namespace

TUniqueFile CreateUniqueFile(const std::function<QByteArray(const QByteArray &tag)> &pathFor,
                             TUniqueLock lock)
{
    for (int attempt = 0; attempt < CreateTries; ++attempt) {
        TUniqueFile file;
        file.path = pathFor(RandomTag());
        file.fd = open(file.path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file.fd < 0) {
            if (errno == EEXIST)
                continue;
            file.error = errno;
            return file;
        }
        if (lock == TUniqueLock::None)
            return file;
        // A sweep that took the file between its creation and the lock has
        // removed it (or is about to): then the lock fails or the name no
        // longer leads to it, and another name is tried.
        if (TryLockExclusive(file.fd) && NamesOpenFile(file.fd, file.path.constData()))
            return file;
        close(file.fd);
    }
    TUniqueFile none;
    none.error = EEXIST;
    return none;
}
