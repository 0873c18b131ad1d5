// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The whole road of a picture, as a user meets it: the real main window and
// the real add dialog against the demo board. The thread's URL is on the
// clipboard, "Add Varnel thread.." is clicked, a folder is typed, "30 secs"
// chosen and Add pressed; then the board gains posts, one picture answers 503
// twice before its bytes, and the thread finally answers the board's 404 page.
// A second run into the same folder, in a new window against a fresh board
// with the same pictures, resumes after the newest picture on disk.
//
// The one shortcut: after the add, the thread's check interval is cut from
// 30 seconds to 1, so that the status timer's own scheduling checks the
// thread every two seconds or so. Everything else runs as the program runs:
// its timers, check workers, download worker with its back-off, and decode
// workers.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStyleFactory>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "app/Settings.h"
#include "app/mUnit.h"
#include "core/SharedState.h"
#include "download/Dispatcher.h"
#include "util/UpDown.h"
#include "preview/settingsUnit.h"
#include "tests/support/SharedListCopies.h"
#include "tests/uisupport/BoxAnswerer.h"
#include "tools/demoboard/DemoBoard.h"
#include "tools/demoboard/DemoPictures.h"
#include "util/myUtils.h"
#include "watch/ThreadListView.h"
#include "watch/addUnit.h"

namespace {

// Generous: the runs share two cores with other work, and under the thread
// sanitizer everything is several times slower.
constexpr int LongWaitMs = 90000;
constexpr int WaitMs = 30000;

// Every request the board answered, in order, as the board's log tells it:
// "HH:mm:ss GET /path status (note)". Written on the board's threads.
class TRequestLog
{
public:
    void add(const QString &line)
    {
        const QStringList words = line.split(QLatin1Char(' '));
        std::lock_guard lock(m_mutex);
        m_requests.append({words.value(2), words.value(3).toInt()});
    }
    // The statuses the board answered requests for path with, in order.
    QList<int> statuses(const QString &path) const
    {
        std::lock_guard lock(m_mutex);
        QList<int> found;
        for (const auto &[requested, status] : m_requests)
            if (requested == path)
                found.append(status);
        return found;
    }
    // The paths of every picture asked for (not thumbnails).
    QStringList picturePaths() const
    {
        std::lock_guard lock(m_mutex);
        QStringList paths;
        for (const auto &request : m_requests)
            if (request.first.startsWith(QLatin1String("/i/src/")))
                paths.append(request.first);
        return paths;
    }

private:
    mutable std::mutex m_mutex;
    QList<std::pair<QString, int>> m_requests;
};

QString pathOf(const QString &url)
{
    return QUrl(url).path();
}

QStringList knownPictures(const TThreadRow *row)
{
    return row->Data->Links().mid(2);
}

QString statusOf(const TThreadRow *row)
{
    return row->Data->Status();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry of the folder, hidden ones included.
QStringList folderEntries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

QString sizeText(const QByteArray &picture)
{
    QBuffer buffer;
    buffer.setData(picture);
    buffer.open(QIODevice::ReadOnly);
    const QSize size = QImageReader(&buffer).size();
    return QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
}

// Notes the font every cell of an item view is painted in: the window's
// custom drawing hands its font to the style, which this style sits in front of.
class TCellFontProbe final : public QProxyStyle
{
public:
    TCellFontProbe() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_ItemViewItem)
            if (const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option))
                fonts.insert({item->index.row(), item->index.column()}, item->font);
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    mutable QHash<std::pair<int, int>, QFont> fonts;
};

// Paints every visible cell of the row as the list does, scrolled into view
// or not, and returns the font of each, by column.
QMap<int, QFont> paintedCellFonts(TThreadListView *list, int row)
{
    TCellFontProbe probe;
    list->setStyle(&probe);
    QImage canvas(400, 40, QImage::Format_RGB32);
    QPainter painter(&canvas);
    for (int column = 0; column < list->columnCount(); ++column) {
        if (list->isColumnHidden(column))
            continue;
        const QModelIndex index = list->model()->index(row, column);
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.widget = list;
        option.rect = QRect(0, 0, qMax(list->columnWidth(column), 1), 20);
        list->itemDelegateForIndex(index)->paint(&painter, option, index);
    }
    painter.end();
    list->setStyle(nullptr);
    QMap<int, QFont> fonts;
    for (auto it = probe.fonts.cbegin(); it != probe.fonts.cend(); ++it)
        if (it.key().first == row)
            fonts.insert(it.key().second, it.value());
    return fonts;
}

