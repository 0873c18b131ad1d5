// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "net/ResponseRules.h"

#include <algorithm>

namespace {

// About 31 years: more than any wait anybody acts on, and no overflow.
constexpr qint64 MaxSeconds = qint64(1) << 30;

// Takes ASCII digits only, where QChar::isDigit would let other scripts' digits through, so
// callers may subtract u'0' and get 0 to 9. Empty text is not a number.
bool IsDigits(QStringView text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A run of digits of the given length as a number.
std::optional<int> Number(QStringView text, int digits)
{
    if (!IsDigits(text) || text.size() != digits || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (QChar c : text)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

} // namespace

std::optional<int> StatusCodeNumber(QStringView text)
{
    // The length must match exactly, so "20", "0200" and "+20" all give no value.
    return Number(text, 3);
}

qint64 RetryAfterWait(qint64 curlSeconds, QByteArrayView value)
{
    // curl reads a number past its 63 bits as 0.
    const QByteArrayView digits = value.trimmed();
    const bool tooLargeForCurl = curlSeconds == 0 && IsDigits(QString::fromLatin1(digits)) &&
                                 std::any_of(digits.begin(), digits.end(), [](char c) { return c != '0'; });
    return tooLargeForCurl ? MaxSeconds : std::clamp<qint64>(curlSeconds, 0, MaxSeconds);
}

// An absent "filename=" gives no value, but one with nothing usable after it gives an empty
// string, so callers have two cases to tell apart.
std::optional<QString> ContentDispositionName(const QString &header)
{
    const QLatin1String key("filename=");
    const qsizetype at = header.indexOf(key);
    if (at < 0)
        return std::nullopt;
    QStringView rest = QStringView(header).mid(at + key.size());
    // Blanks go before the quote test; otherwise a quoted name after a blank would be read as an
    // unquoted one, quotes included.
    while (!rest.isEmpty() && rest.front().isSpace())
        rest = rest.mid(1);

    QString name;
    if (rest.startsWith(QLatin1Char('"'))) {
        rest = rest.mid(1);
        // A ';' between the quotes belongs to the name. Without a closing quote the name runs to
        // the end of the header.
        const qsizetype close = rest.indexOf(QLatin1Char('"'));
        name = (close < 0 ? rest : rest.left(close)).toString();
    } else {
        const qsizetype end = rest.indexOf(QLatin1Char(';'));
        name = (end < 0 ? rest : rest.left(end)).trimmed().toString();
    }
    // lastIndexOf gives -1 when nothing is found, so a name without either separator is kept whole
    // by mid(0). In a/b\c.jpg the separators are at 1 and 3, which leaves c.jpg.
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return name.mid(slash + 1);
}
