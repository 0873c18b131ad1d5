// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include <cmath>
#include <limits>

#include <QLocale>
#include <QtTest>

#include "util/myUtils.h"

// Pins down the exact texts that the helpers of util/myUtils.h return, including their behaviour
// at limits and on odd input. Qt Test runs the private slots by name: each function ending in
// _data fills a table, and the function of the same name without that ending then runs once per
// row and compares the result with the row's last column or columns. commaLocale has no table, as
// it changes the default locale, state that the number formatting shares with the whole process.
// The order of the tests does not matter because init sets that locale afresh.
class TestMyUtils : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void fileNameFromUrl_data();
    void fileNameFromUrl();
    void formatSize_data();
    void formatSize();
    void shortDecimalText_data();
    void shortDecimalText();
    void commaLocale();
    void oneLineAndUrlText_data();
    void oneLineAndUrlText();
};

// Qt Test calls this before every test function and again before each data row, so the German
// locale of commaLocale cannot reach another test. The expected texts with a "." need the C
// locale, whatever the machine itself uses.
void TestMyUtils::init()
{
    QLocale::setDefault(QLocale::c());
}

void TestMyUtils::cleanupTestCase()
{
    QLocale::setDefault(QLocale::system());
}

void TestMyUtils::fileNameFromUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");

    const auto row = [](const char *tag, const char *url, const char *name) {
        QTest::newRow(tag) << QString::fromUtf8(url) << QString::fromUtf8(name);
    };
    // The name runs from behind the last stop character to the anchor or the end: in
    // ".../b/res/789#top" the last slash before the # leaves "789".
    row("picture", "https://boards.example.org/b/src/567.jpg", "567.jpg");
    row("thread", "https://boards.example.org/b/res/789", "789");
    row("thread with anchor", "https://boards.example.org/b/res/789#top", "789");
    // The question mark is a stop too, but the equals sign comes later and wins, so "b.jpg?x=1"
    // gives "1" and not the picture's name.
    row("query stops at the equals sign", "https://boards.example.org/b/src/b.jpg?x=1", "1");
    // Escapes are not decoded: the percent sign is a stop, which leaves "20b.png" of "a%20b.png".
    row("percent escape", "https://boards.example.org/b/src/a%20b.png", "20b.png");
    row("ends in a slash", "https://boards.example.org/b/res/", "");
    // Without a stop character the anchor decides: "picture.jpg" gives an empty name, while
    // "abc#def" below gives the text before the #.
    row("no stop character", "picture.jpg", "");
    row("anchor without stop character", "abc#def", "abc");
    row("anchor first", "#abc", "");
    row("Windows path", "D:\\pics\\a.gif", "a.gif");
    row("empty", "", "");
    row("anchor after the last slash", "https://boards.example.org/b/res/789#p790", "789");
    // The search for the last stop ends at the anchor; otherwise the slash in "#a/b" would give
    // "b".
    row("slash after the anchor ignored", "https://boards.example.org/b/res/789#a/b", "789");
    row("colon kept", "https://boards.example.org/b/src/a:b.jpg", "a:b.jpg");
    row("vertical bar kept", "https://boards.example.org/b/src/a|b.jpg", "a|b.jpg");
    row("space kept", "https://boards.example.org/b/src/my pic.jpg", "my pic.jpg");
    row("only a colon", "a:b", "");
    // One row for each of the nine stop characters, so that dropping one from the set fails under
    // its own name.
    row("stop double quote", "a\"b", "b");
    row("stop percent", "a%b", "b");
    row("stop asterisk", "a*b", "b");
    row("stop slash", "a/b", "b");
    row("stop less-than", "a<b", "b");
    row("stop equals", "a=b", "b");
    row("stop greater-than", "a>b", "b");
    row("stop question mark", "a?b", "b");
    row("stop backslash", "a\\b", "b");
}

void TestMyUtils::fileNameFromUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(FileNameFromUrl(url), name);
}

void TestMyUtils::formatSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");

    // Typed as qint64 so that the products below are too: 5 * gb is 5368709120, more than 32 bits
    // hold.
    constexpr qint64 kb = 1024;
    constexpr qint64 mb = kb * kb;
    constexpr qint64 gb = mb * kb;
    const auto row = [](const char *tag, qint64 bytes, const char *text) {
        QTest::newRow(tag) << bytes << QString::fromUtf8(text);
    };
    // The number's text is empty for zero, and the space that separates it from the unit stays.
    // Sizes in bytes have no unit, so they end in that space as well.
    row("zero", 0, " ");
    row("512", 512, "512 ");
    row("1023", 1023, "1023 ");
    row("1024", kb, "1 KB");
    row("1536", kb + kb / 2, "1.5 KB");
    // 2047 / 1024 is 1.99902, which rounds to 2.00 and loses its zeros.
    row("2047", 2 * kb - 1, "2 KB");
    row("1100", 1100, "1.07 KB");
    // The step to KB is taken at 1024 itself, but those to MB and GB only above their limits: 2^20
    // is still "1024 KB", and one byte more is "1 MB".
    row("2^20", mb, "1024 KB");
    row("2^20 + 1", mb + 1, "1 MB");
    row("2^20 + 2^19", mb + mb / 2, "1.5 MB");
    row("2^30", gb, "1024 MB");
    row("2^30 + 1", gb + 1, "1 GB");
    row("5 * 2^30", 5 * gb, "5 GB");
    // (2^63 - 1) / 2^30 rounds to 2^33, as GB is the largest unit.
    row("largest", std::numeric_limits<qint64>::max(), "8589934592 GB");
    row("-1", -1, "-1 ");
    row("-5000", -5000, "-5000 ");
}