// The add dialog's "Check thread every:" presets, from where it opens.
void choosePreset(TAddForm *form, const QString &text)
{
    const int index = form->CB_time->findText(text);
    while (form->CB_time->currentIndex() > index)
        QTest::keyClick(form->CB_time, Qt::Key_Up);
    while (form->CB_time->currentIndex() < index)
        QTest::keyClick(form->CB_time, Qt::Key_Down);
}

void typeInto(QWidget *edit, const QString &text)
{
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

} // namespace

class tst_Acceptance : public QObject
{
    Q_OBJECT

private:
    QList<TDemoPicture> m_pictures;
    QTemporaryDir m_dir;
    QString m_settingsFile;
    QString m_folder; // where both runs download to
    std::unique_ptr<TBoxAnswerer> m_boxes;
    std::unique_ptr<TmainForm> m_form;
    std::shared_ptr<TRequestLog> m_log;
    std::unique_ptr<TDemoBoard> m_board;
    // What the first run left for the second: the thread's pictures, oldest first.
    QStringList m_firstRunPictures;

    TThreadListView *list() const { return m_form->ThreadsListView; }
    QString panel(int n) const { return m_form->StatusPanels[n]->text(); }

    void startBoard(TDemoBoardOptions options)
    {
        m_log = std::make_shared<TRequestLog>();
        options.log = [log = m_log](const QString &line) { log->add(line); };
        m_board = std::make_unique<TDemoBoard>(m_pictures, std::move(options));
    }

    // A new window of the program pointed at the board for this run, with the
    // first thread's URL on the clipboard, as the run command leaves it.
    void openWindow()
    {
        CancelRequested = false;
        m_form = std::make_unique<TmainForm>(TRunOptions{m_settingsFile, m_board->imageHostBaseUrl()});
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QGuiApplication::clipboard()->setText(m_board->threadUrl(1));
    }

    // Closes the window as a user does, answering Yes, once its workers are done.
    void closeWindow()
    {
        for (int i = 0; i < list()->RowCount(); ++i)
            QTRY_COMPARE_WITH_TIMEOUT(list()->Row(i)->Data->ChecksRunning.load(), 0, WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!Dispatcher().IsWorking(), WaitMs);
        m_boxes->clear();
        m_boxes->answer(QMessageBox::Yes);
        QVERIFY(m_form->close());
        QCOMPARE(m_boxes->count(), 1);
        QCOMPARE(m_boxes->last().text, QStringLiteral("Do you really want to exit?"));
        m_boxes->clear();
        m_boxes->answer(QMessageBox::Ok);
        m_form.reset();
    }

