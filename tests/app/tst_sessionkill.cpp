// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The real program, keeping its watched threads, killed with SIGKILL while a
// check and a download run, then started again: the same rows, no picture
// fetched twice that was whole at the kill, the rest arriving. A process of
// its own for each run (no thread sanitizer here: it cannot follow a fork of
// a process with threads).

#include <csignal>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/Settings.h"
#include "store/SessionStore.h"
#include "tests/app/KeptSessionFiles.h"
#include "tests/support/TestServer.h"

namespace {

constexpr int WaitMs = 30000;

} // namespace

class tst_SessionKill : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString settingsPath() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
    QString sessionPath() const { return SessionFileFor(settingsPath()); }
    void keepOn() { WriteFile(settingsPath(), "[Session]\nKeepThreads=1\n"); }

private slots:
    // The real program, killed while a check and a download run.
    void killedAndStartedAgain()
    {
        TTestServer server;
        const QString folder = m_dir.filePath(QStringLiteral("killed"));
        QVERIFY(QDir().mkpath(folder));
        constexpr int PictureCount = 6;
        QByteArray page = "<html><body>";
        for (int i = 1; i <= PictureCount; ++i) {
            const QString path = QStringLiteral("/src/%1.jpg").arg(i);
            page += "<a href=\"" + path.toUtf8() + "\">" + QByteArray::number(i) + "</a>";
            TTestServer::TRoute picture;
            picture.body = QByteArray(64 * 1024, char('a' + i));
            picture.pieceSize = 8 * 1024;
            picture.bodyDelayMs = 60; // about half a second each
            server.setRoute(path, picture);
        }
        TTestServer::TRoute thread;
        thread.body = page + "</body></html>";
        server.setRoute(QStringLiteral("/b/res/1.html"), thread);
        TTestServer::TRoute stalled;
        stalled.body = "<html></html>";
        stalled.delayMs = 120000; // checked when the program is killed
        server.setRoute(QStringLiteral("/b/res/2.html"), stalled);

        keepOn();
        {
            TSessionStore store(sessionPath());
            QCOMPARE(int(store.Open().status), int(TSessionStore::TOpenStatus::Opened));
            store.PutThread({1, server.url(QStringLiteral("/b/res/1.html")), folder, {}, {}});
            store.PutThread({2, server.url(QStringLiteral("/b/res/2.html")), folder, {}, {}});
            store.Close();
        }
        const auto pictureDone = [&](int i) {
            return QFileInfo::exists(folder + QStringLiteral("/%1.jpg").arg(i));
        };
        const QStringList arguments = {QStringLiteral("--settings=") + settingsPath()};

        QProcess first;
        first.start(QStringLiteral(QUORVEX_PROGRAM), arguments);
        QVERIFY(first.waitForStarted());
        QVERIFY(server.waitForRequest(QStringLiteral("/b/res/2.html"), WaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(pictureDone(2) && server.requestCount(QStringLiteral("/src/3.jpg")) == 1,
                                 WaitMs);
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished());
        QCOMPARE(first.exitStatus(), QProcess::CrashExit);
        QList<bool> doneAtKill;
        for (int i = 1; i <= PictureCount; ++i)
            doneAtKill.append(pictureDone(i));
        QVERIFY(!doneAtKill.back());
        QCOMPARE(ThreadUrls(ReadStore(sessionPath())),
                 (QStringList{server.url(QStringLiteral("/b/res/1.html")),
                              server.url(QStringLiteral("/b/res/2.html"))}));

        stalled.delayMs = 0;
        server.setRoute(QStringLiteral("/b/res/2.html"), stalled);
        server.releaseStalls();
        QProcess again;
        again.start(QStringLiteral(QUORVEX_PROGRAM), arguments);
        QVERIFY(again.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(pictureDone(PictureCount), WaitMs);
        for (int i = 1; i <= PictureCount; ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(pictureDone(i), WaitMs);
            const int requests = server.requestCount(QStringLiteral("/src/%1.jpg").arg(i));
            QVERIFY2(requests == 1 || (!doneAtKill[i - 1] && requests == 2), qPrintable(QString::number(i)));
            QCOMPARE(FileBytes(folder + QStringLiteral("/%1.jpg").arg(i)),
                     QByteArray(64 * 1024, char('a' + i)));
        }
        ::kill(pid_t(again.processId()), SIGTERM);
        QVERIFY(again.waitForFinished(WaitMs));
        QCOMPARE(again.exitStatus(), QProcess::NormalExit);
        const TSavedSession after = ReadStore(sessionPath());
        QCOMPARE(ThreadUrls(after), (QStringList{server.url(QStringLiteral("/b/res/1.html")),
                                                 server.url(QStringLiteral("/b/res/2.html"))}));
        QVERIFY(after.queue.isEmpty());
        QCOMPARE(after.threads[0].pictureLinks.size(), PictureCount);
    }
};

QTEST_MAIN(tst_SessionKill)
#include "tst_sessionkill.moc"
