// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "net/ResponseRules.h"

#include <algorithm>
#include <array>

#include <QList>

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

// A run of digits of the given length (0: any length from 1) as a number.
std::optional<int> Number(QStringView text, int digits = 0)
{
    // Nine digits at most: 999999999 still fits an int, so the loop below cannot overflow.
    if (!IsDigits(text) || (digits > 0 && text.size() != digits) || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (QChar c : text)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

// Ignores case, "nov" and "NOV" both give 11. An unknown name gives no value, which Moment turns
// into no date.
std::optional<int> MonthNumber(QStringView name)
{
    static constexpr std::array<const char *, 12> Months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (size_t i = 0; i < Months.size(); ++i)
        if (name.compare(QLatin1String(Months[i]), Qt::CaseInsensitive) == 0)
            return int(i) + 1;
    return std::nullopt;
}

// "08:49:37"
std::optional<QTime> TimeOfDay(QStringView text)
{
    // The length is tested first, which keeps the two index reads in bounds.
    if (text.size() != 8 || text[2] != u':' || text[5] != u':')
        return std::nullopt;
    const auto hours = Number(text.mid(0, 2), 2);
    const auto minutes = Number(text.mid(3, 2), 2);
    const auto seconds = Number(text.mid(6, 2), 2);
    if (!hours || !minutes || !seconds)
        return std::nullopt;
    // A leap second counts as the last second of its minute.
    const QTime time(*hours, *minutes, std::min(*seconds, 59));
    // The clamp above would turn 61 to 99 into a valid 59, so the seconds as read are tested too:
    // "23:59:60" gives 23:59:59, "23:59:61" gives nothing.
    return time.isValid() && *seconds <= 60 ? std::optional<QTime>(time) : std::nullopt;
}

// Takes the parts as optionals so that HttpDate can pass its parse results on untested: one
// missing part makes the whole date missing.
std::optional<QDateTime> Moment(std::optional<int> year, std::optional<int> month, std::optional<int> day,
                                std::optional<QTime> time)
{
    if (!year || !month || !day || !time)
        return std::nullopt;
    // Number only bounds the count of digits; a day the month does not have, such as 31 Feb, is
    // turned down here.
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, *time, Qt::UTC);
}

// Any run of ASCII letters passes, so both "Sun" and "Sunday" do, and so would a word that names
// no day.
bool IsDayName(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
}

// The three forms of an HTTP date; the day name is not checked against the date.
std::optional<QDateTime> HttpDate(QStringView text)
{
    // Skipping empty parts matters for asctime, which pads a one-digit day with a second blank:
    // "Sun Nov  6 08:49:37 1994" still makes five words. The word count then tells the three forms
    // apart.
    QList<QStringView> words;
    for (QStringView word : text.split(u' ', Qt::SkipEmptyParts))
        words.append(word);

    if (words.size() == 6 && words[0].endsWith(u',') && IsDayName(words[0].chopped(1)) && words[5] == u"GMT") {
        // IMF-fixdate: Sun, 06 Nov 1994 08:49:37 GMT
        return Moment(Number(words[3], 4), MonthNumber(words[2]), Number(words[1], 2), TimeOfDay(words[4]));
    }
    if (words.size() == 4 && words[0].endsWith(u',') && IsDayName(words[0].chopped(1)) && words[3] == u"GMT") {
        // RFC 850: Sunday, 06-Nov-94 08:49:37 GMT; a two-digit year from 70 is of the 1900s.
        const QStringView date = words[1];
        // Fixed places in "06-Nov-94": day at 0, month at 3, year at 7. The length test comes
        // first and covers every index and mid below.
        if (date.size() != 9 || date[2] != u'-' || date[6] != u'-')
            return std::nullopt;
        std::optional<int> year = Number(date.mid(7, 2), 2);
        // 94 becomes 1994, 70 becomes 1970 and 69 becomes 2069.
        if (year)
            *year += *year >= 70 ? 1900 : 2000;
        return Moment(year, MonthNumber(date.mid(3, 3)), Number(date.mid(0, 2), 2), TimeOfDay(words[2]));
    }
    if (words.size() == 5 && IsDayName(words[0])) {
        // asctime: Sun Nov  6 08:49:37 1994
        if (words[2].size() > 2)
            return std::nullopt;
        // The day is read without a fixed length, as it may be "6" or "06"; longer words were
        // turned down above.
        return Moment(Number(words[4], 4), MonthNumber(words[1]), Number(words[2]), TimeOfDay(words[3]));
    }
    return std::nullopt;
}

} // namespace

std::optional<int> StatusCodeNumber(QStringView text)
{
    // The length must match exactly, so "20", "0200" and "+20" all give no value.
    return Number(text, 3);
}

// Tries plain seconds first and a date second. The forms cannot be confused, since every date form
// has blanks and letters in it. An empty value fails both and gives no value.
std::optional<qint64> RetryAfterSeconds(QStringView value, const QDateTime &now)
{
    value = value.trimmed();
    if (IsDigits(value)) {
        qint64 seconds = 0;
        for (QChar c : value) {
            seconds = seconds * 10 + (c.unicode() - u'0');
            // Tested after each digit: the number stays below MaxSeconds before the next
            // multiplication, so a run of digits of any length neither overflows nor is read to
            // its end.
            if (seconds >= MaxSeconds)
                return MaxSeconds;
        }
        return seconds;
    }
    const std::optional<QDateTime> when = HttpDate(value);
    if (!when)
        return std::nullopt;
    // secsTo is negative for a date in the past, which the clamp makes 0. With now at 08:49:00, a
    // date at 08:49:37 the same day gives 37.
    return std::clamp<qint64>(now.secsTo(*when), 0, MaxSeconds);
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
