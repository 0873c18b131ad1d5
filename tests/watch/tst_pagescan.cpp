// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include <atomic>

#include <QSet>
#include <QtTest>

#include "util/LinkResolver.h"
#include "watch/AnchorReader.h"
#include "watch/PageScan.h"

using namespace Qt::StringLiterals;

namespace {

const QByteArray Base = "http://i.example.org/"_ba;
// On another host than Base, so a path such as "/b/res/1.html" resolves outside the image server.
const QByteArray PageUrl = "http://board.example.org/b/res/100.html"_ba;

// Reads the tail as UTF-8, so rows with other bytes spell out the expected link by hand.
QString link(const char *tail)
{
    return QString::fromUtf8(Base + tail);
}

// An anchor to the picture with the given tail, as the demo board writes it.
QByteArray anchor(const char *tail)
{
    // The element is left unclosed. Several rows never add "</a>", so a link must count from its
    // start tag alone.
    return "<a href=\"" + Base + tail + "\">";
}

// The views point into the arrays, which outlive the call, and the result owns its strings. Only
// the cancel test passes a flag; the other tests leave it null.
QStringList scan(const QByteArray &page, const QByteArray &base = Base, const QByteArray &pageUrl = PageUrl,
                 const std::atomic<bool> *cancel = nullptr)
{
    return ScanPageLinks(std::string_view(page.constData(), size_t(page.size())),
                         std::string_view(pageUrl.constData(), size_t(pageUrl.size())),
                         std::string_view(base.constData(), size_t(base.size())), cancel);
}

// A missing page ends the run at once; returning no bytes instead would look like a page without
// links.
QByteArray fixture(const QString &name)
{
    // QUORVEX_TEST_DATA_DIR has to be a string literal, since the compiler joins it to the literal
    // after it.
    QFile file(QStringLiteral(QUORVEX_TEST_DATA_DIR "/boards/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", qPrintable(name));
    return file.readAll();
}

} // namespace

// Covers the steps from a thread page to the links to fetch: finding picture links, resolving and
// decoding references, recognising a not-found page, and picking the links that are new. A slot
// ending in _data fills the table for the slot of the same name, which then runs once per row. The
// class has no members, so the tests share nothing and can run alone or in another order.
class TestPageScan : public QObject
{
    Q_OBJECT

private slots:
    void scanPage_data();
    void scanPage();
    void boards_data();
    void boards();
    void resolve_data();
    void resolve();
    void characterReferences_data();
    void characterReferences();
    void scanStopsWhenCancelled();
    void pageIsBounded();
    void notFoundPage_data();
    void notFoundPage();
    void decide_data();
    void decide();
    void fileRuleAddsDelimiter();
};

// With a base set, links must lie below it; with an empty one, the extension in the address
// decides. The links in found stand in page order.
void TestPageScan::scanPage_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("empty page") << QByteArray() << Base << QStringList();
    QTest::newRow("no picture link") << "<html><a href=\"/b/res/1.html\">1</a></html>"_ba << Base << QStringList();
    QTest::newRow("one link") << "<p>" + anchor("src/1.jpg") + "1.jpg</a></p>" << Base
                              << QStringList{link("src/1.jpg")};
    // A link is dropped only when it equals the one before it: 1, 1, 2, 2, 3, 3 becomes 1, 2, 3,
    // whatever text or tags stand between the anchors.
    QTest::newRow("adjacent repeats dropped")
        << anchor("src/1.jpg") + "1.jpg</a> " + anchor("src/1.jpg") + "<img></a>" + anchor("src/2.jpg") +
               "x" + anchor("src/2.jpg") + "y" + anchor("src/3.jpg") + "z" + anchor("src/3.jpg") + "</html>"
        << Base << QStringList{link("src/1.jpg"), link("src/2.jpg"), link("src/3.jpg")};
    // The scan does not remove every duplicate, so DecideNewLinks() has to cope with a link that
    // comes twice; decide_data() has a row for that.
    QTest::newRow("non-adjacent repeats kept")
        << anchor("src/1.jpg") + anchor("src/2.jpg") + anchor("src/1.jpg") + "</html>" << Base
        << QStringList{link("src/1.jpg"), link("src/2.jpg"), link("src/1.jpg")};
    // Four forms in turn: upper case; a line break after the tag name with single quotes and
    // spaces around "="; a value without quotes, ended by a space; and a ">" inside a quoted
    // title, which must not end the tag.
    QTest::newRow("any letter case, spacing and quoting")
        << "<A HREF=\"" + Base + "src/1.jpg\">" + "<a\nclass=x HREF = '" + Base + "src/2.jpg'>" +
               "<a href=" + Base + "src/3.jpg target=_blank>" + "<a title=\"a > b\" href=\"" + Base +
               "src/4.jpg\"/>"
        << Base << QStringList{link("src/1.jpg"), link("src/2.jpg"), link("src/3.jpg"), link("src/4.jpg")};
    QTest::newRow("the first href of a tag counts")
        << "<a href=\"" + Base + "src/1.jpg\" href=\"" + Base + "src/2.jpg\">"_ba << Base
        << QStringList{link("src/1.jpg")};
    // The first link keeps its https although Base says http, and the second comes out with scheme
    // and host in lower case. In the last two, "i.example.org" is only the start of a longer host
    // name, or a user name before "@".
    QTest::newRow("http and https count alike under the base, other hosts not")
        << "<a href=\"https://i.example.org/src/1.jpg\"><a href=\"HTTP://I.EXAMPLE.ORG/src/2.jpg\">"
           "<a href=\"http://other.example.org/src/3.jpg\"><a href=\"http://i.example.org.evil/src/4.jpg\">"
           "<a href=\"http://i.example.org@evil.example/src/5.jpg\">"_ba
        << Base << QStringList{u"https://i.example.org/src/1.jpg"_s, link("src/2.jpg")};
    QTest::newRow("the base alone is no picture") << "<a href=\"" + Base + "\">" + anchor("src/1.jpg") << Base
                                                  << QStringList{link("src/1.jpg")};
    // The last tag has neither its closing quote nor its ">", so nothing tells whether its address
    // is whole.
    QTest::newRow("a tag the page ends in is none")
        << anchor("src/1.jpg") + "<a href=\"" + Base + "src/2.jpg" << Base << QStringList{link("src/1.jpg")};
    // "abbr" and "area" begin with an "a" too, so the whole tag name must match. "</style >" ends
    // the style block despite its space, or 6.jpg would be lost with 5.jpg.
    QTest::newRow("other tags, comments and scripts hold no anchors")
        << "<abbr href=\"" + Base + "src/1.jpg\"><area href=\"" + Base + "src/2.jpg\"><!-- " + anchor("src/3.jpg") +
               " --><script>x = '" + anchor("src/4.jpg") + "';</script><STYLE>" + anchor("src/5.jpg") +
               "</style >" + anchor("src/6.jpg")
        << Base << QStringList{link("src/6.jpg")};
    // The base is empty so that these are turned down for what they are and not for lying outside
    // an image server. The last anchor has an href without a value.
    QTest::newRow("fragments, scripts and mail are no links")
        << "<a href=\"#p2\"><a href=\"javascript:void(0)\"><a href=\"mailto:a@example.org\">"
           "<a href=\"data:image/png;base64,AAAA\"><a href=\"\"><a href>"_ba
        << QByteArray() << QStringList();
    QTest::newRow("UTF-8 in a link") << anchor("src/\xc3\xa4.jpg") + "</a>" << Base
                                     << QStringList{u"http://i.example.org/src/ä.jpg"_s};
    // Bytes that are not UTF-8 are sent as the page had them, encoded, so
    // two such links stay two.
    QTest::newRow("links of bytes that are not UTF-8")
        << anchor("src/\xff.jpg") + anchor("src/\xfe.jpg") + anchor("src/\xc3\xa4.jpg") + "</a>" << Base
        << QStringList{u"http://i.example.org/src/%FF.jpg"_s, u"http://i.example.org/src/%FE.jpg"_s,
                       u"http://i.example.org/src/ä.jpg"_s};
    // Only the end of the path counts, in any letter case. "?x=1" stays in the link and "#t" is
    // cut off, but "5.jpg/" ends in a slash and in "src.jpg/6" the extension belongs to a folder.
    QTest::newRow("by extension, without a base")
        << "<a href=\"/b/src/1.JPG\"><a href=\"/b/src/2.png?x=1\"><a href=\"/b/src/3.webm#t\">"
           "<a href=\"/b/res/4.html\"><a href=\"/b/src/5.jpg/\"><a href=\"/b/src.jpg/6\"><a href=\"/b/src/7\">"_ba
        << QByteArray()
        << QStringList{u"http://board.example.org/b/src/1.JPG"_s, u"http://board.example.org/b/src/2.png?x=1"_s,
                       u"http://board.example.org/b/src/3.webm"_s};
    // A base that cannot be used must not fall back to the rule for an empty one, under which this
    // .jpg link would be found.
    QTest::newRow("an image server that is no address holds nothing")
        << anchor("src/1.jpg") << "ftp://i.example.org/"_ba << QStringList();
}

