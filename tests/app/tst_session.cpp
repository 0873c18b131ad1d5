// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The watched threads kept between runs, through the real window and its
// session keeper: a session written and read back whole, a bad store set
// aside, a second copy that leaves the first's store alone, the setting off
// by default and turned off. tst_sessionkill kills the real program.

#include <memory>

#include <signal.h>
#include <sys/resource.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include "app/SessionKeeper.h"
#include "app/Settings.h"
#include "app/mUnit.h"
#include "core/PreviewList.h"
#include "download/DownloadQueue.h"
#include "preview/settingsUnit.h"
#include "store/SessionStore.h"
#include "tests/app/KeptSessionFiles.h"
#include "watch/ThreadListView.h"
#include "watch/ThreadWatcher.h"
#include "watch/ThreadInput.h"

namespace {

// Milliseconds, the upper bound for waits on the window's own work. A wait ends as soon as its
// condition holds, so a long bound costs time only when a test fails.
constexpr int WaitMs = 30000;

// Changes a store behind the back of TSessionStore, so it is called once that store is closed. A
// failed QCOMPARE returns from this helper alone; the calling test goes on to its own checks.
void Execute(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// The session's files and those set aside beside them.
QStringList SessionFiles(const QString &folder)
{
    // The pattern takes in the store and whatever shares its name, such as a log or a set-aside
    // copy, but not settings.ini. entryList sorts by name, so two listings of an unchanged folder
    // compare equal.
    return QDir(folder).entryList({QStringLiteral("*session*")}, QDir::Files | QDir::Hidden);
}

// The box the keeper shows, if it is up.
QMessageBox *SessionBox()
{
    // Found by object name among the top-level widgets, as the window offers no pointer to it
    // here. A box that is hidden but not yet destroyed does not count, and the result is null when
    // none is up.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("SessionBox") && widget->isVisible())
            return qobject_cast<QMessageBox *>(widget);
    return nullptr;
}

} // namespace

// A run of the program is played by making and destroying a TmainForm inside one process. What one
// run hands to the next is the settings file and the session's files in m_dir. PreviewList and
// DownloadQueue are globals and do not belong to a window, so they live on between the runs.
class tst_Session : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Null between closeWindow and the next openWindow. References taken from the window, such as
    // its watcher or model, end with it and must be fetched again from the new one.
    std::unique_ptr<TmainForm> m_form;

    QString settingsPath() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
    // Derived from the settings path, so windows opened on the same settings file share one
    // session.
    QString sessionPath() const { return SessionFileFor(settingsPath()); }

    // Called before the window is made. A test that leaves this call out runs with no settings
    // file at all, since init removes it.
    void keepOn() { WriteFile(settingsPath(), "[Session]\nKeepThreads=1\n"); }

    // A window on the settings file, shown; with keeping, once the session is back.
    void openWindow(bool waitForSession = true)
    {
        // Pass false where keeping is not expected to start, as with a second copy or with the
        // setting off; otherwise the wait below would run to its full length and fail. A failure
        // here returns from openWindow only, not from the test.
        m_form = std::make_unique<TmainForm>(TRunOptions(settingsPath()));
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        if (waitForSession)
            QTRY_VERIFY_WITH_TIMEOUT(m_form->Session().IsKeeping(), WaitMs);
    }
    void closeWindow()
    {
        // Ends the run as a signal would, then destroys the window. Tests look at the store after
        // both steps, when this run has let go of it.
        m_form->CloseOnSignal();
        m_form.reset();
    }

private slots:
    // Runs before each test and each data row. The folder is shared by them all, so settings,
    // stores, logs and locks left by the last one are removed; subfolders stay.
    void init()
    {
        QVERIFY(m_dir.isValid());
        for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(m_dir.filePath(name));
    }
    // Also runs after a test that failed halfway, so its window does not live on into the next
    // test. After closeWindow there is nothing left to destroy.
    void cleanup() { m_form.reset(); }

