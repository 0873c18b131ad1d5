// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// A download folder whose name is not UTF-8 ("Bilder/\xC4rger", a name in an
// 8-bit code page) on the whole road, through the real window and the local
// server: the add command finds or makes that very folder, the first check's
// resume rule sees the pictures in it, the pictures land in it byte for byte,
// the viewer shows them (an animated GIF too), and the picture and thread
// menus, the free-space texts and the trash reach it. Qt's own file classes
// would name another folder ("\xEF\xBF\xBDrger") for every one of these.

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "PictureFiles.h"
#include "tests/support/FolderNames.h"
#include "tests/support/SharedListCopies.h"
#include "TestServer.h"
#include "app/mUnit.h"
#include "core/RecentFolders.h"
#include "download/Dispatcher.h"
#include "preview/PictureView.h"
#include "tests/uisupport/BoxAnswerer.h"
#include "tests/uisupport/UrlCatcher.h"
#include "util/DriveSpace.h"
#include "util/FileNames.h"
#include "util/myUtils.h"
#include "watch/ThreadListView.h"
#include "watch/addUnit.h"

namespace {

const QByteArray FolderBytes = "Bilder/\xC4rger";
const QString PagePath = QStringLiteral("/res/100");

// A file's bytes, read by its own name; null when it cannot be read.
QByteArray bytesOf(const QByteArray &path)
{
    QFile file;
    if (!OpenForReading(file, DecodeFileName(path)))
        return QByteArray();
    return file.readAll();
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList linksOf(const TchanThread &record)
{
    return record.Links();
}

} // namespace

class tst_ByteFolders : public QObject
{
    Q_OBJECT

private:
    // Below the home folder, so the home trash is on the same volume.
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_top;       // the temporary folder's bytes
    QByteArray m_folder;    // its "Bilder/\xC4rger", as bytes
    QString m_folderName;   // the same as the program carries it
    QByteArray m_oldDataHome;
    std::unique_ptr<TTestServer> m_server;
    std::unique_ptr<TmainForm> m_form;
    QList<QPointer<QTimer>> m_waiters;
    QByteArray m_jpeg;
    QByteArray m_gif;
    QByteArray m_third;

    QByteArray dataHome() const { return m_top + "/data-home"; }
    // The board's image server, which settings.ini names: the test server's root.
    QString imageHost() const { return m_server->url(QStringLiteral("/")); }

    // The thread page: one post per picture, oldest first.
    void servePage(const QStringList &names)
    {
        const QByteArray base = imageHost().toUtf8();
        QByteArray page = "<html><body>\n";
        for (const QString &name : names)
            page += "<div class=\"post\"><a href=\"" + base + "src/" + name.toUtf8() + "\" target=\"_blank\">" +
                    name.toUtf8() + "</a></div>\n";
        TTestServer::TRoute route;
        route.body = page + "</body></html>\n";
        route.headers = {{"Content-Type", "text/html"}};
        m_server->setRoute(PagePath, route);
    }

    void servePicture(const QString &name, const QByteArray &body)
    {
        TTestServer::TRoute route;
        route.body = body;
        m_server->setRoute(QStringLiteral("/src/") + name, route);
    }

