// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The real window on a real desktop: an X server with a tray (trayer) and a
// notification service (dunst) on a session bus, which desktop_session.sh
// starts around this test. The tray icon is in the tray; a thread gone brings
// one notification, a burst of them one more; with the setting off, none.

#include <memory>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

#include "TestServer.h"
#include "app/mUnit.h"
#include "core/SharedState.h"
#include "util/TickCount.h"
#include "watch/CheckThread.h"
#include "watch/ThreadListView.h"

using namespace Qt::StringLiterals;

namespace {

// dunstctl's answer, or an empty one when it fails.
QByteArray dunstctl(const QStringList &arguments)
{
    QProcess run;
    run.start(u"dunstctl"_s, arguments);
    if (!run.waitForFinished(5000) || run.exitCode() != 0)
        return {};
    return run.readAllStandardOutput().trimmed();
}

// Every notification the service has had: on the screen, waiting, closed.
int notificationCount()
{
    int count = 0;
    for (const QString &where : {u"displayed"_s, u"waiting"_s, u"history"_s})
        count += dunstctl({u"count"_s, where}).toInt();
    return count;
}

// The bodies of the closed notifications, newest first.
QStringList historyBodies()
{
    QStringList bodies;
    const QJsonArray entries =
        QJsonDocument::fromJson(dunstctl({u"history"_s})).object()[u"data"_s].toArray();
    for (const QJsonValue &list : entries) {
        for (const QJsonValue &entry : list.toArray())
            bodies.append(entry[u"body"_s][u"data"_s].toString());
    }
    return bodies;
}

} // namespace

class TestDesktop final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TTestServer> m_server;
    std::unique_ptr<TmainForm> m_form;

    void openWindow(const QByteArray &settings)
    {
        QFile file(m_dir.filePath(u"settings.ini"_s));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(settings);
        file.close();
        m_form = std::make_unique<TmainForm>(TRunOptions(file.fileName()));
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    // Threads whose pages answer 404, each checked at once.
    void goneThreads(const QStringList &names)
    {
        TTestServer::TRoute gone;
        gone.status = 404;
        gone.body = "<html><h2>404 - Not Found</h2></html>";
        QList<TThreadRow *> rows;
        for (const QString &name : names) {
            const QString path = u"/b/res/"_s + name;
            m_server->setRoute(path, gone);
            rows.append(m_form->Threads().AppendThread(m_server->url(path), m_dir.path(), 30));
        }
        for (TThreadRow *row : rows)
            StartCheckWorker(row->Data, m_form->Board(), SystemTicks());
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(rows.cbegin(), rows.cend(),
                                             [](const TThreadRow *row) { return row->Data->IsGone(); }),
                                 5000);
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        QVERIFY(!dunstctl({u"is-paused"_s}).isEmpty());
        QVERIFY(m_dir.isValid());
        m_server = std::make_unique<TTestServer>();
        CancelRequested = false;
    }

    void cleanup()
    {
        m_form.reset();
        CancelRequested = false;
    }

    // Off in settings.ini: a thread gone tells the desktop nothing.
    void settingOff()
    {
        openWindow("[Desktop]\nNotifications=0\n");
        const int before = notificationCount();
        goneThreads({u"1"_s});
        QTest::qWait(int(TNoticeBatch::SettleMs) + 1500); // the news would be due and the tick past it
        QCOMPARE(notificationCount(), before);
    }

    // The icon is in the tray; a thread gone is one notification, a burst
    // after it one more, which names them all.
    void trayAndNotifications()
    {
        openWindow(QByteArray());
        QTRY_VERIFY(QSystemTrayIcon::isSystemTrayAvailable());
        QTRY_VERIFY(m_form->Tray().Icon().isVisible());
        QTRY_VERIFY(!m_form->Tray().Icon().geometry().isEmpty()); // embedded in the tray's window

        const int before = notificationCount();
        goneThreads({u"100"_s});
        QTRY_COMPARE_WITH_TIMEOUT(notificationCount(), before + 1, 5000);
        // Closed, so that the next is a new one and the first's words can be read.
        dunstctl({u"close-all"_s});
        QTRY_COMPARE(historyBodies().value(0), u"Thread gone (404): 100"_s);

        goneThreads({u"201"_s, u"202"_s, u"203"_s, u"204"_s});
        QTRY_COMPARE_WITH_TIMEOUT(notificationCount(), before + 2, int(TNoticeBatch::MinGapMs) + 3000);
        QTest::qWait(1500);
        QCOMPARE(notificationCount(), before + 2);
        dunstctl({u"close-all"_s});
        // Named in the order their checks ended: three of them, and the rest.
        const QRegularExpression burst(u"^4 threads gone \\(404\\): (20[1-4], ){3}\u2026$"_s);
        QTRY_VERIFY2(burst.match(historyBodies().value(0)).hasMatch(), qPrintable(historyBodies().value(0)));
    }
};

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