    // Clicks "Add Varnel thread.." and lets act work the dialog, from the
    // event loop that runs while the dialog is shown.
    void runAdd(const std::function<void(TAddForm *)> &act)
    {
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *form = qobject_cast<TAddForm *>(widget);
                if (!form || !form->isVisible() || seen)
                    continue;
                seen = true;
                poll.stop();
                act(form);
                return;
            }
        });
        poll.start();
        QTest::mouseClick(m_form->Button_addthread, Qt::LeftButton);
        QVERIFY(seen);
    }

    // After the add: the interval chosen in the dialog counts down on the
    // row, then it is cut to 1 second for the rest of the run.
    void shortenInterval(TThreadRow *row)
    {
        QCOMPARE(row->Data->CheckInterval(), 30);
        const QRegularExpression countdown(QStringLiteral("^(30|29|28) secs$"));
        QTRY_VERIFY_WITH_TIMEOUT(countdown.match(row->SubItem(2)).hasMatch(), WaitMs);
        row->Data->SetCheckInterval(1);
    }

    // "Slideshow wait time" down to 1 second in the settings dialog.
    void fastSlideshow()
    {
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            TSettingsForm *settings = m_form->SettingsForm;
            if (seen || !settings->isVisible())
                return;
            seen = true;
            poll.stop();
            for (int click = 0; click < 1000 && settings->UpDown1->Position() > 1; ++click)
                QTest::mouseClick(settings->UpDown1->DownButton(), Qt::LeftButton);
            settings->close();
        });
        poll.start();
        QTest::mouseClick(m_form->Button_Settings, Qt::LeftButton);
        QVERIFY(seen);
        QCOMPARE(m_form->PreviewTimer->interval(), 1000);
    }

    void pressKey(Qt::Key key)
    {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == m_form.get() ? focus : m_form.get(), key);
    }

    // Every picture is in the folder under its name with the bytes the board
    // served, and the folder holds nothing else.
    void checkFolderHolds(const QStringList &urls)
    {
        QStringList names;
        for (const QString &url : urls) {
            const QString name = FileNameFromUrl(url);
            names.append(name);
            QVERIFY2(fileBytes(m_folder + name) == m_board->pictureBytes(url), qPrintable(name));
        }
        names.sort();
        QCOMPARE(folderEntries(m_folder), names);
    }