    // Calls act with the add dialog, from the event loop that runs while the
    // add command shows it modally.
    bool runAdd(const std::function<void(TAddForm *)> &act)
    {
        auto seen = std::make_shared<bool>(false);
        auto *poll = new QTimer(this);
        poll->setInterval(10);
        m_waiters.append(poll);
        connect(poll, &QTimer::timeout, this, [poll, act, seen] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *form = qobject_cast<TAddForm *>(widget);
                if (!form || !form->isVisible())
                    continue;
                poll->stop();
                poll->deleteLater();
                *seen = true;
                act(form);
                return;
            }
        });
        poll->start();
        QTest::mouseClick(m_form->Button_addthread, Qt::LeftButton);
        return *seen;
    }

    // Adds the thread with the folder picked from the recent folders (the
    // first of them), or with the folder's text put into the box.
    bool addThread(bool fromRecent, QString *spaceText = nullptr)
    {
        const QString url = m_server->url(PagePath);
        const QString folder = m_folderName;
        return runAdd([=](TAddForm *form) {
            form->edit_url->setText(url);
            if (fromRecent)
                QTest::keyClick(form->cb_dir, Qt::Key_Down);
            else
                form->cb_dir->setEditText(folder);
            if (spaceText)
                *spaceText = form->lbl_spav->text();
            QTest::mouseClick(form->Button_add, Qt::LeftButton);
        });
    }

    TThreadRow *lastRow() const
    {
        TThreadListView *list = m_form->ThreadsListView;
        return list->RowCount() > 0 ? list->Row(list->RowCount() - 1) : nullptr;
    }

    bool workersDone() const
    {
        TThreadListView *list = m_form->ThreadsListView;
        for (int i = 0; i < list->RowCount(); ++i)
            if (list->Row(i)->Data->ChecksRunning.load() != 0)
                return false;
        return !Dispatcher().IsWorking();
    }

    // Adds the thread and waits until its pictures are in the preview list.
    bool addAndDownload(bool fromRecent, int pictures)
    {
        if (!addThread(fromRecent))
            return false;
        return QTest::qWaitFor([&] { return previewList().size() == pictures && workersDone(); }, 20000);
    }

    QString inFolder(const char *name) const { return m_folderName + QLatin1Char('/') + QLatin1String(name); }

    // Steps with Next and waits until the step's picture is on view.
    bool nextShows(const QString &path)
    {
        m_form->Button_NextPicClick();
        return QTest::qWaitFor([&] { return m_form->Viewer().CurrentPath() == path; }, 5000);
    }

    QStringList panels() const
    {
        return {m_form->StatusPanels[3]->text(), m_form->StatusPanels[4]->text(), m_form->StatusPanels[5]->text(),
                m_form->lbl_picfolder->text()};
    }

    void removeEverything()
    {
        // QTemporaryDir removes by Qt's names, which cannot reach these.
        nftw(
            m_top.constData(),
            [](const char *path, const struct stat *, int, FTW *) {
                std::remove(path);
                return 0;
            },
            16, FTW_DEPTH | FTW_PHYS);
    }

