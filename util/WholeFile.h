// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A small file read or replaced as a whole, by its path's bytes. Any thread;
// neither keeps state. Windows: ReplaceFileW (or MoveFileExW with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) for the replacement.

// The file's bytes; empty for a missing file (or a missing folder on its way),
// nothing when it is there but cannot be read: no permission, or no regular
// file (a folder, a FIFO, a device) in its place.
std::optional<QByteArray> ReadWholeFile(const QString &path);

// Replaces the file's bytes in one step: they go to a new file beside it,
// which is flushed to disk and renamed over the old one, so the file is never
// seen half written. A failure at any point (full disk, no permission, no
// regular file in its place) removes the new file and leaves the old one
// whole; false then. A link is followed: the file it names is replaced and
// the link stays. The file keeps its permissions.
bool ReplaceFileAtomically(const QString &path, QByteArrayView bytes);

// Writes all of data to the open file fd, going on after a write that was
// interrupted or took only a part; false on a failure, with errno as the
// failing write left it.
bool WriteAll(int fd, QByteArrayView data);
