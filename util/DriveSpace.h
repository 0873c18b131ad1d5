// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>

// Free bytes available to the user (kind 1) or total bytes (kind 2) of the
// volume that holds path, which need not exist yet: the nearest existing
// folder above it is asked. -1 when nothing answers for it (an empty path),
// 0 for any other kind. Any thread; it asks the file system each time.
// Windows: GetDiskFreeSpaceExW on the path's nearest existing folder.
qint64 DriveSpace(const QString &path, unsigned kind);
