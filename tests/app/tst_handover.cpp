// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// Two starts of the program: the links of a later start handed to the copy
// that runs with the same settings file, over its socket, each start's
// hand-over part in a process of its own (handovercopy); a start without
// links as a copy of its own; a socket left by a copy that was killed; and
// messages a hostile or broken client sends, refused without harm.

#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "app/HandedLinks.h"
#include "app/LinkHandover.h"

namespace {

constexpr int WaitMs = 20000;

// A message as the socket takes it: "QVXL", the payload's length, the payload.
QByteArray framed(const QByteArray &payload, qint64 announced = -1)
{
    char length[4];
    qToBigEndian(quint32(announced < 0 ? payload.size() : announced), length);
    return QByteArrayLiteral("QVXL") + QByteArray(length, 4) + payload;
}

QByteArray nulEnded(const QStringList &links)
{
    QByteArray payload;
    for (const QString &link : links)
        payload += link.toUtf8() + '\0';
    return payload;
}

} // namespace

class tst_Handover : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QList<std::shared_ptr<QProcess>> m_copies;

    QString settings(const char *name = "settings.ini") const { return m_dir.filePath(QLatin1String(name)); }

    // A start of the hand-over part with settings and links, and its first line.
    std::shared_ptr<QProcess> start(const QString &settingsFile, const QStringList &links, QByteArray &said)
    {
        auto copy = std::make_shared<QProcess>();
        copy->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        copy->start(QStringLiteral(HANDOVERCOPY_PATH), QStringList{settingsFile} + links);
        m_copies.append(copy);
        said = nextLine(*copy);
        return copy;
    }
    static QByteArray nextLine(QProcess &copy)
    {
        while (!copy.canReadLine())
            if (!copy.waitForReadyRead(WaitMs))
                return "(nothing)";
        return copy.readLine().chopped(1);
    }
    // A copy that listens on the socket of settings.
    std::shared_ptr<QProcess> listening(const QString &settingsFile)
    {
        QByteArray said;
        auto copy = start(settingsFile, {}, said);
        if (said != "listening")
            qWarning() << "the first copy said" << said;
        return copy;
    }
    // A later start with links that hands them over and ends with 0.
    bool handsOver(const QString &settingsFile, const QStringList &links)
    {
        QByteArray said;
        auto later = start(settingsFile, links, said);
        return said == "handed over" && later->waitForFinished(WaitMs) &&
               later->exitStatus() == QProcess::NormalExit && later->exitCode() == 0;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void cleanup()
    {
        for (const std::shared_ptr<QProcess> &copy : std::as_const(m_copies)) {
            copy->kill();
            copy->waitForFinished(WaitMs);
        }
        m_copies.clear();
        QLocalServer::removeServer(HandoverSocketPath(settings()));
    }

    // The first copy gets the later start's links as given; the later start
    // ends with 0. The socket is the user's alone.
    void laterStartHandsOver_data()
    {
        QTest::addColumn<QStringList>("links");
        QTest::newRow("one link") << QStringList{QStringLiteral("http://i.varnel.org/b/res/1")};
        QTest::newRow("several, of any scheme, in UTF-8")
            << QStringList{QStringLiteral("https://i.varnel.org/b/res/2"),
                           QStringLiteral("http://i.varnel.org/b/res/\u00e4\u4e2d"),
                           QStringLiteral("file:///home/me/a b.html")};
        QStringList most;
        for (int n = 0; n < MaxHandedLinks - 1; ++n)
            most.append(QStringLiteral("http://i.varnel.org/b/res/%1").arg(n));
        most.append(QStringLiteral("http://i.varnel.org/") + QString(MaxHandedLinkLength - 20, u'\u4e2d'));
        QTest::newRow("as many as taken, the last as long as taken, 3 bytes a character") << most;
    }
    void laterStartHandsOver()
    {
        QFETCH(QStringList, links);
        auto first = listening(settings());
        const QFileInfo socket(HandoverSocketPath(settings()));
        QCOMPARE(socket.absolutePath(), QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).absolutePath());
        QVERIFY(socket.exists());
        QCOMPARE(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                         QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());

        QVERIFY(handsOver(settings(), links));
        QCOMPARE(QString::fromUtf8(nextLine(*first)), links.join(QLatin1Char('\t')));
        // And again: the first copy goes on taking links.
        QVERIFY(handsOver(settings(), links.mid(0, 1)));
        QCOMPARE(QString::fromUtf8(nextLine(*first)), links.first());
    }

    // A start without links is a copy of its own and leaves the socket to
    // the first; so is a start with other settings, which has a socket of its
    // own.
    void ownCopies()
    {
        auto first = listening(settings());
        QByteArray said;
        auto second = start(settings(), {}, said);
        QCOMPARE(said, QByteArray("own copy"));
        QVERIFY(second->state() == QProcess::Running);
        auto other = start(settings("other.ini"), {QStringLiteral("http://i.varnel.org/b/res/3")}, said);
        QCOMPARE(said, QByteArray("listening"));

        QVERIFY(handsOver(settings(), {QStringLiteral("http://i.varnel.org/b/res/1")}));
        QCOMPARE(nextLine(*first), QByteArray("http://i.varnel.org/b/res/1"));
        QVERIFY(handsOver(settings("other.ini"), {QStringLiteral("http://i.varnel.org/b/res/2")}));
        QCOMPARE(nextLine(*other), QByteArray("http://i.varnel.org/b/res/2"));
        QCOMPARE(second->bytesAvailable(), 0);
        QLocalServer::removeServer(HandoverSocketPath(settings("other.ini")));
    }

    // One settings file, however it is named, is one socket.
    void socketPerSettingsFile()
    {
        const QString path = HandoverSocketPath(settings());
        QCOMPARE(HandoverSocketPath(m_dir.path() + QStringLiteral("/./sub/../settings.ini")), path);
        QVERIFY(HandoverSocketPath(settings("other.ini")) != path);
        QVERIFY(QFileInfo(path).fileName().startsWith(QLatin1String("quorvex-")));
        QVERIFY(path.toLocal8Bit().size() < 100); // within a socket address's 108 bytes
    }

    // A copy killed leaves its socket behind; the next start takes its place
    // and does not wait for an answer.
    void socketLeftByAKilledCopy()
    {
        auto first = listening(settings());
        first->kill();
        QVERIFY(first->waitForFinished(WaitMs));
        QVERIFY(QFileInfo::exists(HandoverSocketPath(settings())));

        QElapsedTimer took;
        took.start();
        QByteArray said;
        auto next = start(settings(), {QStringLiteral("http://i.varnel.org/b/res/1")}, said);
        QCOMPARE(said, QByteArray("listening"));
        QVERIFY(took.elapsed() < HandoverAnswerWaitMs);
        QVERIFY(handsOver(settings(), {QStringLiteral("http://i.varnel.org/b/res/2")}));
        QCOMPARE(nextLine(*next), QByteArray("http://i.varnel.org/b/res/2"));
    }

    // A message that is not one, or breaks a bound, gets no answer and its
    // connection closed; the copy goes on and takes the next hand-over.
    void refusedMessages_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("not a message") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
        QTest::newRow("longer than the bound")
            << framed(QByteArray(1000, 'a'), qint64(MaxHandoverMessageBytes) + 1);
        QTest::newRow("the longest length there is") << framed("a:\0", 0xffffffff);
        QTest::newRow("more than announced") << framed(QByteArray("a:b\0more", 8), 4);
        QTest::newRow("a link not ended") << framed("a:b");
        QTest::newRow("no link") << framed(QByteArray());
        QStringList tooMany;
        for (int n = 0; n <= MaxHandedLinks; ++n)
            tooMany.append(QStringLiteral("a:%1").arg(n));
        QTest::newRow("a link too many") << framed(nulEnded(tooMany));
        QTest::newRow("a link too long") << framed(nulEnded({QString(MaxHandedLinkLength + 1, u'a')}));
        QTest::newRow("cut short, then silence") << framed("a:b", 10);
        QTest::newRow("nothing at all") << QByteArray();
    }
    void refusedMessages()
    {
        QFETCH(QByteArray, message);
        auto first = listening(settings());
        QLocalSocket client;
        client.connectToServer(HandoverSocketPath(settings()));
        QVERIFY(client.waitForConnected(WaitMs));
        client.write(message);
        QVERIFY(client.waitForBytesWritten(WaitMs) || message.isEmpty());
        QVERIFY(client.state() == QLocalSocket::UnconnectedState ||
                client.waitForDisconnected(HandoverMessageWaitMs + WaitMs));
        QCOMPARE(client.readAll(), QByteArray());

        QVERIFY(handsOver(settings(), {QStringLiteral("http://i.varnel.org/b/res/1")}));
        QCOMPARE(nextLine(*first), QByteArray("http://i.varnel.org/b/res/1"));
    }

    // Connections beyond the bound are closed at once; those within it when
    // their time is up.
    void connectionsBounded()
    {
        auto first = listening(settings());
        std::vector<std::unique_ptr<QLocalSocket>> idle;
        for (int n = 0; n <= MaxHandoverConnections; ++n) {
            idle.push_back(std::make_unique<QLocalSocket>());
            idle.back()->connectToServer(HandoverSocketPath(settings()));
            QVERIFY(idle.back()->waitForConnected(WaitMs));
        }
        QVERIFY(idle.back()->waitForDisconnected(HandoverMessageWaitMs / 2));
        for (int n = 0; n < MaxHandoverConnections; ++n)
            QCOMPARE(idle[n]->state(), QLocalSocket::ConnectedState);
        for (int n = 0; n < MaxHandoverConnections; ++n)
            QVERIFY(idle[n]->state() == QLocalSocket::UnconnectedState ||
                    idle[n]->waitForDisconnected(HandoverMessageWaitMs + WaitMs));

        QVERIFY(handsOver(settings(), {QStringLiteral("http://i.varnel.org/b/res/1")}));
        QCOMPARE(nextLine(*first), QByteArray("http://i.varnel.org/b/res/1"));
    }
};

QTEST_GUILESS_MAIN(tst_Handover)
#include "tst_handover.moc"
