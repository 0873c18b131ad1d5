// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The decode workers: results reach the owner's thread, a queued job gives way
// to a newer one of its kind, and nothing is delivered once the loader is
// gone. Pipes stand in for files whose reading hangs, so the tests decide
// when a worker may go on.

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "PictureFiles.h"
#include "preview/PictureLoader.h"
#include "preview/PixelBufferPool.h"

namespace {

const QColor Green(40, 200, 60);

// A named pipe standing for a picture file: a decoder reading it waits until
// Release writes the picture's bytes.
class THangingFile
{
public:
    explicit THangingFile(const QString &path) : m_path(QFile::encodeName(path))
    {
        m_made = mkfifo(m_path.constData(), 0600) == 0;
    }
    ~THangingFile()
    {
        // A reader still waiting for a writer gets an empty file.
        if (m_fd < 0)
            m_fd = open(m_path.constData(), O_WRONLY | O_NONBLOCK);
        if (m_fd >= 0)
            close(m_fd);
    }
    bool valid() const { return m_made; }
    // Waits until a decoder has opened the file: its job is running.
    bool WaitForReader()
    {
        return QTest::qWaitFor(
            [this] {
                if (m_fd < 0)
                    m_fd = open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                return m_fd >= 0;
            },
            5000);
    }
    void Release()
    {
        if (m_fd < 0)
            return;
        const QByteArray bytes = JpegBytes(QSize(20, 10), Green);
        [[maybe_unused]] const ssize_t written = write(m_fd, bytes.constData(), size_t(bytes.size()));
        close(m_fd);
        m_fd = -1;
    }

private:
    QByteArray m_path;
    bool m_made = false;
    int m_fd = -1;
};

TDecodedPicture pictureOf(const QList<QVariant> &signalArguments)
{
    return signalArguments.at(1).value<TDecodedPicture>();
}

} // namespace

