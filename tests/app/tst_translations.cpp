// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The window in German, as a user whose desktop speaks German sees it: the
// program's translation and Qt's own are loaded for the locale, the captions
// are German, and the status words the records keep and compare stay English
// while the thread list shows them in German.

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/Settings.h"
#include "app/Translations.h"
#include "app/mUnit.h"
#include "core/SharedState.h"
#include "watch/CheckNote.h"
#include "watch/ThreadListView.h"

class tst_Translations : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TmainForm> m_form;

private slots:
    void initTestCase()
    {
        QVERIFY(InstallTranslations(
            QLocale(QLocale::German, QLocale::Germany),
            {m_dir.filePath(QStringLiteral("none")), QStringLiteral(QUORVEX_TRANSLATIONS_DIR)}));
        const TRunOptions run{m_dir.filePath(QStringLiteral("settings.ini"))};
        // No check starts: the rows' statuses are set by hand.
        CheckingStopped = true;
        m_form = std::make_unique<TmainForm>(run);
        m_form->TimerStatus->stop();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanupTestCase()
    {
        m_form.reset();
    }

    void captions()
    {
        QCOMPARE(m_form->Button_addthread->text(), QStringLiteral("Thread hinzufügen.."));
        QCOMPARE(m_form->Button_stop->text(), QStringLiteral("Prüfen stoppen!"));
        QCOMPARE(m_form->Button_Pause->text(), QStringLiteral("Diashow starten"));
        QCOMPARE(m_form->Checkthread1->text(), QStringLiteral("Thread prüfen"));
        QTreeWidgetItem *header = m_form->ThreadsListView->headerItem();
        QCOMPARE(header->text(0), QStringLiteral("Nr."));
        QCOMPARE(header->text(2), QStringLiteral("Bilder"));
        // Stop and start again: the caption set by the download panel is German too.
        CheckingStopped = false;
        m_form->Button_stop->click();
        QCOMPARE(m_form->Button_stop->text(), QStringLiteral("Prüfen starten!"));
        m_form->Button_stop->click();
        QCOMPARE(m_form->Button_stop->text(), QStringLiteral("Prüfen stoppen!"));
        CheckingStopped = true;
        // Qt's own texts, such as a message box's buttons, come from Qt's translation.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
    }

    // The status bar's queue and position panels in German, as the window
    // starts and after a tick of the status timer (the position is the
    // viewer's panel, the queue the window's).
    void statusPanels()
    {
        QCOMPARE(m_form->StatusPanels[1]->text(), QStringLiteral("Zu laden:"));
        QCOMPARE(m_form->StatusPanels[2]->text(), QStringLiteral("Ansicht:"));
        m_form->TimerStatusTimer();
        QCOMPARE(m_form->StatusPanels[1]->text(), QStringLiteral("Zu laden: 0"));
        QCOMPARE(m_form->StatusPanels[2]->text(), QStringLiteral("Ansicht: 0/0"));
    }

    // What a record keeps, and what its row shows, when the status timer's
    // tick and when a check report it.
    void statusWords_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("struckOut");
        QTest::newRow("none") << QString() << QString() << false;
        QTest::newRow("countdown") << QStringLiteral("12 secs") << QStringLiteral("12 Sek.") << false;
        QTest::newRow("waiting for its turn")
            << QString(StatusToCheck) << QStringLiteral("zu prüfen..") << false;
        QTest::newRow("being checked") << QString(StatusChecking) << QStringLiteral("prüft..") << false;
        QTest::newRow("gone") << QString(StatusGone) << QStringLiteral("404") << true;
    }
    void statusWords()
    {
        QFETCH(QString, status);
        QFETCH(QString, shown);
        QFETCH(bool, struckOut);
        TThreadListView *list = m_form->ThreadsListView;
        TThreadRow *row =
            m_form->Threads().AppendThread(QStringLiteral("http://board.example.org/b/res/7.html"), m_dir.path(), 60);
        list->scrollToItem(row);
        row->Data->SetStatus(status);
        list->RefreshStatusInView();
        QCOMPARE(row->SubItem(StatusSubItem), shown);
        QCOMPARE(list->RowFont(list->RowCount() - 1).strikeOut(), struckOut);

        row->SetSubItem(StatusSubItem, QStringLiteral("-"));
        m_form->ThreadChanged(row->Data.get());
        QCOMPARE(row->SubItem(StatusSubItem), shown);
        QCOMPARE(row->Data->Status(), status);
    }

    // A check's note is made on its worker thread, in German too.
    void workerNotes()
    {
        TCheckResult gone;
        gone.opened = true;
        gone.status = 404;
        gone.gone = true;
        QCOMPARE(CheckResultText(gone), QStringLiteral("Thread verschwunden (404-Seite)"));
        TCheckResult found;
        found.opened = true;
        found.status = 200;
        found.newPictures = 3;
        QCOMPARE(CheckResultText(found), QStringLiteral("3 neue Bilder"));
    }
};

QTEST_MAIN(tst_Translations)
#include "tst_translations.moc"
