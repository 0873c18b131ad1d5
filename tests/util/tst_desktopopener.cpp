// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// Opening that fails says so: the window's four commands that hand an
// address to the desktop ("Open with default prog", "Open Folder", "Open url
// on browser", "Open download folder"), with no xdg-open on the PATH or a
// stand-in that fails, show a box with the reason; the window's thread never
// waits for the opener.

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "PictureFiles.h"
#include "app/mUnit.h"
#include "core/PreviewList.h"
#include "tests/uisupport/BoxAnswerer.h"
#include "util/DesktopOpener.h"
#include "watch/ThreadListView.h"

namespace {

const QString ThreadUrl = QStringLiteral("http://board.example.org/b/res/300");

} // namespace

class tst_DesktopOpener : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_pictures; // the thread's folder, holding the picture on view
    QString m_picture;
    QByteArray m_path;
    std::unique_ptr<TmainForm> m_form;

    // A stand-in for xdg-open running script, first on the PATH; an empty
    // script: no xdg-open anywhere on the PATH.
    void useOpener(const QByteArray &script)
    {
        const QString bin = m_dir.filePath(QStringLiteral("bin-%1").arg(qHash(script)));
        QVERIFY(QDir().mkpath(bin));
        if (script.isEmpty()) {
            qputenv("PATH", QFile::encodeName(bin));
            return;
        }
        QFile opener(bin + QStringLiteral("/xdg-open"));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        // Its output goes nowhere, so that one left running holds no pipe of the test's runner.
        opener.write("#!/bin/sh\nexec >/dev/null 2>&1\n" + script + "\n");
        opener.close();
        QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("PATH", QFile::encodeName(bin) + ":/usr/bin:/bin");
    }
    QAction *action(const QString &name) const { return m_form->findChild<QAction *>(name); }
    // The address each command hands over, as the box names it.
    QString address(const QString &command) const
    {
        if (command == QLatin1String("ShellOpen1"))
            return m_picture;
        if (command == QLatin1String("Openurlonbrowser1"))
            return ThreadUrl;
        return m_pictures; // the picture's folder, the thread's folder
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = qgetenv("PATH");
        m_pictures = m_dir.filePath(QStringLiteral("thread 300"));
        QVERIFY(QDir().mkpath(m_pictures));
        m_picture = WritePicture(m_pictures + QStringLiteral("/shown.png"), QSize(40, 30), Qt::red);
        QVERIFY(!m_picture.isEmpty());
    }
    void init()
    {
        m_form = std::make_unique<TmainForm>(TRunOptions{m_dir.filePath(QStringLiteral("settings.ini"))});
        m_form->TimerStatus->stop();
        PreviewList.Append(m_picture);
        m_form->Button_NextPicClick();
        QTRY_COMPARE(m_form->Viewer().CurrentPath(), m_picture);
        m_form->picPopupMenuPopup(); // the picture menu acts on the picture on view
        m_form->ThreadsListView->setCurrentItem(m_form->Threads().AppendThread(ThreadUrl, m_pictures, 60));
    }
    void cleanup()
    {
        m_form.reset();
        qputenv("PATH", m_path);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("opener");
        QTest::addColumn<QString>("why"); // after "Cannot open ADDRESS: "
        const QString missing =
            QStringLiteral("the program that opens it, xdg-open, is not installed (it comes "
                           "with the package xdg-utils).");
        const QString fails =
            QStringLiteral("xdg-open ended with status 4 (the program that opens it failed).");
        for (const char *command :
             {"ShellOpen1", "OpenFolder1", "Openurlonbrowser1", "Opendownloadfolder1"}) {
            QTest::addRow("%s, no xdg-open", command)
                << QString::fromLatin1(command) << QByteArray() << missing;
            QTest::addRow("%s, xdg-open fails", command)
                << QString::fromLatin1(command) << QByteArray("exit 4") << fails;
        }
        QTest::newRow("no program for it")
            << QStringLiteral("Openurlonbrowser1") << QByteArray("exit 3")
            << QStringLiteral("xdg-open ended with status 3 (no program to open it with was found).");
        QTest::newRow("another status") << QStringLiteral("Openurlonbrowser1") << QByteArray("exit 9")
                                        << QStringLiteral("xdg-open ended with status 9.");
        QTest::newRow("killed") << QStringLiteral("Openurlonbrowser1") << QByteArray("kill -9 $$")
                                << QStringLiteral("xdg-open was ended by signal 9.");
    }
    void failures()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, opener);
        QFETCH(QString, why);
        useOpener(opener);
        TBoxAnswerer boxes;
        action(command)->trigger();
        QVERIFY(boxes.waitForCount(1));
        QCOMPARE(boxes.last().text, QStringLiteral("Cannot open %1: ").arg(address(command)) + why);
        QCOMPARE(boxes.last().caption, QStringLiteral("Quorvex"));
        QCOMPARE(boxes.last().icon, QMessageBox::Warning);
        QCOMPARE(boxes.last().format, Qt::PlainText);
        QCOMPARE(boxes.last().parent, m_form.get());
        QTest::qWait(200);
        QCOMPARE(boxes.count(), 1);
    }

    // An opener that fails after a while is heard of then; the command has
    // returned at once.
    void lateFailure()
    {
        useOpener("sleep 1; exit 4");
        TBoxAnswerer boxes;
        QElapsedTimer clock;
        clock.start();
        action(QStringLiteral("Openurlonbrowser1"))->trigger();
        QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(boxes.count(), 0);
        QVERIFY(boxes.waitForCount(1, OpenerVerdictMs));
        QVERIFY(clock.elapsed() >= 1000);
        QVERIFY(boxes.last().text.startsWith(QStringLiteral("Cannot open ") + ThreadUrl));
    }

    // An opener that succeeds, or still runs when its verdict is due (it has
    // started a program), says nothing.
    void successSaysNothing_data()
    {
        QTest::addColumn<QByteArray>("opener");
        QTest::newRow("ends at once") << QByteArray("exit 0");
        QTest::newRow("runs on") << QByteArray("sleep 8");
    }
    void successSaysNothing()
    {
        QFETCH(QByteArray, opener);
        const QString started = m_dir.filePath(QStringLiteral("started"));
        QFile::remove(started);
        useOpener("touch '" + QFile::encodeName(started) + "'; " + opener);
        TBoxAnswerer boxes;
        action(QStringLiteral("Openurlonbrowser1"))->trigger();
        QTRY_VERIFY(QFile::exists(started));
        QTest::qWait(opener.startsWith("sleep") ? OpenerVerdictMs + 300 : 300);
        QCOMPARE(boxes.count(), 0);
    }
};

QTEST_MAIN(tst_DesktopOpener)
#include "tst_desktopopener.moc"
