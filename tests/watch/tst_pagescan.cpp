#include <atomic>

#include <QSet>
#include <QtTest>

#include "watch/PageScan.h"

using namespace Qt::StringLiterals;

namespace {

const QByteArray Base = "http://i.example.org/"_ba;

QString link(const char *tail)
{
    return QString::fromUtf8(Base + tail);
}

// An anchor to the picture with the given tail, as the board writes it.
QByteArray anchor(const char *tail)
{
    return "<a href=\"" + Base + tail + "\">";
}

QStringList scan(const QByteArray &page, const QByteArray &base = Base,
                 const std::atomic<bool> *cancel = nullptr)
{
    return ScanPageLinks(std::string_view(page.constData(), size_t(page.size())),
                         std::string_view(base.constData(), size_t(base.size())), cancel);
}

} // namespace

class TestPageScan : public QObject
{
    Q_OBJECT

private slots:
    void scanPage_data();
    void scanPage();
    void scanStopsWhenCancelled();
    void emptyBaseUrl();
    void notFoundPage_data();
    void notFoundPage();
    void decide_data();
    void decide();
    void fileRuleAddsDelimiter();
};

void TestPageScan::scanPage_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("empty page") << QByteArray() << QStringList();
    QTest::newRow("no marker") << "<html><a href=\"/b/res/1.html\">1</a></html>"_ba << QStringList();
    QTest::newRow("one link") << "<p>" + anchor("src/1.jpg") + "1.jpg</a></p>"
                              << QStringList{link("src/1.jpg")};
    QTest::newRow("adjacent repeats dropped")
        << anchor("src/1.jpg") + "1.jpg</a> " + anchor("src/1.jpg") + "<img></a>" + anchor("src/2.jpg") +
               "x" + anchor("src/2.jpg") + "y" + anchor("src/3.jpg") + "z" + anchor("src/3.jpg") + "</html>"
        << QStringList{link("src/1.jpg"), link("src/2.jpg"), link("src/3.jpg")};
    QTest::newRow("non-adjacent repeats kept")
        << anchor("src/1.jpg") + anchor("src/2.jpg") + anchor("src/1.jpg") + "</html>"
        << QStringList{link("src/1.jpg"), link("src/2.jpg"), link("src/1.jpg")};
    QTest::newRow("capitals, other spellings and other hosts ignored")
        << "<A HREF=\"" + Base + "src/1.jpg\">" + "<a HREF=\"" + Base + "src/2.jpg\">" +
               "<a href=\"HTTP://I.EXAMPLE.ORG/src/3.jpg\">" +
               "<a href=\"https://i.example.org/src/4.jpg\">" +
               "<a href=\"http://other.example.org/src/5.jpg\">" + "<a  href=\"" + Base + "src/6.jpg\">" +
               anchor("src/7.jpg") + "</html>"
        << QStringList{link("src/7.jpg")};
    QTest::newRow("marker at the very end") << "<p>" + anchor("src/1.jpg") + "<a href=\"" + Base
                                            << QStringList{link("src/1.jpg"), QString::fromUtf8(Base)};
    QTest::newRow("the last character is never taken")
        << "<a href=\"" + Base + "x" << QStringList{QString::fromUtf8(Base)};
    QTest::newRow("no closing quote runs to the next-to-last character")
        << anchor("src/1.jpg") + "<a href=\"" + Base + "src/2.jpg></a>"
        << QStringList{link("src/1.jpg"), link("src/2.jpg></a")};
    QTest::newRow("closing quote as the last character")
        << "<a href=\"" + Base + "src/1.jpg\"" << QStringList{link("src/1.jpg")};
    QTest::newRow("empty link gives the base URL")
        << "<a href=\"" + Base + "\">" + anchor("src/1.jpg") + "</a>"
        << QStringList{QString::fromUtf8(Base), link("src/1.jpg")};
    QTest::newRow("next search starts at the closing quote")
        << "<a href=\"" + Base + "\"<a href=\"" + Base + "src/1.jpg\"</a>"
        << QStringList{QString::fromUtf8(Base), link("src/1.jpg")};
    QTest::newRow("UTF-8 in a link") << anchor("src/\xc3\xa4.jpg") + "</a>"
                                     << QStringList{u"http://i.example.org/src/ä.jpg"_s};
    // Links compare as the text they decode to: bytes that are not UTF-8
    // both become U+FFFD, so the second link is the first one again.
    QTest::newRow("adjacent links that decode alike")
        << anchor("src/\xff.jpg") + anchor("src/\xfe.jpg") + anchor("src/\xc3\xa4.jpg") + "</a>"
        << QStringList{u"http://i.example.org/src/\ufffd.jpg"_s, u"http://i.example.org/src/ä.jpg"_s};
}

