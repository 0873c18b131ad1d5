// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QByteArray>

// Waits until the bytes written to the open file fd, and what it takes to
// read them back (its size), are on the disk, not only in the system's cache
// (fdatasync): a power cut then can no longer leave the file short. 0, or the
// error number: EIO when the disk did not take them, ENOSPC or EDQUOT when
// the room they were to take is gone. After a failure the bytes in the cache
// count as written, so a second try says nothing: the caller starts the file
// anew. A file system that keeps nothing back to flush answers 0. Any thread.
// macOS: fcntl F_FULLFSYNC; Windows: FlushFileBuffers.
int FlushFileData(int fd);

// Starts writing the bytes written to the open file fd to the disk, without
// waiting for them (sync_file_range): a FlushFileData that follows then finds
// them on their way, and several files started one after the other before
// their flushes share the disk's work (ext4 gives their blocks in one journal
// commit). Errors are left to FlushFileData. Any thread.
// macOS and Windows: nothing to do; their flush writes everything.
void StartFlushFileData(int fd);

// The same for the entries of a folder (its bytes; empty: the working
// folder): a name just given or taken away there survives a power cut once
// this returns 0 (fsync of the folder). Any thread.
// macOS: fcntl F_FULLFSYNC on the folder; Windows: no folder to flush, the
// rename itself is made with MOVEFILE_WRITE_THROUGH.
int FlushFolder(const QByteArray &folder);