void TestPageScan::scanPage()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, base);
    QFETCH(QStringList, found);
    QCOMPARE(scan(page, base), found);
}

// Thread pages written the ways boards' engines write them, read with the
// image server set as a user would set it and without.
void TestPageScan::boards_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("pageUrl");
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<QStringList>("found");

    // Four hex digits repeated 16 times give file names of 64 digits, which have to match those
    // written in the fixture pages.
    const QString h1 = u"3f2a"_s.repeated(16), h2 = u"9b0c"_s.repeated(16), h3 = u"e71d"_s.repeated(16);
    // One fixture page with the address it is taken to come from, the image server's base, and its
    // pictures in page order.
    struct TBoard
    {
        const char *file;
        QByteArray pageUrl;
        QByteArray base;
        QStringList pictures;
    };
    // The protocolrelative.html entry has an http base but expects https links: they take their
    // scheme from the page, and the base matches under either.
    const TBoard boards[] = {
        {"rootrelative.html", "http://board.test/b/res/1.html", "http://board.test/b/src/",
         {u"http://board.test/b/src/1715680800123.png"_s, u"http://board.test/b/src/1715680800456.jpg"_s,
          u"http://board.test/b/src/1715680800789.webm"_s}},
        {"relative.html", "http://board.test/b/res/42.html", "http://board.test/b/src/",
         {u"http://board.test/b/src/1715680800123.png"_s, u"http://board.test/b/src/1715680800456.jpg"_s,
          u"http://board.test/b/src/1715680800789.gif"_s}},
        {"absolute.html", "http://board.test/b/res/7.html", "http://board.test/b/src/",
         {u"http://board.test/b/src/1715680800123.jpg?v=1&s=2"_s, u"http://board.test/b/src/1715680800456.png"_s,
          u"http://board.test/b/src/1715680800789.webp"_s}},
        {"protocolrelative.html", "https://boards.example.net/b/thread/123", "http://i.example.net/b/",
         {u"https://i.example.net/b/1715680800123.png"_s, u"https://i.example.net/b/1715680800456.jpg"_s,
          u"https://i.example.net/b/1715680800789.webm"_s}},
        {"hashnames.html", "http://board.test/b/thread/7", "http://board.test/file/",
         {u"http://board.test/file/"_s + h1 + u".png"_s, u"http://board.test/file/"_s + h2 + u".jpg"_s,
          u"http://board.test/file/"_s + h3 + u".mp4"_s}},
        {"medialinks.html", "http://board.test/b/res/9.html", "http://board.test/.media/",
         {u"http://board.test/.media/"_s + h1 + u".png"_s, u"http://board.test/.media/"_s + h2 + u".jpg"_s,
          u"http://board.test/.media/"_s + h3 + u".gif"_s}},
    };
    // Each board gives two rows, one with its base and one without, so both rules are tried on the
    // same page.
    for (const TBoard &board : boards) {
        QTest::addRow("%s, image server set", board.file)
            << QString::fromLatin1(board.file) << board.pageUrl << board.base << board.pictures;
        // Without a setting a post's link to a picture elsewhere counts too.
        QStringList byExtension = board.pictures;
        // The outside picture stands between the second and the third on that page, hence index 2:
        // the order of the links is compared too.
        if (qstrcmp(board.file, "rootrelative.html") == 0)
            byExtension.insert(2, u"https://example.org/cat.jpg"_s);
        QTest::addRow("%s, by extension", board.file)
            << QString::fromLatin1(board.file) << board.pageUrl << QByteArray() << byExtension;
    }
    // The page's address is the one it was read from after redirects.
    QTest::newRow("relative.html, read after a redirect")
        << u"relative.html"_s << "https://mirror.test/x/res/42.html"_ba << QByteArray()
        << QStringList{u"https://mirror.test/x/src/1715680800123.png"_s, u"https://mirror.test/x/src/1715680800456.jpg"_s,
                       u"https://mirror.test/x/src/1715680800789.gif"_s};
}