void TestMyUtils::formatSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(FormatSize(bytes), text);
}

void TestMyUtils::shortDecimalText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    const auto row = [](const char *tag, double value, const char *text) {
        QTest::newRow(tag) << value << QString::fromUtf8(text);
    };
    row("zero", 0.0, "");
    row("negative zero", -0.0, "");
    row("rounds to zero", 0.004, "");
    // A value that rounds to zero gives no text at all, so no lone minus sign may remain.
    row("negative, rounds to zero", -0.004, "");
    row("half a hundredth up", 0.005, ".01");
    row("negative half a hundredth", -0.005, "-.01");
    row("no leading zero", 0.5, ".5");
    row("trailing zero dropped", 1.50, "1.5");
    row("whole number", 2.0, "2");
    row("rounded up", 117.7376, "117.74");
    row("negative rounded", -117.7376, "-117.74");
    // The double nearest to 2.675 lies slightly below it, and so does the one for 1.005. Rounding
    // the stored binary value would give 2.67 and 1; the text must follow the decimal number as
    // written.
    row("2.675 as written", 2.675, "2.68");
    row("1.005 as written", 1.005, "1.01");
    // 0.125 is exact in binary, a true tie: it goes up to .13, where rounding half to even would
    // give .12.
    row("0.125", 0.125, ".13");
    row("rounded down", 1.234, "1.23");
    row("carry into the integer", 9.995, "10");
    row("carry into a new digit", 99.999, "100");
    row("sum with binary error", 0.1 + 0.2, ".3");
    row("no grouping", 12345.5, "12345.5");
    row("large", 1234567.891, "1234567.89");
    // 1e20 is beyond the range of qint64, so a conversion through a 64-bit integer would fail
    // here. An exponent is not accepted either.
    row("very large", 1e20, "100000000000000000000");
    row("speed of 1 KiB in 2 s", 1.0 / 2000 * 1000, ".5");
    row("not a number", std::nan(""), "");
}

void TestMyUtils::shortDecimalText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(ShortDecimalText(value), text);
}

void TestMyUtils::commaLocale()
{
    // German writes a decimal comma and groups digits with points, so these lines show that the
    // separator follows the default locale while grouping stays off.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(FormatSize(1536), QStringLiteral("1,5 KB"));
    QCOMPARE(ShortDecimalText(0.5), QStringLiteral(",5"));
    QCOMPARE(ShortDecimalText(12345.5), QStringLiteral("12345,5"));
    QCOMPARE(ShortDecimalText(-1234567.891), QStringLiteral("-1234567,89"));
    QCOMPARE(ShortDecimalText(2.0), QStringLiteral("2"));
}

// What may go on one line of settings.ini, and what a URL may hold.
void TestMyUtils::oneLineAndUrlText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("lineBreak");
    QTest::addColumn<bool>("blankOrControl");

    QTest::newRow("empty") << QString() << false << false;
    QTest::newRow("plain URL") << QStringLiteral("https://boards.example.org/b/res/1") << false << false;
    QTest::newRow("LF") << QStringLiteral("/tmp/a\n[Board]") << true << true;
    // A CR counts as a line break even without an LF after it.
    QTest::newRow("lone CR at the end") << QStringLiteral("/tmp/a\r") << true << true;
    QTest::newRow("blank inside") << QStringLiteral("/tmp/a b") << false << true;
    QTest::newRow("tab") << QStringLiteral("\t/tmp") << false << true;
    // A string of one NUL character, which is not the same as the empty string in the first row.
    QTest::newRow("NUL") << QString(QChar(0)) << false << true;
    QTest::newRow("DEL") << QStringLiteral("a\x7F") << false << true;
    QTest::newRow("tilde, the last printable ASCII") << QStringLiteral("~a!") << false << false;
    // Only ASCII blanks and controls count: U+00A0 and U+2028 pass both checks, although Unicode
    // classes them as a space and a line separator.
    QTest::newRow("no-break space and line separator")
        << QStringLiteral("a\u00A0b\u2028c") << false << false;
    // U+DC8A is a lone low surrogate, not valid UTF-16 by itself; neither check objects to it.
    QTest::newRow("byte that is not UTF-8") << QString(QChar(0xDC8A)) << false << false;
}

void TestMyUtils::oneLineAndUrlText()
{
    QFETCH(QString, text);
    QFETCH(bool, lineBreak);
    QFETCH(bool, blankOrControl);
    QCOMPARE(HoldsLineBreak(text), lineBreak);
    QCOMPARE(HoldsBlankOrControl(text), blankOrControl);
}

QTEST_GUILESS_MAIN(TestMyUtils)
#include "tst_myutils.moc"