    void writtenAndReadBackWhole()
    {
        keepOn();
        openWindow();
        const QString folder = m_dir.filePath(QStringLiteral("pictures"));
        QVERIFY(QDir().mkpath(folder));
        QStringList previews;
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"}) {
            previews.append(folder + QLatin1Char('/') + QLatin1String(name));
            WriteFile(previews.back(), "not decoded");
            PreviewList.Append(previews.back());
        }
        // One thread gone with its links and validators, one never checked.
        TThreadWatcher &watcher = m_form->Threads();
        // The two threads differ in scheme, number and interval, so swapped rows or an interval
        // replaced by a default would show after the restart.
        watcher.AppendThread(QStringLiteral("http://127.0.0.1:1/b/res/1.html"), folder, 45);
        watcher.AppendThread(QStringLiteral("https://127.0.0.1:1/c/res/2.html"), folder, 90);
        const std::shared_ptr<TchanThread> gone = watcher.Model().At(0);
        const QStringList links = {QStringLiteral("http://127.0.0.1:1/src/1.jpg"),
                                   QStringLiteral("http://127.0.0.1:1/src/2.jpg")};
        // The picture links are claimed at 2 and read back with mid(2): the entries of Links()
        // before that index are not picture links.
        QVERIFY(gone->ClaimLinks(2, links));
        gone->SetValidators("\"v1\"", "Sat, 02 Jan 2027 10:00:00 GMT");
        gone->EndCheck(QString(StatusGone), 0, QString(), true);
        const QStringList queued = {QStringLiteral("http://127.0.0.1:1/src/3.jpg"),
                                    QStringLiteral("http://127.0.0.1:1/src/4.jpg")};
        QList<TDownloadQueueEntry> entries;
        for (const QString &url : queued)
            entries.append({url, std::make_shared<Tpictodownload>(url, folder + QLatin1Char('/'), nullptr,
                                                                  nullptr, TClientOptions(), gone->Id)});
        QVERIFY(DownloadQueue.Append(entries));
        // The layout.
        m_form->resize(640, 520);
        // A changed copy of the current settings, not a fresh set, so the keeping flag and the
        // other settings stay as they were.
        TViewSettings view = m_form->ViewSettings();
        view.SlideshowSeconds = 17;
        view.PanelColor = QColor(0x12, 0x34, 0x56);
        m_form->SetViewSettings(view);
        m_form->Viewer().SetActualSize(true);
        // The middle one of the three pictures, so a viewer that came back at the first or the
        // last would fail the check.
        m_form->Viewer().StepByHandTo(1);
        m_form->MainSplitter->setSizes({180, m_form->MainSplitter->width() - 180});
        // Read back rather than assumed: a splitter may adjust the sizes it is given, for its
        // handle and its children's minimum sizes.
        const QList<int> splitter = m_form->MainSplitter->sizes();
        closeWindow();