void TestPageScan::boards()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, pageUrl);
    QFETCH(QByteArray, base);
    QFETCH(QStringList, found);
    QCOMPARE(scan(fixture(file), base, pageUrl), found);
}

// Here base is the address of the page a reference stands on, not the image server as in
// scanPage_data().
void TestPageScan::resolve_data()
{
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<QByteArray>("reference");
    QTest::addColumn<QByteArray>("resolved"); // empty: no address

    // Relative references start from the folder "/b/c/"; neither "d.html" nor the query is carried
    // over unless a row says so.
    const QByteArray page = "http://a.test/b/c/d.html?q=1";
    QTest::newRow("relative") << page << "e.png"_ba << "http://a.test/b/c/e.png"_ba;
    // From "/b/c/" the path enters x and leaves it, then goes up once more to "/b/".
    QTest::newRow("dot segments") << page << "./x/../../e.png"_ba << "http://a.test/b/e.png"_ba;
    // Four steps up from a folder two levels deep: the two that are left over at the root are
    // dropped.
    QTest::newRow("never above the root") << page << "../../../../e.png"_ba << "http://a.test/e.png"_ba;
    QTest::newRow("encoded dots") << page << "%2E%2e/e.png"_ba << "http://a.test/b/e.png"_ba;
    // The result ends in a slash, because ".." names a folder and not a file.
    QTest::newRow("trailing dot segment") << page << "x/.."_ba << "http://a.test/b/c/"_ba;
    QTest::newRow("root-relative") << page << "/e.png"_ba << "http://a.test/e.png"_ba;
    // Scheme from the page, host in lower case, and port 443 left out as the default of https.
    QTest::newRow("protocol-relative") << "https://a.test/"_ba << "//I.Example.NET:443/e.png"_ba
                                       << "https://i.example.net/e.png"_ba;
    // A query replaces the page's own but keeps its file name, the one case where "d.html" stays.
    QTest::newRow("query only") << page << "?q=2#top"_ba << "http://a.test/b/c/d.html?q=2"_ba;
    QTest::newRow("fragment dropped") << page << "e.png#frag"_ba << "http://a.test/b/c/e.png"_ba;
    // Names a place in the same page, so there is nothing to fetch, unlike "e.png#frag" above.
    QTest::newRow("fragment alone") << page << "#frag"_ba << QByteArray();
    QTest::newRow("empty") << page << " \t "_ba << QByteArray();
    // An address without a path gets "/", and 8443 stays because it is not the default port of
    // https.
    QTest::newRow("absolute, port kept") << page << "HTTPS://X.test:8443"_ba << "https://x.test:8443/"_ba;
    // The port is compared as a number: "080" is 80, the default of http.
    QTest::newRow("default port left out") << page << "http://x.test:080/e"_ba << "http://x.test/e"_ba;
    // With the page's own scheme and no slashes the rest is a relative path; with the other web
    // scheme, as in the next row, it begins with a host.
    QTest::newRow("scheme of the page, no slashes") << page << "http:e.png"_ba << "http://a.test/b/c/e.png"_ba;
    QTest::newRow("other web scheme, no slashes") << page << "https:x.test/e"_ba << "https://x.test/e"_ba;
    // Backslashes count as slashes up to the "?"; in the query they stay as they are. Each one is
    // doubled here for C++.
    QTest::newRow("backslashes") << page << "\\\\x.test\\e.png?a\\b"_ba << "http://x.test/e.png?a\\b"_ba;
    // Spaces at both ends go first. Inside, a space becomes %20 and the byte 0x01 becomes %01,
    // while the line break before "?" vanishes without a trace.
    QTest::newRow("spaces and controls encoded, tabs and breaks dropped")
        << page << "  my pic\x01.png\n?a b\t "_ba << "http://a.test/b/c/my%20pic%01.png?a%20b"_ba;
    // A page in Latin-1 or Shift_JIS: each byte that is no part of
    // well-formed UTF-8 goes as %XX; UTF-8 stays as written.
    QTest::newRow("Latin-1") << page << "caf\xe9 \xe4.png?s=\xdf"_ba << "http://a.test/b/c/caf%E9%20%E4.png?s=%DF"_ba;
    // The second character is 0x96 0x7B, and 0x7B on its own is an ASCII "{", so only its first
    // byte is encoded.
    QTest::newRow("Shift_JIS") << page << "\x93\xfa\x96\x7b.jpg"_ba << "http://a.test/b/c/%93%FA%96{.jpg"_ba;
    // In turn: 0xC0 0xAF is an overlong "/", 0xED 0xA0 0x80 the surrogate U+D800, 0xF4 0x90 0x80
    // 0x80 would be U+110000, and 0xE2 0x82 lacks its third byte. Each byte is encoded by itself.
    QTest::newRow("overlong, surrogate, past U+10FFFF, cut short")
        << page << "\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xe2\x82"_ba
        << "http://a.test/b/c/%C0%AF%ED%A0%80%F4%90%80%80%E2%82"_ba;
    // Sequences of two, three and four bytes, none of which may be encoded.
    QTest::newRow("UTF-8 kept") << page << "\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80.png"_ba
                                << "http://a.test/b/c/\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80.png"_ba;
    // Encoding such bytes is for paths and queries; in a host they make the whole reference no
    // address.
    QTest::newRow("host of bytes that are not UTF-8") << page << "http://b\xe4r.test/e"_ba << QByteArray();
    // The colons within the brackets belong to the host, so the port begins only after "]".
    QTest::newRow("IPv6 host") << page << "http://[::1]:8080/e"_ba << "http://[::1]:8080/e"_ba;
    QTest::newRow("user name") << page << "http://user@x.test/e"_ba << QByteArray();
    QTest::newRow("no host") << page << "http:///"_ba << QByteArray();
    QTest::newRow("bad host") << page << "http://x y/e"_ba << QByteArray();
    // The port ends in the letter "o", not a zero.
    QTest::newRow("bad port") << page << "http://x.test:8o/e"_ba << QByteArray();
    // One above 65535, the highest port there is.
    QTest::newRow("port out of range") << page << "http://x.test:65536/e"_ba << QByteArray();
    QTest::newRow("other scheme") << page << "ftp://x.test/e.png"_ba << QByteArray();
    // Only a relative reference needs a web page to start from; the absolute one in the last row
    // resolves even with an empty base.
    QTest::newRow("relative without a web page") << "file:///tmp/x.html"_ba << "e.png"_ba << QByteArray();
    QTest::newRow("absolute without a web page") << QByteArray() << "http://x.test/e"_ba << "http://x.test/e"_ba;
}

