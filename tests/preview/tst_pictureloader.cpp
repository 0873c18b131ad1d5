// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The decode workers: results reach the owner's thread, a queued job gives way
// to a newer one of its kind, and nothing is delivered once the loader is
// gone. Files whose reads wait (HeldReads) stand in for a slow disk, so the
// tests decide when a worker may go on.

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "HeldReads.h"
#include "PictureFiles.h"
#include "preview/PictureLoader.h"
#include "preview/PixelBufferPool.h"

namespace {

const QColor Green(40, 200, 60);

// A picture file on a disk that answers only when the test lets it: a
// decoder reading it waits until Release.
class THangingFile
{
public:
    explicit THangingFile(const QString &path)
        : m_written(WriteBytes(path, JpegBytes(QSize(20, 10), Green))), m_held(path)
    {
    }
    bool valid() const { return m_written && m_held.valid(); }
    // Waits until a decoder reads the file: its job is running.
    bool WaitForReader() { return m_held.WaitForReader(); }
    void Release() { m_held.Release(); }

private:
    bool m_written;
    THeldReads m_held;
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
    void initTestCase()
    {
        qRegisterMetaType<TDecodedPicture>();
        PrepareDecoding(); // Qt's plugins are found before anything is measured
    }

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

    // Files under picture names that are no picture, or no file: the decode
    // ends at once, not shown, having read no more than a file's first bytes
    // and grown the process by none of its size.
    void notShownUnread_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("start"); // its first bytes, zeros after them
        QTest::addColumn<qint64>("size");      // -1: a FIFO with no writer
        const qint64 gib = qint64(1) << 30, mib200 = qint64(200) << 20;
        QTest::newRow("FIFO") << QStringLiteral("fifo.jpg") << QByteArray() << qint64(-1);
        QTest::newRow("1 GiB of zeros") << QStringLiteral("zeros-1g.jpg") << QByteArray() << gib;
        QTest::newRow("1 GiB, a whole JPEG first")
            << QStringLiteral("jpeg-1g.jpg") << JpegBytes(QSize(20, 10), Green) << gib;
        QTest::newRow("200 MiB of zeros") << QStringLiteral("zeros-200m.png") << QByteArray() << mib200;
        QTest::newRow("200 MiB, a PNG claiming 60000x60000")
            << QStringLiteral("claims.png") << PngClaiming(QSize(60000, 60000)) << mib200;
        QTest::newRow("200 MiB, a progressive JPEG claiming 60000x60000")
            << QStringLiteral("claims.jpg") << JpegClaiming(QSize(60000, 60000), true) << mib200;
    }

    void notShownUnread()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, start);
        QFETCH(qint64, size);
        const QString path = file(name);
        const QByteArray encoded = QFile::encodeName(path);
        if (size < 0)
            QCOMPARE(mkfifo(encoded.constData(), 0600), 0);
        else
            QVERIFY(WriteSparseFile(path, start, size));
        const auto remove = qScopeGuard([&] {
            // A decoder still waiting for the FIFO's writer gets an empty file.
            const int fd = open(encoded.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                close(fd);
            QFile::remove(path);
        });
        TPictureLoader loader;
        QSignalSpy decoded(&loader, &TPictureLoader::Decoded);
        ResetPeakMemory();
        const qint64 memory = ProcessMemory("VmRSS"), read = ProcessBytesRead();
        loader.Submit(TPictureLoader::ShowJob, {path, QSize(800, 600)});
        QVERIFY(decoded.wait(5000));
        QVERIFY(!pictureOf(decoded.at(0)).ok);
        QCOMPARE_LT(ProcessBytesRead() - read, qint64(1) << 20);
        QCOMPARE_LT(ProcessMemory("VmHWM") - memory, qint64(32) << 20);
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