void TestPageScan::scanPage()
{
    QFETCH(QByteArray, page);
    QFETCH(QStringList, found);
    QCOMPARE(scan(page), found);
}

void TestPageScan::scanStopsWhenCancelled()
{
    const std::atomic<bool> cancel{true};
    QCOMPARE(scan(anchor("src/1.jpg") + anchor("src/2.jpg") + "</html>", Base, &cancel), QStringList());
}

void TestPageScan::emptyBaseUrl()
{
    // With no base URL, a link made of nothing equals the empty "last link"
    // the scan starts from, so a leading empty link is dropped.
    QCOMPARE(scan("<a href=\"\"<a href=\"a.jpg\"<a href=\"\"</html>"_ba, QByteArray()),
             (QStringList{u"a.jpg"_s, QString()}));
    // A link of a byte order mark alone decodes to nothing as well.
    QCOMPARE(scan("<a href=\"\xef\xbb\xbf\"<a href=\"a.jpg\"</html>"_ba, QByteArray()),
             QStringList{u"a.jpg"_s});
}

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
    QTest::newRow("first check, 1.jpg and 2.jpg saved")
        << QStringList{b1, b2, b3} << QStringList{page, dir}
        << QStringList{u"/pics/1.jpg"_s, u"/pics/2.jpg"_s} << QStringList{b3};
    QTest::newRow("first check, newest saved") << QStringList{b1, b2, b3} << QStringList{page, dir}
                                               << QStringList{u"/pics/3.jpg"_s} << QStringList();
    QTest::newRow("first check, repeated link queued twice")
        << QStringList{b1, b2, b1} << QStringList{page, dir} << QStringList() << QStringList{b1, b2, b1};
    QTest::newRow("second check") << QStringList{b1, b2, b3, b4} << QStringList{page, dir, b1, b2, b3}
                                  << QStringList() << QStringList{b4};
    QTest::newRow("known links ignore the folder")
        << QStringList{b1, b2, b3, b4} << QStringList{page, dir, b1, b2, b3} << QStringList{u"/pics/4.jpg"_s}
        << QStringList{b4};
    QTest::newRow("nothing new") << QStringList{b1, b2} << QStringList{page, dir, b1, b2} << QStringList()
                                 << QStringList();
    QTest::newRow("known link gone from the page")
        << QStringList{b1, b2, b4, b5} << QStringList{page, dir, b1, b2, b3} << QStringList()
        << QStringList{b5, b4};
    QTest::newRow("no known link on the page")
        << QStringList{b4, b5} << QStringList{page, dir, b1, b2, b3} << QStringList() << QStringList{b5, b4};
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

    const QSet<QString> existing(files.cbegin(), files.cend());
    QCOMPARE(DecideNewLinks(found, links, [&](const QString &path) { return existing.contains(path); }),
             fresh);
}

void TestPageScan::fileRuleAddsDelimiter()
{
    QStringList asked;
    const QStringList fresh = DecideNewLinks({link("src/1.jpg"), link("src/2.jpg#x")},
                                             {u"http://b/res/1"_s, u"/pics"_s}, [&](const QString &path) {
                                                 asked.append(path);
                                                 return path == u"/pics/1.jpg";
                                             });
    QCOMPARE(asked, (QStringList{u"/pics/2.jpg"_s, u"/pics/1.jpg"_s}));
    QCOMPARE(fresh, QStringList{link("src/2.jpg#x")});
}

QTEST_GUILESS_MAIN(TestPageScan)
#include "tst_pagescan.moc"