void TestPageScan::resolve()
{
    QFETCH(QByteArray, base);
    QFETCH(QByteArray, reference);
    QFETCH(QByteArray, resolved);
    const TLinkResolver resolver(std::string_view(base.constData(), size_t(base.size())));
    std::string out;
    const bool ok = resolver.Resolve(std::string_view(reference.constData(), size_t(reference.size())), out);
    // A refused reference is compared as empty bytes, whatever Resolve() may have left in out.
    QCOMPARE(ok ? QByteArray::fromStdString(out) : QByteArray(), resolved);
}

void TestPageScan::characterReferences_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("decoded");

    QTest::newRow("named") << "a&amp;b&lt;&gt;&quot;&apos;&nbsp;"_ba << "a&b<>\"'\xc2\xa0"_ba;
    // Decimal and hex forms, with "x" in either case. 233 becomes two bytes of UTF-8 and 0x1F600
    // four.
    QTest::newRow("numeric") << "&#38;&#x26;&#X41;&#233;&#x1F600;"_ba << "&&A\xc3\xa9\xf0\x9f\x98\x80"_ba;
    // The "x" is no decimal digit, so it ends the number 38 and stays in the text.
    QTest::newRow("numeric without ';'") << "&#38x"_ba << "&x"_ba;
    // Zero, a surrogate and a number too large for 32 bits each become U+FFFD. The last must not
    // wrap round into some valid character.
    QTest::newRow("out of range") << "&#0;&#xD800;&#99999999999999;"_ba << "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"_ba;
    QTest::newRow("legacy without ';'") << "?a=1&amp b"_ba << "?a=1& b"_ba;
    // Without ";" these may be the start of a query parameter's name, as "ampy" is, so they are
    // left alone. A digit after the name, as in "&lt1", counts like a letter.
    QTest::newRow("not before a letter or '='") << "?x=1&ampy=2&amp=3&lt1"_ba << "?x=1&ampy=2&amp=3&lt1"_ba;
    // A name that is not decoded, a number without digits and a lone "&" pass through unchanged.
    QTest::newRow("unknown and bare") << "&copy=2&foo;&#;&#x;&"_ba << "&copy=2&foo;&#;&#x;&"_ba;
}