        openWindow();
        const TThreadModel &model = m_form->Threads().Model();
        QCOMPARE(model.Count(), 2);
        QCOMPARE(model.At(0)->Url, QStringLiteral("http://127.0.0.1:1/b/res/1.html"));
        QCOMPARE(model.At(0)->Folder, folder);
        QCOMPARE(model.At(0)->Links().mid(2), links);
        QCOMPARE(model.At(0)->Status(), QString(StatusGone));
        QCOMPARE(model.At(0)->State().CheckInterval, 45);
        QCOMPARE(model.At(0)->State().PageETag, QByteArray("\"v1\""));
        // The line through the row comes from the restored status, as no check has been ended on
        // this record by the test since the restart.
        QVERIFY(m_form->ThreadsListView->RowFont(0).strikeOut());
        QCOMPARE(model.At(1)->Url, QStringLiteral("https://127.0.0.1:1/c/res/2.html"));
        QCOMPARE(model.At(1)->State().CheckInterval, 90);
        QVERIFY(model.At(1)->Links().mid(2).isEmpty());
        QCOMPARE(DownloadQueue.Urls(), queued);
        // An exact count, so pictures appended a second time by the restore would fail here.
        QCOMPARE(PreviewList.Count(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(PreviewList.At(i), previews[i]);
        QCOMPARE(m_form->size(), QSize(640, 520));
        QCOMPARE(m_form->ViewSettings().SlideshowSeconds, 17);
        QCOMPARE(m_form->ViewSettings().PanelColor, std::optional<QColor>(QColor(0x12, 0x34, 0x56)));
        QVERIFY(m_form->ActualSizeMode());
        QCOMPARE(m_form->Viewer().Index(), 1);
        QCOMPARE(m_form->MainSplitter->sizes(), splitter);
        // A session that reads back well is restored without a word to the user.
        QVERIFY(!SessionBox());
        closeWindow();
    }

    // A thread added before the session is back (a link from the command
    // line) comes after the kept ones, in the window and at the next start.
    void addedBeforeTheRestoreComesAfter()
    {
        keepOn();
        openWindow();
        const QString kept = QStringLiteral("http://127.0.0.1:1/b/res/1.html");
        const QString added = QStringLiteral("http://127.0.0.1:1/b/res/2.html");
        m_form->Threads().AppendThread(kept, m_dir.path(), 60);
        closeWindow();

        // Not openWindow, which would show the window and wait for the session before the thread
        // could be added.
        m_form = std::make_unique<TmainForm>(TRunOptions(settingsPath()));
        m_form->Threads().AppendThread(added, m_dir.path(), 60); // no event yet: the session is not back
        m_form->show();
        QTRY_VERIFY_WITH_TIMEOUT(m_form->Session().IsKeeping(), WaitMs);
        // The first pass looks at the window where the kept and the added thread met, the second
        // at a new window that has only the store to go by. The model is fetched anew in each pass
        // because its window is replaced.
        for (int start = 0; start < 2; ++start) {
            const TThreadModel &model = m_form->Threads().Model();
            QCOMPARE(model.Count(), 2);
            QCOMPARE(model.At(0)->Url, kept);
            QCOMPARE(model.At(1)->Url, added);
            // The kept thread went in ahead of a row that was already there, so the lookup from
            // record to row and the list view's own rows must have moved along with the model.
            QCOMPARE(model.RowOf(model.At(1).get()), 1);
            QCOMPARE(m_form->ThreadsListView->Row(1)->Data, model.At(1));
            closeWindow();
            if (start == 0)
                openWindow();
        }
    }

    // A kept interval out of the add dialog's range comes back inside it.
    void intervalKeptInRange()
    {
        keepOn();
        {
            // Written straight to the store, since the add dialog's range would not let these
            // intervals through. The store is closed before the window opens; one still held open
            // would make the window take itself for a second copy.
            TSessionStore store(sessionPath());
            QCOMPARE(int(store.Open().status), int(TSessionStore::TOpenStatus::Opened));
            // The interval also serves as the id and the page number. 5 comes back as the minimum,
            // 45 unchanged and 100,000,000 as the maximum.
            for (const qint32 interval : {5, 45, 100'000'000}) {
                TSavedThreadState state;
                state.interval = interval;
                store.PutThread({quint64(interval), QStringLiteral("http://127.0.0.1:1/b/res/%1.html").arg(interval),
                                 m_dir.path(), state, {}});
            }
            store.Close();
        }
        openWindow();
        const TThreadModel &model = m_form->Threads().Model();
        QCOMPARE(model.Count(), 3);
        QCOMPARE(model.At(0)->CheckInterval(), MinCheckIntervalSeconds);
        QCOMPARE(model.At(1)->CheckInterval(), 45);
        QCOMPARE(model.At(2)->CheckInterval(), MaxCheckIntervalSeconds);
        closeWindow();
    }

    // Writes that fail (a file size limit, as a full disk) are told in a box
    // once; the changes are written when there is room again.
    void failingWritesToldAndTriedAgain()
    {
        keepOn();
        openWindow();
        rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default SIGXFSZ ends the process. Ignored, it lets a write past the limit fail with
        // an error the program can handle.
        const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit full = saved;
        // Only the soft limit is lowered, to 4096 bytes for a file. The hard limit stays, so the
        // soft one can be raised again without privileges.
        full.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &full), 0);
        const QString url = QStringLiteral("http://127.0.0.1:1/b/res/1.html");
        TThreadWatcher &watcher = m_form->Threads();
        watcher.AppendThread(url, m_dir.path(), 60);
        QStringList links;
        // Each link has 28 to 31 characters, so 2000 of them come to roughly 60 KB of text, far
        // beyond the 4096 bytes allowed.
        for (int i = 0; i < 2000; ++i)
            links.append(QStringLiteral("http://127.0.0.1:1/src/%1.jpg").arg(i));
        QVERIFY(watcher.Model().At(0)->ClaimLinks(2, links));
        QTRY_VERIFY_WITH_TIMEOUT(SessionBox(), WaitMs);
        // The text is copied now and checked only after the limit and the handler are back: a
        // failing check returns at once and would leave both in force for the following tests.
        const QString told = SessionBox()->text();
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);
        signal(SIGXFSZ, oldHandler);
        QVERIFY2(told.contains(QLatin1String("cannot be kept for now")), qPrintable(told));
        closeWindow();
        // All 2000 links must be there in order. Whether a later try or the close wrote them is
        // left open.
        const TSavedSession kept = ReadStore(sessionPath());
        QCOMPARE(ThreadUrls(kept), QStringList{url});
        QCOMPARE(kept.threads.front().pictureLinks, links);
    }

    void badStoreSetAside_data()
    {
        QTest::addColumn<bool>("newer");
        QTest::newRow("damaged") << false;
        QTest::newRow("newer version") << true;
    }
    void badStoreSetAside()
    {
        QFETCH(bool, newer);
        keepOn();
        if (newer) {
            TSessionStore store(sessionPath());
            QCOMPARE(int(store.Open().status), int(TSessionStore::TOpenStatus::Opened));
            store.PutThread({1, QStringLiteral("http://127.0.0.1:1/b/res/1.html"), m_dir.path(), {}, {}});
            store.Close();
            // The store is sound but for its version number, so only that number can make the
            // window refuse it.
            Execute(sessionPath(), "PRAGMA user_version = 9");
        } else {
            // 8000 bytes of plain text, which does not begin with the header of an SQLite
            // database.
            WriteFile(sessionPath(), QByteArray("damaged ").repeated(1000));
        }
        // Taken before the window opens, to compare with the file once it has its other name.
        const QByteArray bad = FileBytes(sessionPath());
        openWindow();
        QTRY_VERIFY(SessionBox());
        QVERIFY(SessionBox()->text().contains(QLatin1String("put aside")));
        // Checked both ways: the newer store's box must name the newer version, and the damaged
        // store's box must not.
        QCOMPARE(SessionBox()->text().contains(QLatin1String("newer version of Quorvex")), newer);
        QCOMPARE(m_form->Threads().Model().Count(), 0);
        // The bad file under its other name, as it was; a new session in its place.
        const QStringList files = SessionFiles(m_dir.path());
        // With its log beside it, where it had one.
        const QStringList aside = files.filter(QRegularExpression(
            newer ? QStringLiteral("\\.newer-[-0-9]+$") : QStringLiteral("\\.damaged-[-0-9]+$")));
        // The pattern allows only digits and hyphens between the word and the end of the name, so
        // a log whose suffix has letters, such as -wal, is not counted as a second file.
        QCOMPARE(aside.size(), 1);
        QVERIFY(SessionBox()->text().contains(aside[0]));
        QCOMPARE(FileBytes(m_dir.filePath(aside[0])), bad);
        m_form->Threads().AppendThread(QStringLiteral("http://127.0.0.1:1/b/res/3.html"), m_dir.path(), 30);
        closeWindow();
        // Only the thread added after the box: the new store works and took nothing over from the
        // bad one.
        QCOMPARE(ThreadUrls(ReadStore(sessionPath())),
                 QStringList{QStringLiteral("http://127.0.0.1:1/b/res/3.html")});
    }

    void secondCopyLeavesTheFirstsStore_data()
    {
        QTest::addColumn<bool>("keepAtClose");
        QTest::newRow("kept at the close") << true;
        QTest::newRow("turned off meanwhile") << false;
    }
    void secondCopyLeavesTheFirstsStore()
    {
        QFETCH(bool, keepAtClose);
        keepOn();
        // The first copy, holding its session.
        TSessionStore first(sessionPath());
        // Held open by this same process, so the refusal must work within a process as well as
        // between two.
        QCOMPARE(int(first.Open().status), int(TSessionStore::TOpenStatus::Opened));
        first.PutThread({7, QStringLiteral("http://127.0.0.1:1/b/res/7.html"), m_dir.path(), {}, {}});
        // The write must be out before the files are listed and read, or a late write by the first
        // copy would look like a change made by the second.
        QVERIFY(first.Flush());
        const QStringList files = SessionFiles(m_dir.path());
        QList<QByteArray> bytes;
        for (const QString &name : files)
            bytes.append(FileBytes(m_dir.filePath(name)));

        openWindow(false);
        QTRY_VERIFY(SessionBox());
        QVERIFY(SessionBox()->text().contains(QLatin1String("Another copy")));
        QVERIFY(!m_form->Session().IsKeeping());
        QCOMPARE(m_form->Threads().Model().Count(), 0);
        m_form->Threads().AppendThread(QStringLiteral("http://127.0.0.1:1/b/res/8.html"), m_dir.path(), 30);
        // Turning the setting off removes a session at the close, as turnedOffRemovedAtTheClose
        // shows. Here the session belongs to the first copy and must survive.
        if (!keepAtClose) {
            TViewSettings view = m_form->ViewSettings();
            view.KeepSession = false;
            m_form->SetViewSettings(view);
        }
        closeWindow();

        // Compared before the contents, as the loop below opens the files by the names listed
        // earlier.
        QCOMPARE(SessionFiles(m_dir.path()).join(QLatin1Char(' ')), files.join(QLatin1Char(' ')));
        for (qsizetype i = 0; i < files.size(); ++i)
            QCOMPARE(FileBytes(m_dir.filePath(files[i])), bytes[i]);
        // The first copy can still write after the second has come and gone. Thread 8, added in
        // the second window, must not turn up beside 7 and 9.
        first.PutThread({9, QStringLiteral("http://127.0.0.1:1/b/res/9.html"), m_dir.path(), {}, {}});
        QVERIFY(first.Flush());
        first.Close();
        QCOMPARE(ThreadUrls(ReadStore(sessionPath())),
                 (QStringList{QStringLiteral("http://127.0.0.1:1/b/res/7.html"),
                              QStringLiteral("http://127.0.0.1:1/b/res/9.html")}));
    }

    void offByDefaultWritesNothing()
    {
        openWindow(false);
        QVERIFY(!m_form->ViewSettings().KeepSession);
        m_form->Threads().AppendThread(QStringLiteral("http://127.0.0.1:1/b/res/1.html"), m_dir.path(), 30);
        QTest::qWait(700); // longer than the layout's look and the store's gathering
        QVERIFY(!m_form->Session().IsKeeping());
        closeWindow();
        QCOMPARE(SessionFiles(m_dir.path()), QStringList());
        QVERIFY(!QFileInfo::exists(sessionPath() + QLatin1String(".lock")));
    }

    void turnedOffRemovedAtTheClose()
    {
        keepOn();
        openWindow();
        m_form->Threads().AppendThread(QStringLiteral("http://127.0.0.1:1/b/res/1.html"), m_dir.path(), 30);
        closeWindow();
        // Shows that there was a session to remove; without this the empty listing at the end
        // would prove nothing.
        QVERIFY(QFileInfo::exists(sessionPath()));
        openWindow();
        QCOMPARE(m_form->Threads().Model().Count(), 1);
        // The form takes the current settings first, so the box is ticked and the click turns
        // keeping off.
        m_form->SettingsForm->SetValues(m_form->ViewSettings());
        m_form->SettingsForm->findChild<QAbstractButton *>(QStringLiteral("CheckBox_keep"))->click();
        QVERIFY(!m_form->ViewSettings().KeepSession);
        // The setting reaches the settings file at the click; the session's files are looked for
        // only after the close.
        QVERIFY(FileBytes(settingsPath()).contains("KeepThreads=0"));
        closeWindow();
        QCOMPARE(SessionFiles(m_dir.path()), QStringList());
    }
};

// Supplies a main with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_Session)
#include "tst_session.moc"
