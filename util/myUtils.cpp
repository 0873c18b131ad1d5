// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/myUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include <QLocale>

namespace {

bool IsNameStop(QChar c)
{
    switch (c.unicode()) {
    case u'"':
    case u'%':
    case u'*':
    case u'/':
    case u'<':
    case u'=':
    case u'>':
    case u'?':
    case u'\\':
        return true;
    default:
        return false;
    }
}

// Adds one to a string of decimal digits, carrying leftwards; a carry out of
// the first digit puts a new "1" in front.
void IncrementDigits(std::string &digits)
{
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

} // namespace

QString FileNameFromUrl(const QString &url)
{
    qsizetype end = url.indexOf(QLatin1Char('#'));
    if (end < 0)
        end = url.size();
    qsizetype start = end;
    while (start > 0 && !IsNameStop(url[start - 1]))
        --start;
    const QString name = url.mid(start, end - start);
    return name == url ? QString() : name;
}

QString FormatSize(qint64 bytes)
{
    constexpr qint64 kb = qint64(1) << 10;
    constexpr qint64 mb = qint64(1) << 20;
    constexpr qint64 gb = qint64(1) << 30;
    if (bytes > gb)
        return ShortDecimalText(double(bytes) / double(gb)) + QLatin1String(" GB");
    if (bytes > mb)
        return ShortDecimalText(double(bytes) / double(mb)) + QLatin1String(" MB");
    if (bytes >= kb)
        return ShortDecimalText(double(bytes) / double(kb)) + QLatin1String(" KB");
    return ShortDecimalText(double(bytes)) + QLatin1Char(' ');
}

QString ShortDecimalText(double value)
{
    if (!std::isfinite(value))
        return QString();

    // Round the shortest decimal text that reads back as value, so that a
    // number such as 2.675 (stored as 2.67499999...) rounds as it is written.
    char buffer[400];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    if (written.ec != std::errc())
        return QString();
    const std::string text(buffer, written.ptr);

    const std::size_t point = text.find('.');
    std::string integerDigits = text.substr(0, point);
    std::string decimals = point == std::string::npos ? std::string() : text.substr(point + 1);
    decimals.resize(3, '0');

    // Half away from zero: the magnitude goes up when the third decimal is 5 or more.
    const bool roundUp = decimals[2] >= '5';
    std::string digits = integerDigits + decimals.substr(0, 2);
    if (roundUp)
        IncrementDigits(digits);

    integerDigits = digits.substr(0, digits.size() - 2);
    decimals = digits.substr(digits.size() - 2);
    integerDigits.erase(0, integerDigits.find_first_not_of('0'));
    decimals.erase(decimals.find_last_not_of('0') + 1);
    if (integerDigits.empty() && decimals.empty())
        return QString();

    QString result;
    if (value < 0)
        result += QLatin1Char('-');
    result += QLatin1String(integerDigits.data(), qsizetype(integerDigits.size()));
    if (!decimals.empty()) {
        result += QLocale().decimalPoint();
        result += QLatin1String(decimals.data(), qsizetype(decimals.size()));
    }
    return result;
}

bool HoldsLineBreak(QStringView text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

bool HoldsBlankOrControl(QStringView text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() <= u' ' || c.unicode() == 0x7f; });
}
