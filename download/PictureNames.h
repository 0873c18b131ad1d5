// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>

// What a picture's file may be called. Pure, any thread.

// A name any file can carry, whatever the file system: not empty, not "." or
// "..", no slash, no NUL.
bool IsSavableName(const QString &name);

// A server's name is used for the file only when it is a plain name: not
// empty, not "." or "..", no slash, no control character (below U+0020,
// U+007F, or the C1 range U+0080..U+009F), no leading dot (a hidden file), not
// of the temporary-file pattern, and not "file.dat" (the name servers give
// when they have none). Otherwise the picture keeps the name its URL gives.
bool IsPlainServerName(const QString &name);
