// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "download/PictureNames.h"

#include <algorithm>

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

QStringList PlainNames(const QString &chosen, const QString &urlName)
{
    QStringList names{chosen};
    if (urlName != chosen && IsSavableName(urlName))
        names.append(urlName);
    return names;
}

namespace {

// Where a numbered name puts its number: before the extension, if any.
qsizetype StemEnd(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? dot : name.size();
}

} // namespace

QString NumberedName(const QString &name, int number)
{
    const qsizetype stemEnd = StemEnd(name);
    return name.left(stemEnd) + QStringLiteral(" (%1)").arg(number) + name.mid(stemEnd);
}

bool IsNumberedName(const QString &name, const QString &base)
{
    const qsizetype stemEnd = StemEnd(base);
    const QString before = base.left(stemEnd) + QStringLiteral(" (");
    const QString after = QLatin1Char(')') + base.mid(stemEnd);
    if (name.size() <= before.size() + after.size() || !name.startsWith(before) || !name.endsWith(after))
        return false;
    const QStringView number =
        QStringView(name).sliced(before.size(), name.size() - before.size() - after.size());
    return std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}