void TestPageScan::characterReferences()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, decoded);
    // Filled beforehand to show that the decoder replaces what out holds and does not append to
    // it.
    std::string out = "left over";
    DecodeCharacterReferences(std::string_view(value.constData(), size_t(value.size())), out);
    QCOMPARE(QByteArray::fromStdString(out), decoded);
}

void TestPageScan::scanStopsWhenCancelled()
{
    // Set before the scan begins, so not even the first of the two good links may be returned.
    const std::atomic<bool> cancel{true};
    QCOMPARE(scan(anchor("src/1.jpg") + anchor("src/2.jpg") + "</html>", Base, PageUrl, &cancel), QStringList());
}

// A page of short relative links on a long address would resolve to far more
// text than it holds; the scan stops at its bounds.
void TestPageScan::pageIsBounded()
{
    QByteArray page;
    // The number makes each link differ from the one before, or all would be dropped as adjacent
    // repeats. The 4 MiB hold more than 200,000 anchors.
    for (int n = 0; page.size() < 4 * 1024 * 1024; ++n)
        page += "<a href=" + QByteArray::number(n) + ".png>";
    // A tag such as "<a href=0.png>" has 14 bytes but resolves to 1,928, as the 1,900 "x" are part
    // of each link.
    const QByteArray longAddress = "http://board.test/" + QByteArray(1900, 'x') + "/res/1.html";
    const QStringList found = scan(page, QByteArray(), longAddress);
    qsizetype bytes = 0;
    for (const QString &link : found)
        bytes += link.size();
    // Guards against a scan that meets the bound below by giving up early.
    QVERIFY(found.size() > 1000);
    // The sum may pass MaxPageLinkBytes by one link at most, and no link is longer than
    // MaxLinkBytes.
    QVERIFY(bytes <= qsizetype(MaxPageLinkBytes + MaxLinkBytes));

    // A link past the longest allowed is none, counted in the bytes sent:
    // 1,000 bytes that are not UTF-8 are 3,000 once encoded.
    QCOMPARE(scan("<a href=/" + QByteArray(MaxLinkBytes, 'x') + ".png>", QByteArray()), QStringList());
    QCOMPARE(scan("<a href=/" + QByteArray(1000, '\xff') + ".png>", QByteArray()), QStringList());
    // 600 bytes become 1,800, or 1,829 with the address and the extension, which is still allowed.
    const QStringList encoded = scan("<a href=/" + QByteArray(600, '\xff') + ".png>", QByteArray());
    QCOMPARE(encoded.size(), 1);
    QCOMPARE(encoded[0].toUtf8(), "http://board.example.org/" + QByteArray("%FF").repeated(600) + ".png");

    // So many links, each of them counted once: the scan ends at the cap.
    QByteArray many;
    // Runs up to and including MaxPageLinks, so the page has one link more than the cap.
    for (int n = 0; n <= MaxPageLinks; ++n)
        many += "<a href=/" + QByteArray::number(n) + ".png>";
    QCOMPARE(scan(many, QByteArray()).size(), MaxPageLinks);
}

