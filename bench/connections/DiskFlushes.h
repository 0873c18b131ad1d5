// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>

// What the disk's flushes alone cost a picture, without any download, the
// way the program stores pictures that came together: files of bytes bytes
// made in folder a group at a time, each written and started on its way to
// the disk (sync_file_range), then each flushed (fdatasync) and renamed,
// then the folder flushed (fsync). Milliseconds a file, over count files;
// < 0 when the folder took no file. Any thread.
double DiskFlushMsPerFile(const QString &folder, int count, int group, int bytes);
