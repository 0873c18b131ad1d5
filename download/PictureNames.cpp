// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "download/PictureNames.h"

#include "download/PartFile.h"

bool IsSavableName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool IsPlainServerName(const QString &name)
{
    if (!IsSavableName(name) || name.startsWith(QLatin1Char('.')) || name == QLatin1String("file.dat") ||
        IsTemporaryFileName(name))
        return false;
    // No control character, and no format character (category Cf: the bidi
    // overrides and isolates, zero-width marks, tags): those make the name in
    // the box read otherwise than the file is named (a right-to-left override
    // shows "picture", U+202E, "gpj.exe" as "pictureexe.jpg").
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t u = name[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < size && name[i + 1].isLowSurrogate()) {
            u = QChar::surrogateToUcs4(name[i], name[i + 1]);
            ++i;
        }
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || QChar::category(u) == QChar::Other_Format)
            return false;
    }
    return true;
}