// The page is searched for the exact bytes of the heading with both its tags; another case,
// another level or a missing last ">" is no match.
void TestPageScan::notFoundPage_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<bool>("gone");

    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("board's 404 page") << "<html><body><h2>404 - Not Found</h2></body></html>"_ba << true;
    QTest::newRow("marker at the end") << "x<h2>404 - Not Found</h2>"_ba << true;
    QTest::newRow("other case") << "<h2>404 - not found</h2>"_ba << false;
    QTest::newRow("other heading") << "<h1>404 - Not Found</h1>"_ba << false;
    QTest::newRow("cut short") << "<h2>404 - Not Found</h2"_ba << false;
}

void TestPageScan::notFoundPage()
{
    QFETCH(QByteArray, page);
    QFETCH(bool, gone);
    QCOMPARE(IsNotFoundPage(std::string_view(page.constData(), size_t(page.size()))), gone);
}

// links begins with the page and the folder, and what follows are the picture links known already.
// found has the oldest first as on the page, while fresh has the newest first.
void TestPageScan::decide_data()
{
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("fresh");

    const QString page = u"http://board.example.org/b/res/100"_s;
    const QString dir = u"/pics/"_s;
    const QString b1 = link("src/1.jpg"), b2 = link("src/2.jpg"), b3 = link("src/3.jpg"),
                  b4 = link("src/4.jpg"), b5 = link("src/5.jpg");

    QTest::newRow("nothing found") << QStringList() << QStringList{page, dir} << QStringList()
                                   << QStringList();
    QTest::newRow("first check, empty folder")
        << QStringList{b1, b2, b3} << QStringList{page, dir} << QStringList() << QStringList{b3, b2, b1};
    // With no known links the folder decides: 3.jpg is not there, 2.jpg is, so only b3 is new.
    QTest::newRow("first check, 1.jpg and 2.jpg saved")
        << QStringList{b1, b2, b3} << QStringList{page, dir}
        << QStringList{u"/pics/1.jpg"_s, u"/pics/2.jpg"_s} << QStringList{b3};
    // The newest being saved settles it: 1.jpg and 2.jpg are not asked for again although they are
    // not in the folder.
    QTest::newRow("first check, newest saved") << QStringList{b1, b2, b3} << QStringList{page, dir}
                                               << QStringList{u"/pics/3.jpg"_s} << QStringList();
    QTest::newRow("first check, repeated link queued twice")
        << QStringList{b1, b2, b1} << QStringList{page, dir} << QStringList() << QStringList{b1, b2, b1};
    QTest::newRow("second check") << QStringList{b1, b2, b3, b4} << QStringList{page, dir, b1, b2, b3}
                                  << QStringList() << QStringList{b4};
    // Once picture links are known the folder no longer counts, so b4 is new although 4.jpg is
    // there.
    QTest::newRow("known links ignore the folder")
        << QStringList{b1, b2, b3, b4} << QStringList{page, dir, b1, b2, b3} << QStringList{u"/pics/4.jpg"_s}
        << QStringList{b4};
    QTest::newRow("nothing new") << QStringList{b1, b2} << QStringList{page, dir, b1, b2} << QStringList()
                                 << QStringList();
    // b3 has left the page, but b1 and b2 are still known, so only b5 and b4 are new.
    QTest::newRow("known link gone from the page")
        << QStringList{b1, b2, b4, b5} << QStringList{page, dir, b1, b2, b3} << QStringList()
        << QStringList{b5, b4};
    // With nothing to compare to, all links on the page count as new.
    QTest::newRow("no known link on the page")
        << QStringList{b4, b5} << QStringList{page, dir, b1, b2, b3} << QStringList() << QStringList{b5, b4};
    // The link in capitals differs from the known b2 and so counts as new.
    QTest::newRow("comparison is case-sensitive")
        << QStringList{b1, b2.toUpper()} << QStringList{page, dir, b1, b2} << QStringList()
        << QStringList{b2.toUpper()};
}

