// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The links a drop on the window carries, as browsers, file managers and
// editors offer them (text/uri-list, plain text), within the bounds; and the
// drop's action.

#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include "app/HandedLinks.h"
#include "app/LinkOffers.h"

namespace {

const QByteArray NoData = QByteArray();

// What another program's drag offers: its bytes as it sent them (Qt's own
// QMimeData would store a list of links as URLs and give them back re-encoded).
class TOutsideDrag final : public QMimeData
{
public:
    QMap<QString, QByteArray> Offered;

    QStringList formats() const override { return Offered.keys(); }
    bool hasFormat(const QString &type) const override { return Offered.contains(type); }

protected:
    QVariant retrieveData(const QString &type, QMetaType) const override { return Offered.value(type); }
};

// n links of the board, one a line, as a browser lists them.
QByteArray listOf(int n)
{
    QByteArray list;
    for (int i = 0; i < n; ++i)
        list += "http://i.varnel.org/b/res/" + QByteArray::number(i) + "\r\n";
    return list;
}

QStringList linksOf(int n)
{
    QStringList links;
    for (int i = 0; i < n; ++i)
        links.append(QStringLiteral("http://i.varnel.org/b/res/%1").arg(i));
    return links;
}

} // namespace

class tst_HandedLinks : public QObject
{
    Q_OBJECT

private slots:
    // The links of a drop: its list when it has one, else its plain text;
    // the whole drop refused (none) beyond a bound.
    void droppedLinks_data()
    {
        QTest::addColumn<QByteArray>("uriList"); // null: not offered
        QTest::addColumn<QByteArray>("plainText");
        QTest::addColumn<QStringList>("links");
        const QString a = QStringLiteral("http://i.varnel.org/b/res/1");
        const QString b = QStringLiteral("https://i.varnel.org/b/res/2");
        QTest::newRow("a link as a browser drags it")
            << (a.toUtf8() + "\r\n") << a.toUtf8() << QStringList{a};
        QTest::newRow("the list before the plain text")
            << (a.toUtf8() + "\r\n") << b.toUtf8() << QStringList{a};
        QTest::newRow("a list with comments, blank lines and blanks around")
            << ("# two threads\r\n" + a.toUtf8() + "\r\n\r\n  " + b.toUtf8() + " \t\r\n#end") << NoData
            << QStringList{a, b};
        QTest::newRow("a list with lone line feeds")
            << (a.toUtf8() + "\n" + b.toUtf8()) << NoData << QStringList{a, b};
        QTest::newRow("a list's junk, for the add dialog to refuse")
            << QByteArray("file:///home/me/x.jpg\r\nnot a link\r\n\xff\xfe\r\n") << NoData
            << QStringList{QStringLiteral("file:///home/me/x.jpg"), QStringLiteral("not a link"),
                           QStringLiteral("\uFFFD\uFFFD")};
        QTest::newRow("an address in UTF-8")
            << NoData << QByteArray("http://i.varnel.org/b/res/\xc3\xa4")
            << QStringList{QStringLiteral("http://i.varnel.org/b/res/\u00e4")};
        QTest::newRow("plain text: the links among its words")
            << NoData << ("see " + a.toUtf8() + " and\n" + b.toUtf8() + "\tftp://f.example/x mailto:x@y")
            << QStringList{a, b, QStringLiteral("ftp://f.example/x")};
        QTest::newRow("plain text without a link")
            << NoData << QByteArray("just some words: here") << QStringList{};
        QTest::newRow("nothing as text") << NoData << NoData << QStringList{};
        QTest::newRow("as many links as taken")
            << listOf(MaxHandedLinks) << NoData << linksOf(MaxHandedLinks);
        QTest::newRow("one link too many") << listOf(MaxHandedLinks + 1) << NoData << QStringList{};
        QTest::newRow("one link too many in plain text")
            << NoData << listOf(MaxHandedLinks + 1).replace("\r\n", " ") << QStringList{};
        const QString longest =
            QStringLiteral("http://i.varnel.org/") + QString(MaxHandedLinkLength - 20, u'a');
        QTest::newRow("a link as long as taken") << longest.toUtf8() << NoData << QStringList{longest};
        QTest::newRow("a link too long") << (longest + u'a').toUtf8() << NoData << QStringList{};
        QTest::newRow("more text than taken")
            << NoData << (a.toUtf8() + QByteArray(MaxDroppedTextBytes - a.size() + 1, ' ')) << QStringList{};
    }
    void droppedLinks()
    {
        QFETCH(QByteArray, uriList);
        QFETCH(QByteArray, plainText);
        QFETCH(QStringList, links);
        TOutsideDrag data;
        if (!uriList.isNull())
            data.Offered.insert(QStringLiteral("text/uri-list"), uriList);
        if (!plainText.isNull())
            data.Offered.insert(QStringLiteral("text/plain"), plainText);
        data.Offered.insert(QStringLiteral("text/html"), "<a href=\"http://elsewhere/\">x</a>");
        QCOMPARE(DroppedLinks(data), links);
    }

    // A drop with links is taken as a copy (else as a link), never as a move
    // that would take the text away from where it was dragged.
    void dropAction_data()
    {
        QTest::addColumn<int>("possible");
        QTest::addColumn<bool>("links");
        QTest::addColumn<int>("taken"); // 0: refused
        QTest::newRow("copy, move or link")
            << int(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) << true << int(Qt::CopyAction);
        QTest::newRow("move or link") << int(Qt::MoveAction | Qt::LinkAction) << true << int(Qt::LinkAction);
        QTest::newRow("move only") << int(Qt::MoveAction) << true << 0;
        QTest::newRow("no links") << int(Qt::CopyAction) << false << 0;
    }
    void dropAction()
    {
        QFETCH(int, possible);
        QFETCH(bool, links);
        QFETCH(int, taken);
        QMimeData data;
        data.setText(links ? QStringLiteral("http://i.varnel.org/b/res/1") : QStringLiteral("words"));
        QDropEvent event(QPointF(5, 5), Qt::DropActions(possible), &data, Qt::LeftButton, Qt::NoModifier);
        event.ignore();
        const QStringList found = TakeDroppedLinks(event);
        QCOMPARE(event.isAccepted(), taken != 0);
        QCOMPARE(found.size(), taken != 0 ? 1 : 0);
        if (taken != 0)
            QCOMPARE(int(event.dropAction()), taken);
    }

    // A command line's argument is a link when it starts with a scheme.
    void urlScheme_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("scheme");
        QTest::newRow("http") << QStringLiteral("http://a/") << true;
        QTest::newRow("upper case") << QStringLiteral("HTTPS://a/") << true;
        QTest::newRow("with + - .") << QStringLiteral("git+ssh.x-y:z") << true;
        QTest::newRow("colon alone after a letter") << QStringLiteral("a:") << true;
        QTest::newRow("no colon") << QStringLiteral("i.varnel.org/b/res/1") << false;
        QTest::newRow("digit first") << QStringLiteral("1http://a/") << false;
        QTest::newRow("colon first") << QStringLiteral("://a/") << false;
        QTest::newRow("blank in the scheme") << QStringLiteral("ht tp://a/") << false;
        QTest::newRow("an option") << QStringLiteral("--image-host=http://a/") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void urlScheme()
    {
        QFETCH(QString, text);
        QFETCH(bool, scheme);
        QCOMPARE(HasUrlScheme(text), scheme);
    }
};

QTEST_MAIN(tst_HandedLinks)
#include "tst_handedlinks.moc"
