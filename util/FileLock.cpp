// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/FileLock.h"

#include <sys/file.h>

bool TryLockExclusive(int fd)
{
    return flock(fd, LOCK_EX | LOCK_NB) == 0;
}
