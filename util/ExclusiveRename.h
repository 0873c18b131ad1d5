// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QByteArray>

// Renames from to to unless something is already at to, in one step
// (renameat2 with RENAME_NOREPLACE). 0 on success, else the error number:
// EEXIST when to is taken; EINVAL or ENOSYS where the file system or kernel
// has no such rename, for the caller's own fallback. Any thread.
// Windows: MoveFileExW without MOVEFILE_REPLACE_EXISTING.
int RenameNoReplace(const QByteArray &from, const QByteArray &to);

// Swaps the names of two files in one step (renameat2 with RENAME_EXCHANGE):
// each name then leads to the file the other led to. 0 on success, else the
// error number: ENOENT when either is gone; EINVAL or ENOSYS where the file
// system or kernel has no such rename, for the caller's own fallback. Any
// thread.
// Windows: none; the caller's fallback.
int RenameExchange(const QByteArray &a, const QByteArray &b);