private slots:
    void initTestCase()
    {
        bool drawn = false;
        m_pictures = LoadDemoPictures(QStringLiteral(QUORVEX_DEMOBOARD_PICTURES),
                                      [&drawn](const QString &) { drawn = true; });
        QVERIFY(!m_pictures.isEmpty());
        QVERIFY2(!drawn, "the pictures were not drawn beforehand: run the test through ctest");
        QVERIFY(m_dir.isValid());
        m_settingsFile = m_dir.filePath(QStringLiteral("settings.ini"));
        m_folder = m_dir.filePath(QStringLiteral("pictures/landscapes")) + QLatin1Char('/');
        m_boxes = std::make_unique<TBoxAnswerer>();
    }

    void cleanup()
    {
        if (m_form) {
            CancelRequested = true;
            for (int i = 0; i < list()->RowCount(); ++i)
                QTRY_COMPARE_WITH_TIMEOUT(list()->Row(i)->Data->ChecksRunning.load(), 0, WaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(!Dispatcher().IsWorking(), WaitMs);
            m_form.reset();
        }
        m_board.reset();
    }

    void cleanupTestCase()
    {
        m_boxes.reset();
    }

    // Add, download as the thread grows, view, slideshow, 404.
    void firstRun()
    {
        TDemoBoardOptions options;
        options.postEverySeconds = 3;
        options.goneAfterSeconds = 14;
        options.busyAnswers = 2;
        options.retryAfterSeconds = 1;
        options.rateKBps = 0;
        startBoard(options);
        openWindow();
        if (QTest::currentTestFailed())
            return;
        const QString busyPath = pathOf(m_board->busyPictureUrl());

        // The user's add: the URL comes from the clipboard.
        QString offeredUrl;
        runAdd([&](TAddForm *form) {
            offeredUrl = form->edit_url->text();
            typeInto(form->cb_dir, m_folder.chopped(1));
            choosePreset(form, QStringLiteral("30 secs"));
            QTest::mouseClick(form->Button_add, Qt::LeftButton);
        });
        QCOMPARE(offeredUrl, m_board->threadUrl(1));
        QCOMPARE(m_boxes->count(), 0);
        QCOMPARE(list()->RowCount(), 1);
        TThreadRow *row = list()->Row(0);
        QCOMPARE(row->text(0), QStringLiteral("100100"));
        QCOMPARE(row->SubItem(0), QStringLiteral("landscapes"));
        for (const QFont &font : paintedCellFonts(list(), 0))
            QVERIFY(!font.strikeOut());
        shortenInterval(row);
        if (QTest::currentTestFailed())
            return;

        // The first picture, as soon as there is one: PgDn shows it, its size
        // in panel 3.
        QTRY_VERIFY_WITH_TIMEOUT(!previewList().isEmpty(), WaitMs);
        const QString firstUrl = m_board->pictureUrls(1).first();
        const QString firstPath = m_folder + FileNameFromUrl(firstUrl);
        QCOMPARE(previewList().first(), firstPath);
        pressKey(Qt::Key_PageDown);
        QTRY_COMPARE_WITH_TIMEOUT(m_form->Viewer().CurrentPath(), firstPath, WaitMs);
        QCOMPARE(m_form->Viewer().Index(), 0);
        QCOMPARE(panel(3), sizeText(m_board->pictureBytes(firstUrl)));
        QCOMPARE(panel(5), FileNameFromUrl(firstUrl));

        // The slideshow steps to the end of what has arrived, then on to a
        // picture that arrives after that.
        fastSlideshow();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_form->Button_Pause->text(), QStringLiteral("Start Slideshow"));
        QTest::mouseClick(m_form->Button_Pause, Qt::LeftButton);
        QCOMPARE(m_form->Button_Pause->text(), QStringLiteral("Pause Preview"));
        qsizetype atEnd = 0;
        const auto slideshowAtEnd = [this, &atEnd] {
            const QStringList shown = previewList();
            atEnd = shown.size();
            return atEnd > 1 && m_form->Viewer().Index() == atEnd - 1 &&
                   m_form->Viewer().CurrentPath() == shown.last();
        };
        QTRY_VERIFY_WITH_TIMEOUT(slideshowAtEnd(), WaitMs);
        QString arrivedLater;
        QTRY_VERIFY_WITH_TIMEOUT(!(arrivedLater = previewList().value(atEnd)).isEmpty(), LongWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_form->Viewer().CurrentPath(), arrivedLater, LongWaitMs);
        QVERIFY(m_form->Viewer().Index() >= atEnd);

        // The thread goes: "404", struck out in every cell.
        QTRY_COMPARE_WITH_TIMEOUT(row->SubItem(2), QStringLiteral("404"), LongWaitMs);
        QCOMPARE(statusOf(row), QStringLiteral("404"));
        const QMap<int, QFont> fonts = paintedCellFonts(list(), 0);
        QCOMPARE(fonts.keys(), (QList<int>{0, 1, 2, 3}));
        for (auto it = fonts.cbegin(); it != fonts.cend(); ++it)
            QVERIFY2(it.value().strikeOut(), qPrintable(QStringLiteral("column %1").arg(it.key())));

        // Everything it found: the first posts and the ones it gained.
        const QStringList found = knownPictures(row);
        QVERIFY2(found.size() > m_board->pictureUrls(1).size(), "the thread gained no post before it went");
        QCOMPARE(found, m_board->pictureUrls(1, int(found.size() - m_board->pictureUrls(1).size())));
        QVERIFY(found.contains(m_board->busyPictureUrl()));
        QCOMPARE(row->SubItem(1), QString::number(found.size()));

        // All downloaded, the busy one after its two 503 answers.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_folder + FileNameFromUrl(m_board->busyPictureUrl())),
                                 LongWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(panel(1), QStringLiteral("PicsToDownload: 0"), WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!Dispatcher().IsWorking(), WaitMs);
        checkFolderHolds(found);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_log->statuses(busyPath), (QList<int>{503, 503, 200}));
        for (const QString &url : found)
            if (url != m_board->busyPictureUrl())
                QCOMPARE(m_log->statuses(pathOf(url)), QList<int>{200});
        QStringList previewed = previewList();
        QStringList expected;
        for (const QString &url : found)
            expected.append(m_folder + FileNameFromUrl(url));
        previewed.sort();
        expected.sort();
        QCOMPARE(previewed, expected);

        closeWindow();
        if (!QTest::currentTestFailed())
            m_firstRunPictures = found;
    }

    // A new window and a fresh board with the same pictures: the thread
    // added into the same folder again resumes after the newest picture on
    // disk. Older pictures removed from the folder meanwhile stay away.
    void secondRunResumes()
    {
        if (m_firstRunPictures.isEmpty())
            QSKIP("needs the folder the first run filled");
        const QStringList onDisk = m_firstRunPictures;
        const QString newestName = FileNameFromUrl(onDisk.last());
        QVERIFY(QFile::remove(m_folder + FileNameFromUrl(onDisk.at(0))));
        QVERIFY(QFile::remove(m_folder + FileNameFromUrl(onDisk.at(1)))); // the busy one

        TDemoBoardOptions options;
        options.postEverySeconds = 1;
        options.goneAfterSeconds = 120;
        options.rateKBps = 0;
        startBoard(options);
        openWindow();
        if (QTest::currentTestFailed())
            return;

        // The folder is offered among the recent ones, from settings.ini.
        QStringList offered;
        QString offeredUrl;
        runAdd([&](TAddForm *form) {
            offeredUrl = form->edit_url->text();
            for (int i = 0; i < form->cb_dir->count(); ++i)
                offered.append(form->cb_dir->itemText(i));
            form->cb_dir->setFocus();
            QTest::keyClick(form->cb_dir, Qt::Key_Down);
            choosePreset(form, QStringLiteral("30 secs"));
            QTest::mouseClick(form->Button_add, Qt::LeftButton);
        });
        QCOMPARE(offeredUrl, m_board->threadUrl(1));
        QCOMPARE(offered.value(0), m_folder.chopped(1));
        QCOMPARE(m_boxes->count(), 0);
        QCOMPARE(list()->RowCount(), 1);
        TThreadRow *row = list()->Row(0);
        QCOMPARE(row->Data->Folder, m_folder.chopped(1));
        shortenInterval(row);
        if (QTest::currentTestFailed())
            return;

        // The board grows past the newest picture on disk; the two after it
        // come.
        const qsizetype resumeAt = onDisk.size();
        const int firstPosts = int(m_board->pictureUrls(1).size());
        const QStringList wanted = m_board->pictureUrls(1, int(resumeAt) + 2 - firstPosts).mid(resumeAt);
        QCOMPARE(wanted.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(previewList().size() >= 2, LongWaitMs);
        const QStringList previewed = previewList();
        QCOMPARE(previewed.mid(0, 2),
                 (QStringList{m_folder + FileNameFromUrl(wanted[0]), m_folder + FileNameFromUrl(wanted[1])}));

        // "Stop Checking!": nothing more starts while the folder is looked at.
        QTest::mouseClick(m_form->Button_stop, Qt::LeftButton);
        QCOMPARE(m_form->Button_stop->text(), QStringLiteral("Start Checking!"));
        QTRY_COMPARE_WITH_TIMEOUT(row->Data->ChecksRunning.load(), 0, WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!Dispatcher().IsWorking(), WaitMs);

        // Claimed: only what follows the newest picture on disk. Fetched: the
        // claimed ones in order, once each (the last check's may still wait
        // for "Start Checking!"); nothing before the newest on disk, the
        // removed ones included.
        const QStringList claimed = knownPictures(row);
        const int claimedPosts = int(resumeAt + claimed.size()) - firstPosts;
        QCOMPARE(FileNameFromUrl(m_board->pictureUrls(1, claimedPosts).at(resumeAt - 1)), newestName);
        QCOMPARE(claimed, m_board->pictureUrls(1, claimedPosts).mid(resumeAt));
        QTRY_COMPARE_WITH_TIMEOUT(row->SubItem(1), QString::number(claimed.size()), WaitMs);
        QStringList claimedPaths;
        for (const QString &url : claimed)
            claimedPaths.append(pathOf(url));
        const QStringList fetched = m_log->picturePaths();
        QVERIFY(fetched.size() >= 2);
        QCOMPARE(fetched, claimedPaths.mid(0, fetched.size()));
        QStringList expected;
        for (const QString &url : onDisk.mid(2) + claimed.mid(0, fetched.size()))
            expected.append(FileNameFromUrl(url));
        expected.sort();
        QCOMPARE(folderEntries(m_folder), expected);
        for (const QString &url : claimed.mid(0, fetched.size()))
            QCOMPARE(fileBytes(m_folder + FileNameFromUrl(url)), m_board->pictureBytes(url));

        closeWindow();
    }
};

QTEST_MAIN(tst_Acceptance)
#include "tst_acceptance.moc"