void TestPageScan::decide()
{
    QFETCH(QStringList, found);
    QFETCH(QStringList, links);
    QFETCH(QStringList, files);
    QFETCH(QStringList, fresh);

    // Takes the place of the disk: a file exists when its full path is in the set, so no row
    // touches a real folder.
    const QSet<QString> existing(files.cbegin(), files.cend());
    QCOMPARE(DecideNewLinks(found, links, [&](const QString &path) { return existing.contains(path); }),
             fresh);
}

void TestPageScan::fileRuleAddsDelimiter()
{
    // Records each path asked for, since the order and the number of questions are part of what is
    // checked.
    QStringList asked;
    const QStringList fresh = DecideNewLinks({link("src/1.jpg"), link("src/2.jpg#x")},
                                             {u"http://b/res/1"_s, u"/pics"_s}, [&](const QString &path) {
                                                 asked.append(path);
                                                 return path == u"/pics/1.jpg";
                                             });
    // 2.jpg comes first because the newest link is asked about first. The folder "/pics" got its
    // slash and "#x" was cut from the file name, though the link returned below keeps it. The
    // extra parentheses hide the comma in the braces from the macro.
    QCOMPARE(asked, (QStringList{u"/pics/2.jpg"_s, u"/pics/1.jpg"_s}));
    QCOMPARE(fresh, QStringList{link("src/2.jpg#x")});
}

QTEST_GUILESS_MAIN(TestPageScan)
#include "tst_pagescan.moc"
