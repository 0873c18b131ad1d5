// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The tray icon of the real main window, offscreen (no tray, no bus): its
// left click, its menu and its tooltip; the setting that turns the
// notifications off.

#include <memory>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/mUnit.h"
#include "core/SharedState.h"
#include "core/Tpictodownload.h"
#include "download/DownloadQueue.h"
#include "preview/settingsUnit.h"
#include "tests/uisupport/BoxAnswerer.h"
#include "watch/TchanThread.h"
#include "watch/ThreadListView.h"

using namespace Qt::StringLiterals;

class TestTray final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TmainForm> m_form;

    QAction *entry(int index) const { return m_form->Tray().Menu().actions().value(index); }
    // The menu's entries as they read when it opens.
    QStringList entries() const
    {
        emit m_form->Tray().Menu().aboutToShow();
        QStringList texts;
        for (const QAction *action : m_form->Tray().Menu().actions())
            texts.append(action->isSeparator() ? u"-"_s : action->text());
        return texts;
    }
    void writeSettings(const QByteArray &text)
    {
        QFile file(m_dir.filePath(u"settings.ini"_s));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

private slots:
    void init()
    {
        CancelRequested = false;
        m_form = std::make_unique<TmainForm>(TRunOptions(m_dir.filePath(u"settings.ini"_s)));
        m_form->TimerStatus->stop();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanup()
    {
        m_form.reset();
        CheckingStopped = false;
        CancelRequested = false;
    }

    // A left click shows the window and hides it; other clicks do nothing.
    void leftClickShowsAndHides()
    {
        QSystemTrayIcon &icon = m_form->Tray().Icon();
        emit icon.activated(QSystemTrayIcon::Trigger);
        QVERIFY(!m_form->isVisible());
        emit icon.activated(QSystemTrayIcon::DoubleClick);
        emit icon.activated(QSystemTrayIcon::MiddleClick);
        QVERIFY(!m_form->isVisible());
        emit icon.activated(QSystemTrayIcon::Trigger);
        QVERIFY(m_form->isVisible());
        m_form->showMinimized();
        emit icon.activated(QSystemTrayIcon::Trigger);
        QVERIFY(m_form->isVisible() && !m_form->isMinimized());
    }

    // The menu: Show/Hide, the Stop/Start button's own entry, Quit.
    void menu()
    {
        QCOMPARE(entries(), (QStringList{u"Hide"_s, u"Stop Checking!"_s, u"-"_s, u"Quit"_s}));
        entry(0)->trigger();
        QVERIFY(!m_form->isVisible());
        QCOMPARE(entries().first(), u"Show"_s);
        entry(0)->trigger();
        QVERIFY(m_form->isVisible());

        entry(1)->trigger();
        QVERIFY(CheckingStopped);
        QCOMPARE(m_form->Button_stop->text(), u"Start Checking!"_s);
        QCOMPARE(entries().at(1), u"Start Checking!"_s);
        entry(1)->trigger();
        QVERIFY(!CheckingStopped);
        QCOMPARE(entries().at(1), u"Stop Checking!"_s);
    }

    // Quit asks the window's "Close?", shown or hidden; No keeps it.
    void quitAsks_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("yes");
        QTest::newRow("No") << false << false;
        QTest::newRow("Yes") << false << true;
        QTest::newRow("hidden, No") << true << false;
        QTest::newRow("hidden, Yes") << true << true;
    }
    void quitAsks()
    {
        QFETCH(bool, hidden);
        QFETCH(bool, yes);
        if (hidden)
            m_form->hide();
        TBoxAnswerer boxes;
        boxes.answer(yes ? QMessageBox::Yes : QMessageBox::No);
        entry(3)->trigger();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().caption, u"Close?"_s);
        QCOMPARE(boxes.last().text, u"Do you really want to exit?"_s);
        QCOMPARE(m_form->isVisible(), !hidden && !yes);
        QCOMPARE(CancelRequested.load(), yes); // the close went through
    }

    // The tooltip counts threads, queued pictures and failing threads at the
    // status tick.
    void toolTipCounts()
    {
        const auto tip = [](int threads, int queued, int failing) {
            return u"Quorvex\nThreads: %1\nPictures to download: %2\nFailing threads: %3"_s.arg(threads)
                .arg(queued)
                .arg(failing);
        };
        QCOMPARE(m_form->Tray().Icon().toolTip(), tip(0, 0, 0));

        CheckingStopped = true; // the pictures stay queued
        QList<std::shared_ptr<TchanThread>> records;
        for (int n = 0; n < 3; ++n)
            records.append(m_form->Threads()
                               .AppendThread(u"http://board.test/b/res/%1"_s.arg(n), m_dir.path(), 30)
                               ->Data);
        DownloadQueue.Append(
            {{u"http://board.test/src/1.jpg"_s,
              std::make_shared<Tpictodownload>(u"http://board.test/src/1.jpg"_s, m_dir.path() + u'/')},
             {u"http://board.test/src/2.jpg"_s,
              std::make_shared<Tpictodownload>(u"http://board.test/src/2.jpg"_s, m_dir.path() + u'/')}});
        for (int n = 0; n < FailingAfterChecks; ++n)
            records[1]->EndCheck(QString(), 0, u"no answer"_s, false, TCheckEnd::Failed);
        m_form->ThreadChanged(records[1].get());
        m_form->TimerStatusTimer();
        QCOMPARE(m_form->Tray().Icon().toolTip(), tip(3, 2, 1));

        records[1]->EndCheck(QString(), 0, u"3 new pictures"_s, false, TCheckEnd::Answered);
        m_form->ThreadChanged(records[1].get());
        m_form->TimerStatusTimer();
        QCOMPARE(m_form->Tray().Icon().toolTip(), tip(3, 2, 0));
    }

    // settings.ini's [Desktop] Notifications turns them off; on without it.
    void notificationsSetting_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("on");
        QTest::newRow("no file") << QByteArray() << true;
        QTest::newRow("no key") << "[Paths]\n1=/a\n"_ba << true;
        QTest::newRow("1") << "[Desktop]\nNotifications=1\n"_ba << true;
        QTest::newRow("0") << "[Desktop]\nNotifications=0\n"_ba << false;
        QTest::newRow("false") << "[Desktop]\nNotifications=false\n"_ba << false;
        QTest::newRow("Off") << "[Desktop]\nNotifications= Off\n"_ba << false;
        QTest::newRow("no") << "[Desktop]\nNotifications=no\n"_ba << false;
        QTest::newRow("another section") << "[Board]\nNotifications=0\n"_ba << true;
    }
    void notificationsSetting()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, on);
        if (!settings.isEmpty())
            writeSettings(settings);
        TSettings read{TRunOptions(m_dir.filePath(u"settings.ini"_s))};
        read.Load();
        QCOMPARE(read.NotificationsOn(), on);
        QFile::remove(m_dir.filePath(u"settings.ini"_s));
    }

    // The settings dialog's check box turns them off and on at once and
    // writes the choice to settings.ini, where the next start finds it.
    void notificationsCheckBox()
    {
        const QString path = m_dir.filePath(u"settings.ini"_s);
        QVERIFY(m_form->Tray().NotificationsOn());
        QCheckBox *box = m_form->SettingsForm->CheckBox_notify;
        QVERIFY(box->isChecked());
        for (const bool on : {false, true}) {
            box->click();
            QCOMPARE(m_form->Tray().NotificationsOn(), on);
            TSettings read{TRunOptions(path)};
            read.Load();
            QCOMPARE(read.NotificationsOn(), on);
        }
        QFile::remove(path);
    }
};

QTEST_MAIN(TestTray)
#include "tst_tray.moc"