class tst_PictureLoader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() { qRegisterMetaType<TDecodedPicture>(); }

    void resultsReachTheOwnersThread()
    {
        const QString path = WritePicture(file(QStringLiteral("one.png")), QSize(80, 60), Green);
        TPictureLoader loader;
        QThread *owner = QThread::currentThread();
        QThread *seen = nullptr;
        connect(&loader, &TPictureLoader::Decoded, this, [&] { seen = QThread::currentThread(); });
        QSignalSpy decoded(&loader, &TPictureLoader::Decoded);
        loader.Submit(TPictureLoader::PrepareJob, {path, QSize(40, 40)});
        QVERIFY(loader.Busy({path, QSize(40, 40)}));
        QVERIFY(!loader.Busy({path, QSize()}));
        QVERIFY(decoded.wait());
        QCOMPARE(seen, owner);
        QCOMPARE(decoded.at(0).at(0).toInt(), int(TPictureLoader::PrepareJob));
        const TDecodedPicture picture = pictureOf(decoded.at(0));
        QVERIFY(picture.ok);
        QCOMPARE(picture.image.size(), QSize(40, 30));
        QVERIFY(!loader.Busy({path, QSize(40, 40)}));

        loader.SubmitRescale(TPictureLoader::RefitJob, picture, QSize(20, 20));
        QVERIFY(decoded.wait());
        QCOMPARE(decoded.at(1).at(0).toInt(), int(TPictureLoader::RefitJob));
        QCOMPARE(pictureOf(decoded.at(1)).image.size(), QSize(20, 15));
        QCOMPARE(pictureOf(decoded.at(1)).request, (TPictureRequest{path, QSize(20, 20)}));
    }

    // With both workers busy, a second job of a kind replaces the queued
    // one, and a freed worker takes the most urgent kind first.
    void queueOrder()
    {
        const QString hangA = file(QStringLiteral("hang-a.jpg")), hangB = file(QStringLiteral("hang-b.jpg"));
        THangingFile first(hangA), second(hangB);
        QVERIFY(first.valid() && second.valid());
        const QString older = WritePicture(file(QStringLiteral("older.png")), QSize(10, 10), Green);
        const QString newer = WritePicture(file(QStringLiteral("newer.png")), QSize(10, 10), Green);
        const QString show = WritePicture(file(QStringLiteral("show.png")), QSize(10, 10), Green);
        TPictureLoader loader;
        QSignalSpy decoded(&loader, &TPictureLoader::Decoded);
        auto decodedNames = [&] {
            QStringList names;
            for (const QList<QVariant> &args : decoded)
                names << QFileInfo(pictureOf(args).request.path).fileName();
            return names;
        };
        loader.Submit(TPictureLoader::ShowJob, {hangA, QSize()});
        QVERIFY(first.WaitForReader());
        loader.Submit(TPictureLoader::RefitJob, {hangB, QSize()});
        QVERIFY(second.WaitForReader());

        loader.Submit(TPictureLoader::PrepareJob, {older, QSize()});
        loader.Submit(TPictureLoader::PrepareJob, {newer, QSize()});
        loader.Submit(TPictureLoader::ShowJob, {show, QSize()});
        QVERIFY(!loader.Busy({older, QSize()}));
        QVERIFY(loader.Busy({newer, QSize()}));

        first.Release(); // one worker free: the show job, then the prepare job
        QTRY_COMPARE(decoded.count(), 3);
        QCOMPARE(decodedNames(), (QStringList{QStringLiteral("hang-a.jpg"), QStringLiteral("show.png"),
                                              QStringLiteral("newer.png")}));
        second.Release();
        QTRY_COMPARE(decoded.count(), 4);
        QCOMPARE(decodedNames().last(), QStringLiteral("hang-b.jpg"));
        QCOMPARE(decoded.at(3).at(0).toInt(), int(TPictureLoader::RefitJob));
    }

    void droppedJobsNeverRun()
    {
        const QString hangA = file(QStringLiteral("drop-a.jpg")), hangB = file(QStringLiteral("drop-b.jpg"));
        THangingFile first(hangA), second(hangB);
        QVERIFY(first.valid() && second.valid());
        const QString queued = WritePicture(file(QStringLiteral("queued.png")), QSize(10, 10), Green);
        TPictureLoader loader;
        QSignalSpy decoded(&loader, &TPictureLoader::Decoded);
        loader.Submit(TPictureLoader::ShowJob, {hangA, QSize()});
        QVERIFY(first.WaitForReader());
        loader.Submit(TPictureLoader::RefitJob, {hangB, QSize()});
        QVERIFY(second.WaitForReader());
        loader.Submit(TPictureLoader::PrepareJob, {queued, QSize()});
        loader.DropQueued(); // the running jobs go on
        QVERIFY(!loader.Busy({queued, QSize()}));
        QVERIFY(loader.Busy({hangA, QSize()}));
        first.Release();
        second.Release();
        QTRY_COMPARE(decoded.count(), 2);
        QVERIFY(!QTest::qWaitFor([&] { return decoded.count() > 2; }, 200));
    }

    // A decode still running when the loader goes delivers nothing; the
    // destructor waits for it.
    void nothingAfterTheLoaderIsGone()
    {
        THangingFile hang(file(QStringLiteral("late.jpg")));
        QVERIFY(hang.valid());
        bool delivered = false;
        QObject watcher;
        {
            TPictureLoader loader;
            connect(&loader, &TPictureLoader::Decoded, &watcher, [&] { delivered = true; });
            loader.Submit(TPictureLoader::ShowJob, {file(QStringLiteral("late.jpg")), QSize()});
            QVERIFY(hang.WaitForReader());
            hang.Release();
        }
        QCoreApplication::processEvents();
        QVERIFY(!delivered);
    }

    // The buffer of a big picture dropped serves the next; it can be freed.
    void bufferReuse()
    {
        const QString path = WritePicture(file(QStringLiteral("reuse.jpg")), QSize(1200, 1000), Green);
        TPictureLoader loader;
        QSignalSpy decoded(&loader, &TPictureLoader::Decoded);
        loader.Submit(TPictureLoader::ShowJob, {path, QSize()});
        QVERIFY(decoded.wait());
        const uchar *first = pictureOf(decoded.at(0)).image.constBits();
        decoded.clear(); // drops the image: its buffer goes back
        loader.Submit(TPictureLoader::ShowJob, {path, QSize()});
        QVERIFY(decoded.wait());
        QCOMPARE(pictureOf(decoded.at(0)).image.constBits(), first);
        QCOMPARE(loader.SpareBufferBytes(), 0);
        decoded.clear();
        QCOMPARE(loader.SpareBufferBytes(), TPixelBufferPool::CapacityFor(1200 * 1000 * 4));
        loader.FreeSpareBuffers();
        QCOMPARE(loader.SpareBufferBytes(), 0);
    }
};

QTEST_MAIN(tst_PictureLoader)
#include "tst_pictureloader.moc"
