// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// Start-up and shutdown of the main window: the shared state, "settings.ini"
// and the close confirmation.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/Settings.h"
#include "app/mUnit.h"
#include "core/PreviewList.h"
#include "core/RecentFolders.h"
#include "download/Dispatcher.h"
#include "download/DownloadQueue.h"
#include "tests/uisupport/BoxAnswerer.h"
#include "util/FileLock.h"
#include "util/FileNames.h"

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// SettingsFileFor(folder) as a user who is not root sees it: root may write
// anywhere, so as root it is asked in a child process that runs as "nobody".
QString settingsFileAsAUser(const QString &folder)
{
    if (geteuid() != 0)
        return SettingsFileFor(folder);
    int answer[2];
    if (pipe(answer) != 0)
        return QString();
    const pid_t child = fork();
    if (child == 0) {
        close(answer[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(1);
        const QByteArray path = SettingsFileFor(folder).toUtf8();
        _exit(write(answer[1], path.constData(), size_t(path.size())) == path.size() ? 0 : 1);
    }
    close(answer[1]);
    QByteArray path;
    char buffer[512];
    ssize_t got;
    while ((got = read(answer[0], buffer, sizeof buffer)) > 0)
        path.append(buffer, got);
    close(answer[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? QString::fromUtf8(path) : QString();
}

// Reads the next line of a child's output; true when it is expected.
bool awaitLine(QProcess &child, const QByteArray &expected)
{
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(30000))
            return false;
    }
    const QByteArray line = child.readLine().trimmed();
    if (line != expected)
        qWarning("child said \"%s\", not \"%s\"", line.constData(), expected.constData());
    return line == expected;
}

} // namespace

class tst_Lifecycle : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_ini;
    std::unique_ptr<TmainForm> m_form;

    // Opens the window on the current "settings.ini" and closes it with Yes.
    QStringList loadFolders()
    {
        m_form = std::make_unique<TmainForm>(TRunOptions{m_ini});
        return RecentFolders.Folders();
    }
    void closeWithYes()
    {
        TBoxAnswerer boxes;
        boxes.answer(QMessageBox::Yes);
        QVERIFY(m_form->close());
        m_form.reset();
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_ini = m_dir.filePath(QStringLiteral("settings.ini"));
        QFile::remove(m_ini);
        CancelRequested = false;
    }
    void cleanup()
    {
        m_form.reset();
    }

    void startState()
    {
        m_form = std::make_unique<TmainForm>(TRunOptions{m_ini});
        QCOMPARE(PreviewList.Count(), 0);
        QCOMPARE(DownloadQueue.Count(), 0);
        QVERIFY(RecentFolders.Folders().isEmpty());
        QCOMPARE(m_form->Board().ImageHostBaseUrl, QString());
        QCOMPARE(m_form->Board().Client.UserAgent, QString());
        QVERIFY(!Dispatcher().IsWorking() && !CancelRequested && !CheckingStopped);
        QVERIFY(m_form->Viewer().SlideshowPaused());
        QCOMPARE(m_form->Viewer().Index(), -1);
        QVERIFY(m_form->StatusPanels[0]->text().isEmpty() && m_form->Viewer().CurrentPath().isEmpty() &&
                m_form->Viewer().MenuPath().isEmpty());
        QVERIFY(m_form->TimerStatus->isActive());
        QCOMPARE(m_form->TimerStatus->interval(), 500);
        QVERIFY(!m_form->PreviewTimer->isActive());
        QCOMPARE(m_form->PreviewTimer->interval(), 7000);
        QVERIFY(!QFile::exists(m_ini)); // start-up never writes
    }

    // Which folders a start loads from a given "Paths" section.
    void loading_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("keys 1, 3 and 16") << QByteArray("[Paths]\n1=/a\n3=/c\n16=/p\n")
                                          << QStringList{QStringLiteral("/a"), QStringLiteral("/c")};
        QTest::newRow("empty key 1") << QByteArray("[Paths]\n1=\n2=/b\n") << QStringList{QStringLiteral("/b")};
        QTest::newRow("ascending, not file order")
            << QByteArray("[Paths]\n2=/two\n1=/one\n") << QStringList{QStringLiteral("/one"), QStringLiteral("/two")};
        QTest::newRow("duplicates kept") << QByteArray("[Paths]\n1=/x\n2=/x\n")
                                         << QStringList{QStringLiteral("/x"), QStringLiteral("/x")};
        QTest::newRow("other sections ignored")
            << QByteArray("[Other]\n1=/no\n[Paths]\n1=/yes\n") << QStringList{QStringLiteral("/yes")};
        QTest::newRow("no file") << QByteArray() << QStringList{};
    }
    void loading()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, folders);
        if (!file.isEmpty())
            writeAll(m_ini, file);
        QCOMPARE(loadFolders(), folders);
    }

    void emptyKeyOneIsFilledAtClose()
    {
        writeAll(m_ini, "[Paths]\n1=\n2=/b\n");
        QCOMPARE(loadFolders(), QStringList{QStringLiteral("/b")});
        closeWithYes();
        QCOMPARE(readAll(m_ini), QByteArray("[Paths]\n1=/b\n2=/b\n"));
        // The next start therefore loads the folder twice.
        QCOMPARE(loadFolders(), (QStringList{QStringLiteral("/b"), QStringLiteral("/b")}));
    }

    // Another copy of the program saves its folders while this one runs:
    // they stay, below the one this run added.
    void fileWrittenMeanwhileByAnotherCopy()
    {
        writeAll(m_ini, "[Window]\nLeft=10\n[Paths]\n1=/a\n2=/b\n3=/c\n");
        loadFolders();
        RecentFolders.Remember(QStringLiteral("/new"));
        writeAll(m_ini, "[Window]\nLeft=10\n[Paths]\n1=/1\n2=/a\n3=/b\n4=/c\n");
        closeWithYes();
        QCOMPARE(readAll(m_ini), QByteArray("[Window]\nLeft=10\n[Paths]\n1=/new\n2=/1\n3=/a\n4=/b\n5=/c\n"));
    }

    // What a close saves, from the folders this run loaded, the ones it has
    // and the ones the file holds by then.
    void mergedWithAnotherCopy_data()
    {
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QStringList>("ours");
        QTest::addColumn<QStringList>("inFile");
        QTest::addColumn<QStringList>("merged");
        const auto list = [](const char *letters) {
            QStringList folders;
            for (const char *c = letters; *c; ++c)
                folders.append(QStringLiteral("/") + QLatin1Char(*c));
            return folders;
        };
        QTest::newRow("no other copy saved: ours as they are")
            << list("abc") << list("cxb") << list("abc") << list("cxb");
        QTest::newRow("this run changed nothing") << list("abc") << list("abc") << list("yab") << list("yab");
        QTest::newRow("each added one") << list("abc") << list("xabc") << list("yabc") << list("xyabc");
        QTest::newRow("this run reused one") << list("abc") << list("cab") << list("yabc") << list("cyab");
        QTest::newRow("both added the same") << list("abc") << list("xabc") << list("xabc") << list("xabc");
        QTest::newRow("the other copy removed one")
            << list("abc") << list("xabc") << list("ac") << list("xac");
        QTest::newRow("full: the oldest go") << list("abcdefghijklmno") << list("xyabcdefghijklm")
                                             << list("zabcdefghijklmn") << list("xyzabcdefghijkl");
        QTest::newRow("none loaded") << list("") << list("xy") << list("ya") << list("xya");
    }
    void mergedWithAnotherCopy()
    {
        QFETCH(QStringList, loaded);
        QFETCH(QStringList, ours);
        QFETCH(QStringList, inFile);
        QFETCH(QStringList, merged);
        QCOMPARE(MergedRecentFolders(loaded, ours, inFile), merged);
    }

    // Two copies of the program, each in a process of its own with a folder
    // of its own added, close at once. The first holds the file's lock from
    // its read to its write; the second waits for it, starts from the
    // first's file and keeps both folders.
    void twoCopiesCloseAtOnce()
    {
        writeAll(m_ini, "[Paths]\n1=/old\n");
        QProcess copies[2];
        const QString folders[2] = {QStringLiteral("/first"), QStringLiteral("/second")};
        for (int i = 0; i < 2; ++i) {
            copies[i].start(QStringLiteral(SETTINGSCOPY_PATH), {m_ini, folders[i]});
            QVERIFY(awaitLine(copies[i], "loaded"));
        }
        copies[0].write("save\n");
        QVERIFY(awaitLine(copies[0], "read"));
        TFileLock probe;
        QCOMPARE(probe.Lock(QFile::encodeName(m_ini), std::chrono::milliseconds(0)),
                 TFileLock::TResult::Busy);
        copies[1].write("save\n");
        copies[0].write("write\n");
        QVERIFY(awaitLine(copies[0], "saved"));
        QVERIFY(awaitLine(copies[1], "read"));
        copies[1].write("write\n");
        QVERIFY(awaitLine(copies[1], "saved"));
        for (QProcess &copy : copies) {
            QVERIFY(copy.waitForFinished(30000));
            QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
            QCOMPARE(copy.exitCode(), 0);
        }
        QCOMPARE(readAll(m_ini), QByteArray("[Paths]\n1=/second\n2=/first\n3=/old\n"));
    }

    void closingWithNoFoldersWritesNothing()
    {
        loadFolders();
        closeWithYes();
        QVERIFY(!QFile::exists(m_ini));

        const QByteArray other("[Other]\nkey=value\n");
        writeAll(m_ini, other);
        loadFolders();
        closeWithYes();
        QCOMPARE(readAll(m_ini), other);
    }

    // Folder names as the bytes they are: a start and a close give the same file.
    void foldersKeptByteForByte_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("8-bit code page") << QByteArray("[Paths]\r\n1=/home/u/Bilder/\xC4rger\r\n2=/b\r\n")
                                         << QStringList{DecodeFileName("/home/u/Bilder/\xC4rger"),
                                                        QStringLiteral("/b")};
        QTest::newRow("CR-only line ends") << QByteArray("; mac\r[Paths]\r1=/a\r2=/b\r[Board]\rComment=kept\r")
                                           << QStringList{QStringLiteral("/a"), QStringLiteral("/b")};
        QTest::newRow("byte order mark and blanks")
            << QByteArray("\xEF\xBB\xBF[Paths]\n1=\xEF\xBB\xBF/a\n2=\"/b \"\n3 =  \" /c\"  \n")
            << QStringList{QStringLiteral("\uFEFF/a"), QStringLiteral("/b "), QStringLiteral(" /c")};
    }
    void foldersKeptByteForByte()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, folders);
        writeAll(m_ini, file);
        QCOMPARE(loadFolders(), folders);
        closeWithYes();
        QCOMPARE(readAll(m_ini), file);
    }

    // Folders added in a run reach the next one unchanged.
    void addedFoldersReadBackAsWritten()
    {
        const QStringList folders{DecodeFileName("/srv/\xE9t\xE9"), QStringLiteral("/srv/trailing "),
                                  QStringLiteral("\uFEFF/srv/mark"), QStringLiteral("'/srv/quoted'")};
        loadFolders();
        RecentFolders.Set(folders);
        closeWithYes();
        QCOMPARE(readAll(m_ini), QByteArray("[Paths]\n1=/srv/\xE9t\xE9\n2=\"/srv/trailing \"\n"
                                            "3=\xEF\xBB\xBF/srv/mark\n4=\"'/srv/quoted'\"\n"));
        QCOMPARE(loadFolders(), folders);
        closeWithYes();
        QCOMPARE(loadFolders(), folders);
    }

    // A folder whose name holds a line break cannot be stored: it is left
    // out, and nothing of its name becomes a line of its own.
    void folderWithLineBreakLeftOut()
    {
        loadFolders();
        RecentFolders.Set({QStringLiteral("/a"), QStringLiteral("/tmp/x\n[Board]\nImageHostBaseUrl=http://evil/"),
                          QStringLiteral("/tmp/y\r2=/z"), QStringLiteral("/c")});
        closeWithYes();
        QCOMPARE(readAll(m_ini), QByteArray("[Paths]\n1=/a\n2=/c\n"));
        QCOMPARE(loadFolders(), (QStringList{QStringLiteral("/a"), QStringLiteral("/c")}));
        QCOMPARE(m_form->Board().ImageHostBaseUrl, QString());
    }

    // Beside the executable, by the bytes of its folder's name.
    void settingsFileBesideTheExecutable()
    {
        char target[4096];
        const ssize_t length = readlink("/proc/self/exe", target, sizeof target);
        QVERIFY(length > 0);
        QByteArray folder(target, length);
        folder.truncate(folder.lastIndexOf('/') + 1);
        QCOMPARE(EncodeFileName(ProgramSettingsFile()), folder + "settings.ini");
    }

    // Saving writes a new file beside the old one, so the file lives beside
    // the program only where that folder takes new files; a writable file
    // in a folder that is not (a program installed for all users) does not
    // keep it there. A file that may not be written is left alone too. An
    // installed program (in a bin folder) keeps it in the user's
    // configuration folder, even where it may write beside itself (root).
    void settingsFilePlace_data()
    {
        QTest::addColumn<QString>("programFolder");
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<int>("fileMode"); // -1: no file
        QTest::addColumn<bool>("beside");
        const QString program = QStringLiteral("program");
        QTest::newRow("writable folder, no file") << program << true << -1 << true;
        QTest::newRow("writable folder and file") << program << true << 0666 << true;
        QTest::newRow("writable folder, read-only file") << program << true << 0444 << false;
        QTest::newRow("read-only folder, writable file") << program << false << 0666 << false;
        QTest::newRow("read-only folder, no file") << program << false << -1 << false;
        QTest::newRow("installed: a writable bin folder") << QStringLiteral("usr/bin") << true << -1 << false;
    }
    void settingsFilePlace()
    {
        QFETCH(QString, programFolder);
        QFETCH(bool, folderWritable);
        QFETCH(int, fileMode);
        QFETCH(bool, beside);
        QTemporaryDir top;
        QVERIFY(top.isValid());
        QVERIFY(QFile::setPermissions(top.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther));
        const QString folder = top.filePath(programFolder);
        QVERIFY(QDir().mkpath(folder));
        if (programFolder.contains(QLatin1Char('/')))
            QCOMPARE(chmod(QFile::encodeName(top.filePath(QStringLiteral("usr"))).constData(), 0755), 0);
        const QString file = folder + QStringLiteral("/settings.ini");
        if (fileMode >= 0) {
            writeAll(file, "[Paths]\n1=/a\n");
            QCOMPARE(chmod(QFile::encodeName(file).constData(), mode_t(fileMode)), 0);
        }
        QCOMPARE(chmod(QFile::encodeName(folder).constData(), folderWritable ? 0777 : 0555), 0);
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                               QStringLiteral("/quorvex/settings.ini");
        const QString place = settingsFileAsAUser(folder);
        QCOMPARE(chmod(QFile::encodeName(folder).constData(), 0755), 0);
        QCOMPARE(place, beside ? file : config);
    }

    // A FIFO in the file's place holds up neither the start nor the close:
    // it reads as no file, and saving reports that it cannot write.
    void fifoInPlaceOfTheFile()
    {
        QCOMPARE(mkfifo(QFile::encodeName(m_ini).constData(), 0600), 0);
        // Should the program wait for a writer anyway, one comes every 10 s
        // and the test fails instead of hanging.
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false, rescued = false;
        std::thread rescuer([&] {
            std::unique_lock lock(mutex);
            while (!finished.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) {
                rescued = true;
                const int fd = ::open(QFile::encodeName(m_ini).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        });
        const QStringList folders = loadFolders();
        RecentFolders.Set(RecentFolders.Folders() << QStringLiteral("/d"));
        m_form->show();
        TBoxAnswerer boxes;
        boxes.answer(QMessageBox::Yes);
        const bool closed = m_form->close();
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        finished.notify_all();
        rescuer.join();
        QVERIFY(!rescued);
        QVERIFY(folders.isEmpty());
        QVERIFY(closed);
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.last().text, QStringLiteral("Unable to write to %1.").arg(m_ini));
        QVERIFY(QFile::remove(m_ini));
    }

    void windowsPathsAndForeignSectionsKeptByteForByte()
    {
        const QByteArray file("; recent folders\r\n"
                              "[Window]\r\n"
                              "Left=10\r\n"
                              "[Paths]\r\n"
                              "1=C:\\pics\\foo\r\n"
                              "2=D:\\pics\\new\r\n"
                              "3=/home/me/a;b,c\r\n"
                              "[Board]\r\n"
                              "Comment=kept\r\n");
        writeAll(m_ini, file);
        QCOMPARE(loadFolders(), (QStringList{QStringLiteral("C:\\pics\\foo"), QStringLiteral("D:\\pics\\new"),
                                             QStringLiteral("/home/me/a;b,c")}));
        closeWithYes();
        QCOMPARE(readAll(m_ini), file);
    }

    void imageHostFromBoardSection()
    {
        writeAll(m_ini, "[Board]\nImageHostBaseUrl=http://127.0.0.1:8080/src/\n");
        loadFolders();
        QCOMPARE(m_form->Board().ImageHostBaseUrl, QStringLiteral("http://127.0.0.1:8080/src/"));
        closeWithYes();
        QCOMPARE(readAll(m_ini), QByteArray("[Board]\nImageHostBaseUrl=http://127.0.0.1:8080/src/\n"));
    }

    void answeringNoLeavesEverything()
    {
        writeAll(m_ini, "[Paths]\n1=/a\n");
        loadFolders();
        m_form->show();
        DownloadQueue.Append({{QStringLiteral("http://h/1.jpg"),
                               std::make_shared<Tpictodownload>(QStringLiteral("http://h/1.jpg"), QStringLiteral("/tmp/"))}});
        PreviewList.Append(QStringLiteral("/tmp/0.jpg"));
        RecentFolders.Remember(QStringLiteral("/new"));
        m_form->PreviewTimer->start();

        TBoxAnswerer boxes;
        boxes.answer(QMessageBox::No);
        QVERIFY(!m_form->close());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, QStringLiteral("Do you really want to exit?"));
        QCOMPARE(boxes.last().caption, QStringLiteral("Close?"));
        QCOMPARE(boxes.last().icon, QMessageBox::Information);
        QCOMPARE(boxes.last().buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(boxes.last().parent, m_form.get());

        QVERIFY(m_form->isVisible());
        QVERIFY(!CancelRequested);
        QCOMPARE(DownloadQueue.Count(), 1);
        QCOMPARE(PreviewList.Count(), 1);
        QCOMPARE(RecentFolders.Folders().size(), 2);
        QVERIFY(m_form->PreviewTimer->isActive());
        QVERIFY(m_form->TimerStatus->isActive());
        QCOMPARE(readAll(m_ini), QByteArray("[Paths]\n1=/a\n"));

        // Closing the message box by its close button is not a Yes either.
        boxes.answer(QMessageBox::Cancel);
        QVERIFY(!m_form->close());
        QVERIFY(m_form->isVisible());
    }

    void answeringYesShutsDown()
    {
        loadFolders();
        RecentFolders.Set(RecentFolders.Folders() << QStringLiteral("/d"));
        closeWithYes();
        QVERIFY(CancelRequested);
        // Released: nothing can be added any more.
        QVERIFY(!PreviewList.Append(QStringLiteral("/tmp/0.jpg")));
        QVERIFY(!DownloadQueue.Append({}));
        QVERIFY(RecentFolders.Folders().isEmpty());
        // Nothing posted reaches a window any more.
        bool delivered = false;
        PostToWindow([&](TWindowPort &) { delivered = true; });
        QCoreApplication::processEvents();
        QVERIFY(!delivered);
        QCOMPARE(readAll(m_ini), QByteArray("[Paths]\n1=/d\n"));
    }

    // A settings file that cannot be written is reported, and the program
    // still ends: the lists are already released.
    void unwritableSettingsReportedThenClosed()
    {
        loadFolders();
        QVERIFY(QDir().mkpath(m_ini)); // a folder where the file should be
        RecentFolders.Set(RecentFolders.Folders() << QStringLiteral("/d"));
        m_form->show();
        TBoxAnswerer boxes;
        boxes.answer(QMessageBox::Yes);
        QVERIFY(m_form->close());
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.last().text, QStringLiteral("Unable to write to %1.").arg(m_ini));
        QCOMPARE(boxes.last().caption, QStringLiteral("Quorvex"));
        QCOMPARE(boxes.last().icon, QMessageBox::Critical);
        QCOMPARE(boxes.last().format, Qt::PlainText);
        QVERIFY(!m_form->isVisible());
        QVERIFY(!PreviewList.Append(QStringLiteral("/tmp/0.jpg")));
        QVERIFY(!DownloadQueue.Append({}));
        QDir(m_ini).removeRecursively();
    }
};

QTEST_MAIN(tst_Lifecycle)
#include "tst_lifecycle.moc"
