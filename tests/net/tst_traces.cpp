// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The traces: a failed request leaves its cause in quorvex.net once a rule
// switches that category on, and with the categories as the program makes
// them nothing is printed. What the caller is told stays the same.

#include <mutex>

#include <QLoggingCategory>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/InternetClient.h"

namespace {

struct TTraceLine
{
    QtMsgType type;
    QByteArray category;
    QString message;
};

// The program's trace lines while a row runs; the rest goes to the test's
// own handler.
std::mutex caughtLock;
QList<TTraceLine> caught;
QtMessageHandler testHandler = nullptr;

void keepTraceLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArrayView(context.category).startsWith("quorvex.")) {
        std::lock_guard lock(caughtLock);
        caught.append({type, QByteArray(context.category), message});
    } else if (testHandler) {
        testHandler(type, context, message);
    }
}

} // namespace

class TestTraces : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void failedRequest_data();
    void failedRequest();

private:
    // A port bound to no listener: connecting to it is refused.
    int closedSocket = -1;
    int closedPort = 0;
};

void TestTraces::initTestCase()
{
    closedSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(closedSocket >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::bind(closedSocket, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    QCOMPARE(::getsockname(closedSocket, reinterpret_cast<sockaddr *>(&address), &length), 0);
    closedPort = ntohs(address.sin_port);
}

void TestTraces::cleanupTestCase()
{
    if (closedSocket >= 0)
        ::close(closedSocket);
}

void TestTraces::failedRequest_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<bool>("traced");
    QTest::newRow("as the program makes them") << QString() << false;
    QTest::newRow("another folder's on") << QStringLiteral("quorvex.preview=true") << false;
    QTest::newRow("quorvex.net on") << QStringLiteral("quorvex.net=true") << true;
    QTest::newRow("its warnings on") << QStringLiteral("quorvex.net.warning=true") << true;
    QTest::newRow("every trace on") << QStringLiteral("quorvex.*=true") << true;
}

void TestTraces::failedRequest()
{
    QFETCH(QString, rules);
    QFETCH(bool, traced);
    // Rules from the environment win over the test's own.
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES") || qEnvironmentVariableIsSet("QT_LOGGING_CONF"))
        QSKIP("the environment sets logging rules of its own");

    const QString url = QStringLiteral("http://127.0.0.1:%1/a.jpg").arg(closedPort);
    caught.clear();
    QLoggingCategory::setFilterRules(rules);
    testHandler = qInstallMessageHandler(keepTraceLines);
    bool opened = false;
    QString failureText;
    {
        TInternetClient client;
        opened = client.Open(url);
        failureText = client.FailureText();
    }
    qInstallMessageHandler(testHandler);
    QLoggingCategory::setFilterRules(QString());

    QVERIFY(!opened);
    QCOMPARE(failureText, QStringLiteral("connection refused"));
    std::lock_guard lock(caughtLock);
    if (!traced) {
        QVERIFY2(caught.isEmpty(), qPrintable(caught.value(0).message));
        return;
    }
    QCOMPARE(caught.size(), 1);
    const TTraceLine &line = caught.first();
    QCOMPARE(line.type, QtWarningMsg);
    QCOMPARE(line.category, QByteArray("quorvex.net"));
    // The cause behind the words the caller gets: curl's code and the system's.
    QVERIFY2(line.message.contains(url), qPrintable(line.message));
    QVERIFY2(line.message.contains(QStringLiteral("curl code 7 ")), qPrintable(line.message));
    QVERIFY2(line.message.contains(QStringLiteral("system error 111")), qPrintable(line.message));
}

QTEST_GUILESS_MAIN(TestTraces)
#include "tst_traces.moc"
