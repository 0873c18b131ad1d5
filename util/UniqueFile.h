// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <functional>

#include <QByteArray>

// A new file beside others, under a name that no other file has, for bytes
// that are to take another file's name once they are complete (a download's
// temporary file, a file replaced as a whole). Any thread; keeps no state.
// Windows: CreateFileW with CREATE_NEW (and LockFileEx for the lock).

// A file CreateUniqueFile made: open for reading and writing, close-on-exec,
// created with mode 0666 less the umask. fd < 0 when none was made: error
// then tells why (EEXIST when every name tried was taken).
struct TUniqueFile
{
    int fd = -1;
    QByteArray path;
    int error = 0;
};

// Whether the new file is locked (flock, exclusively) from its first moment,
// so that a sweep of the unlocked temporary files of a folder never takes it.
enum class TUniqueLock { None, Exclusive };

// Creates the file at pathFor(tag), tag eight random letters and digits
// (A-Z, a-z, 0-9), exclusively: a path some file holds already gets another
// tag, up to 16 tries. With a lock, a file a sweep removed between its
// creation and the lock (the lock then fails, or the path leads elsewhere)
// counts as taken too.
TUniqueFile CreateUniqueFile(const std::function<QByteArray(const QByteArray &tag)> &pathFor,
                             TUniqueLock lock);
