// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

// Takes an exclusive advisory lock on the open file fd without waiting; true
// when this descriptor now holds it. The lock goes with the descriptor's last
// close. Any thread.
// Windows: LockFileEx with LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY.
bool TryLockExclusive(int fd);
