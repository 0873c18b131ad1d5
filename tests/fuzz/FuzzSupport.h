// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

// Helpers shared by the fuzz targets: a failed check, and scratch files in a
// folder of their own (in /dev/shm when there is one, so that a flush to disk
// costs nothing).

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <dirent.h>
#include <unistd.h>

#define FUZZ_CHECK(condition, what)                                                                          \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", what, __FILE__, __LINE__);                    \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

// The scratch folder, made on first use and removed with its files when the
// run ends normally (after a fault it stays, for a look at what was written).
inline QString FuzzFilePath(const char *name)
{
    static char folder[256];
    static const bool made = [] {
        QByteArray pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : QFile::encodeName(QDir::tempPath());
        pattern += "/quorvex-fuzz-XXXXXX";
        if (pattern.size() >= qsizetype(sizeof folder) || !mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::strcpy(folder, pattern.constData());
        std::atexit([] {
            if (DIR *dir = opendir(folder)) {
                while (const dirent *entry = readdir(dir)) {
                    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                        unlinkat(dirfd(dir), entry->d_name, 0);
                }
                closedir(dir);
            }
            rmdir(folder);
        });
        return true;
    }();
    (void)made;
    return QFile::decodeName(folder) + QLatin1Char('/') + QLatin1String(name);
}

inline void FuzzWriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
               "cannot write the scratch file");
}

inline QByteArray FuzzReadFile(const QString &path)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly), "cannot read the scratch file");
    return file.readAll();
}