private slots:
    void initTestCase()
    {
        m_dir = std::make_unique<QTemporaryDir>(QDir::homePath() + QStringLiteral("/bytefolders-XXXXXX"));
        QVERIFY(m_dir->isValid());
        m_top = EncodeFileName(m_dir->path());
        m_folder = m_top + '/' + FolderBytes;
        m_folderName = DecodeFileName(m_folder);
        QVERIFY(HoldsRawBytes(m_folderName));
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dataHome());

        m_jpeg = JpegBytes(QSize(120, 90), QColor(220, 40, 40));
        const QString gif = m_dir->filePath(QStringLiteral("made.gif"));
        QVERIFY(!WriteAnimatedGif(gif, QSize(60, 40), {QColor(40, 200, 60), QColor(40, 60, 220)}, 5).isEmpty());
        m_gif = bytesOf(gif);
        m_third = JpegBytes(QSize(33, 22), QColor(40, 60, 220));
        QVERIFY(!m_gif.isEmpty() && !m_jpeg.isEmpty());
    }

    void cleanupTestCase()
    {
        if (m_oldDataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_oldDataHome);
        removeEverything();
        m_dir.reset();
    }

    void init()
    {
        removeEverything();
        QVERIFY(QDir().mkpath(m_dir->path()));
        m_server = std::make_unique<TTestServer>();
        servePage({QStringLiteral("1.jpg"), QStringLiteral("2.gif")});
        servePicture(QStringLiteral("1.jpg"), m_jpeg);
        servePicture(QStringLiteral("2.gif"), m_gif);
        servePicture(QStringLiteral("3.jpg"), m_third);

        const TRunOptions run{DecodeFileName(m_top + "/settings.ini")};
        {
            const QByteArray settings = "[Board]\nImageHostBaseUrl=" + imageHost().toUtf8() + "\n";
            FILE *file = std::fopen((m_top + "/settings.ini").constData(), "wb");
            QVERIFY(file);
            QCOMPARE(std::fwrite(settings.constData(), 1, size_t(settings.size()), file), size_t(settings.size()));
            QCOMPARE(std::fclose(file), 0);
        }
        CancelRequested = false;
        m_form = std::make_unique<TmainForm>(run);
        // Only the add command starts checks.
        m_form->TimerStatus->stop();
        m_form->PreviewTimer->stop();
        // Laid out but never painted: the check, download and decode workers
        // run under ThreadSanitizer, which cannot follow Qt's painting threads.
        m_form->setAttribute(Qt::WA_DontShowOnScreen);
        m_form->setUpdatesEnabled(false);
        m_form->show();
    }

    void cleanup()
    {
        for (const QPointer<QTimer> &waiter : std::as_const(m_waiters))
            delete waiter.data();
        m_waiters.clear();
        QTRY_VERIFY_WITH_TIMEOUT(workersDone(), 20000);
        m_form.reset();
        m_server.reset();
    }

    // Only an escaped byte makes a name one Qt cannot reach; a pair whose low
    // half lies in the escapes' range is a character beyond U+FFFF.
    void rawBytesAreTold_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("raw");
        QTest::newRow("UTF-8") << QStringLiteral("/home/u/Bilder/\u00C4rger") << false;
        QTest::newRow("8-bit code page") << DecodeFileName("/home/u/Bilder/\xC4rger") << true;
        QTest::newRow("U+10080, low half DC80") << DecodeFileName("/a/\xF0\x90\x82\x80") << false;
        QTest::newRow("cut sequence at the end") << DecodeFileName("/a/\xF0\x90\x82") << true;
    }

    void rawBytesAreTold()
    {
        QFETCH(QString, name);
        QFETCH(bool, raw);
        QCOMPARE(HoldsRawBytes(name), raw);
        QCOMPARE(LocalFileUrl(name), raw ? FileUrl(name) : QUrl::fromLocalFile(name));
    }

    // The add command with the folder put into the box (it is made then) or
    // picked from the recent folders (it is there already): the pictures land
    // in that very folder, byte for byte, and no other folder is made.
    void picturesLandInTheFolder_data()
    {
        QTest::addColumn<bool>("fromRecent");
        QTest::newRow("put into the box, made by the add") << false;
        QTest::newRow("picked from the recent folders, there") << true;
    }

    void picturesLandInTheFolder()
    {
        QFETCH(bool, fromRecent);
        if (fromRecent) {
            // As settings.ini gives it back, and made before.
            RecentFolders.Set({m_folderName, QStringLiteral("/elsewhere")});
            QVERIFY(MakeFolders(m_folderName));
        }
        QVERIFY(addAndDownload(fromRecent, 2));

        QCOMPARE(NamesIn(m_top + "/Bilder"), QList<QByteArray>{"\xC4rger"});
        QCOMPARE(NamesIn(m_folder), (QList<QByteArray>{"1.jpg", "2.gif"}));
        QCOMPARE(bytesOf(m_folder + "/1.jpg"), m_jpeg);
        QCOMPARE(bytesOf(m_folder + "/2.gif"), m_gif);
        QCOMPARE(previewList(), (QStringList{inFolder("1.jpg"), inFolder("2.gif")}));
        QCOMPARE(RecentFolders.Folders().value(0), m_folderName);
        QCOMPARE(EncodeFileName(lastRow()->Data->Folder), m_folder);
    }

    // A second add into the folder: its first check resumes after the newest
    // picture already there, so only the picture posted since is fetched.
    void secondAddResumesAfterThePictures()
    {
        QVERIFY(addAndDownload(false, 2));
        servePage({QStringLiteral("1.jpg"), QStringLiteral("2.gif"), QStringLiteral("3.jpg")});
        QVERIFY(addAndDownload(true, 3));

        const QStringList links = linksOf(*lastRow()->Data);
        QCOMPARE(links.mid(2), QStringList{imageHost() + QStringLiteral("src/3.jpg")});
        QCOMPARE(m_server->requestCount(QStringLiteral("/src/1.jpg")), 1);
        QCOMPARE(m_server->requestCount(QStringLiteral("/src/2.gif")), 1);
        QCOMPARE(bytesOf(m_folder + "/3.jpg"), m_third);
        QCOMPARE(NamesIn(m_top + "/Bilder"), QList<QByteArray>{"\xC4rger"});
    }

    // The viewer decodes the pictures and names their folder; the GIF plays;
    // the menus' commands, the free-space texts and the trash reach the files.
    void viewerMenusAndTrash()
    {
        QString spaceText;
        RecentFolders.Set({m_folderName});
        QVERIFY(MakeFolders(m_folderName));
        QVERIFY(addThread(true, &spaceText));
        QTRY_VERIFY_WITH_TIMEOUT(previewList().size() == 2 && workersDone(), 20000);
        QVERIFY(spaceText.startsWith(QStringLiteral("Space available: ")));
        QVERIFY(spaceText.size() > QStringLiteral("Space available: ").size());
        QVERIFY(DriveSpace(m_folderName + QStringLiteral("/not yet"), 1) > 0);

        const QString jpeg = inFolder("1.jpg");
        const QString gif = inFolder("2.gif");
        const QString folderName = DecodeFileName("\xC4rger");
        QVERIFY(nextShows(jpeg));
        QCOMPARE(panels(), (QStringList{QStringLiteral("120x90"), folderName, QStringLiteral("1.jpg"), folderName}));
        m_form->TimerStatusTimer();
        QVERIFY(m_form->StatusPanels[6]->text().startsWith(QStringLiteral("Remaining size on disc: ")));
        QVERIFY(m_form->StatusPanels[6]->text().size() > QStringLiteral("Remaining size on disc: ").size());

        // The picture menu and the thread menu.
        m_form->picPopupMenuPopup();
        TBoxAnswerer boxes;
        m_form->showpath1->trigger();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, jpeg);
        {
            TUrlCatcher catcher;
            m_form->ShellOpen1->trigger();
            m_form->OpenFolder1->trigger();
            m_form->ThreadsListView->setCurrentItem(lastRow());
            m_form->Opendownloadfolder1->trigger();
            const QUrl folderUrl = QUrl::fromEncoded("file://" + m_folder.toPercentEncoding("/"));
            QCOMPARE(catcher.urls, (QList<QUrl>{QUrl::fromEncoded("file://" + (m_folder + "/1.jpg").toPercentEncoding("/")),
                                                folderUrl, folderUrl}));
        }
        m_form->Properties1->trigger();
        QDialog *properties = m_form->findChild<QDialog *>(QStringLiteral("FilePropertiesDialog"));
        QVERIFY(properties);
        QCOMPARE(properties->findChild<QLabel *>(QStringLiteral("sizeValue"))->text(),
                 QStringLiteral("%1 (%2 bytes)").arg(FormatSize(m_jpeg.size())).arg(m_jpeg.size()));
        QCOMPARE(properties->findChild<QLabel *>(QStringLiteral("dimensionsValue"))->text(), QStringLiteral("120 x 90"));
        QVERIFY(properties->findChild<QLabel *>(QStringLiteral("typeValue"))->text().endsWith(u"(image/jpeg)"));
        properties->close();

        // The animated GIF plays from its file.
        QVERIFY(nextShows(gif));
        QCOMPARE(m_form->StatusPanels[3]->text(), QStringLiteral("60x40"));
        auto centre = [this] {
            const QImage image = m_form->MainImage->Image();
            return image.isNull() ? QColor() : image.pixelColor(image.rect().center());
        };
        QTRY_COMPARE(centre(), QColor(51, 51, 204));
        QTRY_COMPARE(centre(), QColor(51, 204, 51));

        // To the trash: the file keeps its bytes there, and its information
        // file names the original bytes.
        boxes.clear();
        boxes.answer(QMessageBox::Yes);
        m_form->picPopupMenuPopup();
        m_form->Delete2->trigger();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(NamesIn(m_folder), QList<QByteArray>{"1.jpg"});
        QCOMPARE(bytesOf(dataHome() + "/Trash/files/2.gif"), m_gif);
        const QByteArray info = bytesOf(dataHome() + "/Trash/info/2.gif.trashinfo");
        QVERIFY2(info.startsWith("[Trash Info]\nPath=" + (m_folder + "/2.gif").toPercentEncoding("/") +
                                 "\nDeletionDate="),
                 info.constData());
        QVERIFY(info.contains("%C4rger/2.gif\n"));
        QCOMPARE(previewList(), QStringList{jpeg});
        QTRY_COMPARE(m_form->Viewer().CurrentPath(), jpeg);
    }
};

QTEST_MAIN(tst_ByteFolders)
#include "tst_bytefolders.moc"
