// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// Decoding the viewer's pictures: which files count as pictures, the fitted
// size, the formats at full and fitted size, damaged and truncated files, and
// the reuse of big pixel buffers. (A damaged JPEG makes Qt's reader warn.)

#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "HeldReads.h"
#include "PictureFiles.h"
#include "preview/ImageScale.h"
#include "preview/JpegDecoder.h"
#include "preview/JpegLayout.h"
#include "preview/PictureDecoder.h"
#include "preview/PixelBufferPool.h"

namespace {

const QColor Green(40, 200, 60);

bool near(const QColor &a, const QColor &b, int tolerance = 12)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class tst_PictureDecoder : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void registered_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("registered");
        for (const char *name : {"a.bmp", "a.ico", "a.jpg", "a.jpeg", "a.gif", "a.png", "a.webp", "A.JPG",
                                 "b.Png", "/x.y/a.GiF", "a.tar.jpeg"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        for (const char *name :
             {"a.emf", "a.wmf", "a.tif", "a.tiff", "a.svg", "a", "jpg", "a.jpg.part", "a.jpg~"})
            QTest::newRow(name) << QString::fromLatin1(name) << false;
    }
    void registered()
    {
        QFETCH(QString, path);
        QFETCH(bool, registered);
        QCOMPARE(IsRegisteredPictureFile(path), registered);
    }

    void fitSize_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("fitted");
        QTest::newRow("fits") << QSize(100, 50) << QSize(379, 401) << QSize(100, 50);
        QTest::newRow("equal") << QSize(379, 401) << QSize(379, 401) << QSize(379, 401);
        QTest::newRow("one pixel wider") << QSize(380, 100) << QSize(379, 401) << QSize(379, 99);
        QTest::newRow("width limits") << QSize(6000, 4000) << QSize(800, 600) << QSize(800, 533);
        QTest::newRow("height limits") << QSize(4000, 6000) << QSize(800, 600) << QSize(400, 600);
        QTest::newRow("sliver") << QSize(10000, 3) << QSize(100, 100) << QSize(100, 1);
        QTest::newRow("empty box") << QSize(10, 10) << QSize(0, 0) << QSize(1, 1);
        QTest::newRow("no picture") << QSize(0, 0) << QSize(100, 100) << QSize(0, 0);
    }
    void fitSize()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, box);
        QFETCH(QSize, fitted);
        QCOMPARE(FitSize(picture, box), fitted);
    }

    // Every format at full size and fitted into a box; the image is drawn
    // without conversion (RGB32, or premultiplied where there is alpha).
    void formats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("imageSize");
        const QSize full;
        for (const char *name : {"p.jpg", "p.png", "p.bmp", "p.webp", "p.ico", "p.gif"}) {
            QTest::addRow("%s full", name) << QString::fromLatin1(name) << full << QSize(200, 100);
            QTest::addRow("%s fitted", name) << QString::fromLatin1(name) << QSize(50, 50) << QSize(50, 25);
            QTest::addRow("%s in a big box", name)
                << QString::fromLatin1(name) << QSize(500, 500) << QSize(200, 100);
        }
    }
    void formats()
    {
        QFETCH(QString, name);
        QFETCH(QSize, box);
        QFETCH(QSize, imageSize);
        const QString path = file(name);
        if (name.endsWith(QLatin1String(".gif")))
            QVERIFY(!WriteAnimatedGif(path, QSize(200, 100), {Green}, 10).isEmpty());
        else
            QVERIFY(!WritePicture(path, QSize(200, 100), Green).isEmpty());
        const TDecodedPicture picture = DecodePicture({path, box});
        QVERIFY(picture.ok);
        QCOMPARE(picture.request.path, path);
        QCOMPARE(picture.request.box, box);
        QCOMPARE(picture.pictureSize, QSize(200, 100));
        QCOMPARE(picture.image.size(), imageSize);
        // Icons come with an alpha channel.
        QCOMPARE(picture.image.format(), name.endsWith(QLatin1String(".ico"))
                                             ? QImage::Format_ARGB32_Premultiplied
                                             : QImage::Format_RGB32);
        QVERIFY(!picture.animated());
        QCOMPARE(picture.stamp.size, QFileInfo(path).size());
        QCOMPARE(picture.stamp.modifiedNs / 1000000, QFileInfo(path).lastModified().toMSecsSinceEpoch());
        const QColor centre = picture.image.pixelColor(picture.image.rect().center());
        QVERIFY2(near(centre, Green, 16), qPrintable(centre.name()));
    }

    // Files whose first bytes do not tell the plan enough, or that are read
    // in many pieces, show as any other.
    void beyondTheFirstBytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        // Two APP1 segments of 60000 bytes (EXIF, say) before the frame header.
        QByteArray metadata = JpegBytes(QSize(300, 200), Green);
        for (int i = 0; i < 2; ++i)
            metadata.insert(2, QByteArray("\xFF\xE1\xEA\x62", 4) + QByteArray(60000, 'x'));
        QTest::newRow("JPEG, metadata before its frame")
            << QStringLiteral("metadata.jpg") << metadata << QSize(300, 200);
        // An icon whose picture starts 100 KB into the file.
        const QByteArray png = FlatPng(QSize(40, 30), Green);
        QByteArray icon = IcoHolding(png, QSize(40, 30));
        const qint64 start = 100 * 1000;
        icon.replace(6 + 12, 4, QByteArray("\xA0\x86\x01\x00", 4)); // 100000, little-endian
        icon = icon.left(6 + 16) + QByteArray(start - 6 - 16, '\0') + png;
        QTest::newRow("ICO, its picture far in") << QStringLiteral("far.ico") << icon << QSize(40, 30);
        // Many pieces: a BMP of 9 MB.
        QFile bmp(WritePicture(file(QStringLiteral("pieces-source.bmp")), QSize(1500, 1500), Green));
        QVERIFY(bmp.open(QIODevice::ReadOnly));
        QTest::newRow("BMP of 9 MB") << QStringLiteral("pieces.bmp") << bmp.readAll() << QSize(1500, 1500);
    }
    void beyondTheFirstBytes()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QCOMPARE_GT(bytes.size(), PictureHeadBytes);
        const QString path = file(name);
        QVERIFY(WriteBytes(path, bytes));
        const TDecodedPicture picture = DecodePicture({path, QSize()});
        QVERIFY(picture.ok);
        QCOMPARE(picture.pictureSize, size);
        const QColor centre = picture.image.pixelColor(picture.image.rect().center());
        QVERIFY2(near(centre, Green, 16), qPrintable(centre.name()));
    }

    // Area averaging: each new pixel is the mean of what it covers.
    void scaledByArea()
    {
        QImage stripes(4, 2, QImage::Format_RGB32);
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 2; ++y)
                stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        const QImage half = ScaledByArea(stripes, QSize(2, 1));
        QCOMPARE(half.size(), QSize(2, 1));
        QCOMPARE(half.pixelColor(0, 0), QColor(128, 128, 128));
        QCOMPARE(half.pixelColor(1, 0), QColor(128, 128, 128));
        // Three to two: the middle source pixel is shared half and half.
        QImage three(3, 1, QImage::Format_RGB32);
        three.setPixel(0, 0, qRgb(90, 0, 0));
        three.setPixel(1, 0, qRgb(30, 0, 0));
        three.setPixel(2, 0, qRgb(0, 0, 60));
        const QImage two = ScaledByArea(three, QSize(2, 1));
        QCOMPARE(two.pixelColor(0, 0), QColor(70, 0, 0));  // (2 * 90 + 30) / 3
        QCOMPARE(two.pixelColor(1, 0), QColor(10, 0, 40)); // (30 + 2 * 0) / 3, (0 + 2 * 60) / 3
        // Alpha stays premultiplied; other formats come out as 4-byte pixels.
        QImage clear(8, 8, QImage::Format_ARGB32);
        clear.fill(QColor(255, 0, 0, 0));
        QCOMPARE(ScaledByArea(clear, QSize(2, 2)).format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(ScaledByArea(clear, QSize(2, 2)).pixelColor(1, 1).alpha(), 0);
        QImage grey(6, 6, QImage::Format_Grayscale8);
        grey.fill(QColor(100, 100, 100));
        QCOMPARE(ScaledByArea(grey, QSize(3, 3)).pixelColor(2, 2), QColor(100, 100, 100));
        QVERIFY(ScaledByArea(stripes, QSize(0, 1)).isNull());
    }

    // A big JPEG fitted: scaled inside the decoder, then to the exact size.
    void bigJpegFitted()
    {
        const QString path = WritePicture(file(QStringLiteral("big.jpg")), QSize(3000, 2000), Green);
        QVERIFY(!path.isEmpty());
        const TDecodedPicture picture = DecodePicture({path, QSize(379, 401)});
        QVERIFY(picture.ok);
        QCOMPARE(picture.pictureSize, QSize(3000, 2000));
        QCOMPARE(picture.image.size(), QSize(379, 252));
        QVERIFY(near(picture.image.pixelColor(190, 126), Green));
        // The one-pixel frame survives as a darker edge.
        QVERIFY(picture.image.pixelColor(190, 0).green() < Green.green());
    }

    void alphaKept()
    {
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        const QString path = file(QStringLiteral("alpha.png"));
        QVERIFY(image.save(path));
        const TDecodedPicture picture = DecodePicture({path, QSize()});
        QVERIFY(picture.ok);
        QCOMPARE(picture.image.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(picture.image.pixelColor(5, 5).alpha(), 0);
    }

    // A decode abandoned (the program closing) fails instead of finishing;
    // one not abandoned is untouched by the flag.
    void abandonedDecodeFails()
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Green);
        const QString path = file(QStringLiteral("abandoned.png"));
        QVERIFY(image.save(path));
        std::atomic<bool> abandoned{false};
        QVERIFY(DecodePicture({path, QSize()}, nullptr, &abandoned).ok);
        abandoned = true;
        const TDecodedPicture picture = DecodePicture({path, QSize()}, nullptr, &abandoned);
        QVERIFY(!picture.ok);
        QVERIFY(picture.image.isNull());
    }

    // A big file abandoned while it is read: the read stops with the piece
    // under way, in its first bytes or in its body.
    void abandonedReadStops_data()
    {
        QTest::addColumn<qint64>("heldFrom"); // where the reading waits for the abandon
        QTest::newRow("first bytes") << qint64(0);
        QTest::newRow("body") << (qint64(8) << 20);
    }
    void abandonedReadStops()
    {
        QFETCH(qint64, heldFrom);
        // A PNG whose header passes the plan, zeros after it up to 200 MiB.
        const QString path = file(QStringLiteral("abandoned-read.png"));
        QVERIFY(WriteSparseFile(path, FlatPng(QSize(100, 100), Green), qint64(200) << 20));
        THeldReads held(path, heldFrom);
        QVERIFY(held.valid());
        std::atomic<bool> abandoned{false};
        TDecodedPicture picture;
        const qint64 read = ProcessBytesRead();
        std::thread decoder([&] { picture = DecodePicture({path, QSize(800, 600)}, nullptr, &abandoned); });
        const bool reached = held.WaitForReader();
        abandoned = true;
        held.Release();
        decoder.join();
        QVERIFY(reached);
        QVERIFY(!picture.ok);
        QCOMPARE_LT(ProcessBytesRead() - read, heldFrom + (qint64(2) << 20));
        QFile::remove(path);
    }

    void animation()
    {
        const QString two =
            WriteAnimatedGif(file(QStringLiteral("two.gif")), QSize(30, 20), {Green, Qt::blue}, 5);
        const QString one = WriteAnimatedGif(file(QStringLiteral("one.gif")), QSize(30, 20), {Green}, 5);
        QVERIFY(DecodePicture({two, QSize()}).animated());
        QVERIFY(!DecodePicture({one, QSize()}).animated());
    }

    // What cannot be shown comes back not ok, with no image, and says why.
    void failures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // empty: see the test
        QTest::addColumn<TNotShown>("why");
        QTest::newRow("damaged jpeg") << QStringLiteral("damaged.jpg") << QByteArray() << TNotShown::Damaged;
        QTest::newRow("missing") << QStringLiteral("missing.png") << QByteArray() << TNotShown::Gone;
        QTest::newRow("in a missing folder")
            << QStringLiteral("missing/a.png") << QByteArray() << TNotShown::Gone;
        QTest::newRow("empty") << QStringLiteral("empty.png") << QByteArray("") << TNotShown::NotPicture;
        QTest::newRow("text as png") << QStringLiteral("text.png") << QByteArray("not a picture at all")
                                     << TNotShown::NotPicture;
        QTest::newRow("emf") << QStringLiteral("a.emf") << QByteArray(88, '\x01') << TNotShown::NotPicture;
        QTest::newRow("jpeg named tiff")
            << QStringLiteral("a.tiff") << JpegBytes(QSize(8, 8), Green) << TNotShown::NotPicture;
        QTest::newRow("folder") << QStringLiteral("folder.png") << QByteArray() << TNotShown::NotPicture;
        QTest::newRow("png header cut short")
            << QStringLiteral("short.png") << PngClaiming(QSize(20, 20)).left(20) << TNotShown::Damaged;
        QTest::newRow("png over the budget")
            << QStringLiteral("huge.png") << PngClaiming(QSize(40000, 40000)) << TNotShown::TooLarge;
        QTest::newRow("jpeg over the budget at every scale")
            << QStringLiteral("huge.jpg") << JpegClaiming(QSize(65000, 65000), false) << TNotShown::TooLarge;
        QTest::newRow("file over the size")
            << QStringLiteral("sparse.png") << QByteArray() << TNotShown::TooLarge;
    }
    void failures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(TNotShown, why);
        const QString path = file(name);
        if (name == QLatin1String("damaged.jpg"))
            QVERIFY(!WriteDamagedJpeg(path).isEmpty());
        else if (name == QLatin1String("folder.png"))
            QVERIFY(QDir().mkpath(path));
        else if (name == QLatin1String("sparse.png"))
            QVERIFY(WriteSparseFile(path, FlatPng(QSize(8, 8), Green), MaxPictureFileBytes + 1));
        else if (!bytes.isNull())
            QVERIFY(WriteBytes(path, bytes));
        for (const QSize box : {QSize(), QSize(100, 100)}) {
            const TDecodedPicture picture = DecodePicture({path, box});
            QVERIFY(!picture.ok);
            QVERIFY(picture.image.isNull());
            QCOMPARE(picture.NotShown, why);
        }
    }

    // A JPEG that libjpeg warns about is not shown: cut short (an
    // interrupted copy) or with corrupt data, it would show grey or garbage.
    void damagedJpegsNotShown_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray whole = JpegBytes(QSize(300, 200), Green);
        QTest::newRow("cut short") << whole.left(whole.size() / 2);
        QTest::newRow("no end marker") << whole.chopped(2);
        QByteArray corrupt = whole;
        for (qsizetype i = corrupt.size() / 2; i < corrupt.size() / 2 + 40; ++i)
            corrupt[i] = char(uchar(corrupt[i]) ^ 0x5A);
        QTest::newRow("corrupt data") << corrupt;
    }
    void damagedJpegsNotShown()
    {
        QFETCH(QByteArray, bytes);
        const QString path = file(QStringLiteral("damaged.jpg"));
        QVERIFY(WriteBytes(path, bytes));
        for (const QSize box : {QSize(), QSize(100, 100)}) {
            const TDecodedPicture picture = DecodePicture({path, box});
            QVERIFY(!picture.ok);
            QVERIFY(picture.image.isNull());
            QCOMPARE(picture.NotShown, TNotShown::Damaged);
        }
    }

    // The reader is told by the content, whatever the name, but only among
    // the formats the viewer shows; any other installed plugin is never
    // reached from a file.
    void formatsByContent_data()
    {
        QTest::addColumn<QByteArray>("format"); // as Qt's writers name it; "gif": ours
        QTest::addColumn<bool>("shows");
        for (const char *format : {"jpeg", "png", "gif", "webp", "bmp", "ico"})
            QTest::newRow(format) << QByteArray(format) << true;
        for (const char *format : {"tiff", "wbmp", "icns", "ppm", "xpm", "xbm"})
            QTest::newRow(format) << QByteArray(format) << false;
    }
    void formatsByContent()
    {
        QFETCH(QByteArray, format);
        QFETCH(bool, shows);
        const QString path = file(QStringLiteral("content.png"));
        if (format == "gif")
            QVERIFY(!WriteAnimatedGif(path, QSize(32, 24), {Green}, 10).isEmpty());
        else
            QVERIFY(FramedImage(QSize(32, 24), Green).save(path, format.constData()));
        const TDecodedPicture picture = DecodePicture({path, QSize()});
        QCOMPARE(picture.ok, shows);
        QFile bytes(path);
        QVERIFY(bytes.open(QIODevice::ReadOnly));
        QCOMPARE(SniffPictureFormat(bytes.readAll()) != TPictureFormat::None, shows);
        if (shows)
            QCOMPARE(picture.pictureSize, QSize(32, 24));
    }

    // What a file claims is weighed before anything is allocated: the
    // decoded image, the fitted copy and, for a JPEG with more than one scan
    // or a first scan of fewer components than its frame, libjpeg's
    // coefficients for the whole picture. A JPEG over the budget
    // is decoded smaller where that fits; the scans' work is bounded too.
    void plans_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QSize>("decodedSize");
        QTest::addColumn<qint64>("atLeast"); // bytes the plan counts at least
        QTest::addColumn<bool>("shows");     // a file with data behind its claim
        const QSize full, fit(800, 600);
        const QSize none;
        for (const QSize box : {fit, full}) {
            const char *mode = box.isValid() ? "fitted" : "actual size";
            // 2 bytes a coefficient, three components (4:2:0: half as many
            // again as the luma's): 10.8 GB, 1.2 GB.
            QTest::addRow("progressive claiming 60000x60000, %s", mode)
                << JpegClaiming(QSize(60000, 60000), true) << box << false << none << qint64(10'800'000'000)
                << false;
            QTest::addRow("progressive claiming 20000x20000, %s", mode)
                << JpegClaiming(QSize(20000, 20000), true) << box << false << none << qint64(1'200'000'000)
                << false;
            // Its one scan passes over 84 million blocks.
            QTest::addRow("baseline claiming 60000x60000, %s", mode)
                << JpegClaiming(QSize(60000, 60000), false) << box << false << none << qint64(0) << false;
            // 250,000 blocks passed over 150 times.
            QTest::addRow("150 scans of 4000x4000, %s", mode) << GreyJpeg(QSize(4000, 4000), true, 150) << box
                                                              << false << none << qint64(32'000'000) << false;
            // Valid, yet its coefficients alone take 288 MB.
            QTest::addRow("progressive 12000x12000, %s", mode)
                << GreyJpeg(QSize(12000, 12000), true, 2) << box << false << none << qint64(288'000'000)
                << false;
            // Valid, but its one scan names one of its three components:
            // libjpeg keeps all three's coefficients at full size, whatever
            // the scale (1.5 GB, 384 MB).
            QTest::addRow("one of three components scanned, 16000x16000, %s", mode)
                << FlatJpeg(QSize(16000, 16000), 3, 1) << box << false << none << qint64(1'536'000'000)
                << false;
            QTest::addRow("one of three components scanned, 8000x8000, %s", mode)
                << FlatJpeg(QSize(8000, 8000), 3, 1) << box << false << none << qint64(384'000'000) << false;
            // 4 bytes a pixel read, 4 more for the copy.
            QTest::addRow("PNG claiming 60000x60000, %s", mode)
                << PngClaiming(QSize(60000, 60000)) << box << false << none << qint64(28'800'000'000)
                << false;
            QTest::addRow("PNG claiming 6000x6000, %s", mode)
                << PngClaiming(QSize(6000, 6000)) << box << false << none << qint64(288'000'000) << false;
            // The canvas counts, not the one-pixel frames.
            QTest::addRow("GIF with a 6000x6000 canvas, %s", mode)
                << GifWithCanvas(QSize(6000, 6000), 3, 2) << box << false << none << qint64(288'000'000)
                << false;
            // An icon's PNG counts at its own size, not at its entry's
            // 256x256: read with alpha, 4 bytes a pixel, then converted.
            QTest::addRow("ICO holding a 7500x7500 PNG, %s", mode)
                << IcoHolding(FlatPng(QSize(7500, 7500), Green), QSize(0, 0)) << box << false << none
                << qint64(450'000'000) << false;
        }
        QTest::newRow("baseline claiming 16000x16000, fitted")
            << JpegClaiming(QSize(16000, 16000), false) << fit << true << QSize(2000, 2000)
            << qint64(16'000'000) << false;
        // 1 GB at full size: half of it each way.
        QTest::newRow("baseline claiming 16000x16000, actual size")
            << JpegClaiming(QSize(16000, 16000), false) << full << true << QSize(8000, 8000)
            << qint64(256'000'000) << false;
        QTest::newRow("60 scans of 4000x4000, actual size")
            << GreyJpeg(QSize(4000, 4000), true, 60) << full << true << QSize(4000, 4000)
            << qint64(96'000'000) << true;
        QTest::newRow("one of three components scanned, 2000x2000, fitted")
            << FlatJpeg(QSize(2000, 2000), 3, 1) << fit << true << QSize(750, 750) << qint64(24'000'000)
            << true;
        QTest::newRow("PNG claiming 4000x4000, fitted") << PngClaiming(QSize(4000, 4000)) << fit << true
                                                        << QSize(4000, 4000) << qint64(128'000'000) << false;
        QTest::newRow("ICO holding a 2000x1500 PNG under a 16x16 entry, fitted")
            << IcoHolding(FlatPng(QSize(2000, 1500), Green), QSize(16, 16)) << fit << true
            << QSize(2000, 1500) << qint64(24'000'000) << true;
        QTest::newRow("GIF with a 5000x5000 canvas, fitted")
            << GifWithCanvas(QSize(5000, 5000), 3, 2) << fit << true << QSize(5000, 5000)
            << qint64(200'000'000) << true;
    }
    void plans()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, box);
        QFETCH(bool, ok);
        QFETCH(QSize, decodedSize);
        QFETCH(qint64, atLeast);
        QFETCH(bool, shows);
        QVERIFY(!bytes.isEmpty());
        const TDecodePlan plan = PlanDecode(bytes, {QStringLiteral("x"), box});
        QCOMPARE(plan.ok, ok);
        QVERIFY2(plan.bytes >= atLeast, qPrintable(QString::number(plan.bytes)));
        if (ok) {
            QCOMPARE(plan.decodedSize, decodedSize);
            QVERIFY(plan.bytes <= DecodeBudgetBytes);
        }
        // Over the budget, or with nothing behind its claim: never shown,
        // never garbage.
        const char *extension = plan.format == TPictureFormat::Png   ? "png"
                                : plan.format == TPictureFormat::Gif ? "gif"
                                : plan.format == TPictureFormat::Ico ? "ico"
                                                                     : "jpg";
        const QString path = file(QStringLiteral("crafted.") + QLatin1String(extension));
        QVERIFY(WriteBytes(path, bytes));
        const TDecodedPicture picture = DecodePicture({path, box});
        QCOMPARE(picture.ok, shows);
        QCOMPARE(picture.image.isNull(), !shows);
        QCOMPARE(picture.NotShown == TNotShown::None, shows);
    }

    // Real pictures still show: 100 megapixels fitted (the decoder scales by
    // 1/8 as it decodes) and, over the budget at full size, in actual size at
    // the largest size within it; a progressive one within the budget; one
    // whose scan leaves out two of its components; CMYK, scaled as any JPEG
    // (Photoshop's inverted CMYK of 128 each is a grey of 64).
    void bigValidJpegsShow_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<QSize>("imageSize");
        QTest::addColumn<QColor>("colour");
        const QColor grey(128, 128, 128);
        const QByteArray hundred = GreyJpeg(QSize(10000, 10000));
        QTest::newRow("100 MP fitted")
            << hundred << QSize(800, 600) << QSize(10000, 10000) << QSize(600, 600) << grey;
        QTest::newRow("100 MP actual size")
            << hundred << QSize() << QSize(10000, 10000) << QSize(7500, 7500) << grey;
        const QByteArray progressive = GreyJpeg(QSize(4000, 3000), true, 10);
        QTest::newRow("progressive fitted")
            << progressive << QSize(800, 600) << QSize(4000, 3000) << QSize(800, 600) << grey;
        QTest::newRow("progressive actual size")
            << progressive << QSize() << QSize(4000, 3000) << QSize(4000, 3000) << grey;
        QTest::newRow("one of three components scanned, fitted")
            << FlatJpeg(QSize(3000, 2000), 3, 1) << QSize(800, 600) << QSize(3000, 2000) << QSize(800, 533)
            << grey;
        const QByteArray cmyk = FlatJpeg(QSize(3000, 2000), 4, 4);
        QTest::newRow("CMYK fitted") << cmyk << QSize(800, 600) << QSize(3000, 2000) << QSize(800, 533)
                                     << QColor(64, 64, 64);
        QTest::newRow("CMYK actual size")
            << cmyk << QSize() << QSize(3000, 2000) << QSize(3000, 2000) << QColor(64, 64, 64);
    }
    void bigValidJpegsShow()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, box);
        QFETCH(QSize, pictureSize);
        QFETCH(QSize, imageSize);
        QFETCH(QColor, colour);
        const QString path = file(QStringLiteral("big.jpg"));
        QVERIFY(WriteBytes(path, bytes));
        const TDecodedPicture picture = DecodePicture({path, box});
        QVERIFY(picture.ok);
        QCOMPARE(picture.pictureSize, pictureSize);
        QCOMPARE(picture.image.size(), imageSize);
        QCOMPARE(picture.image.format(), QImage::Format_RGB32);
        QCOMPARE(picture.image.pixelColor(imageSize.width() / 2, imageSize.height() / 2), colour);
    }

    // Whatever the plan saw, libjpeg's whole-picture coefficients never take
    // more than its memory limit: past it, the decode fails as they are
    // allocated. Decoded here without the plan, at the limit the decoder
    // gives libjpeg beside a 1/8-scale image.
    void jpegMemoryLimit_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("eighths");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("ok");
        const QSize huge(16000, 16000);
        const qint64 beside = DecodeBudgetBytes - qint64(2000) * 2000 * 4;
        // 1.5 GB of coefficients; a scan of all three keeps none.
        QTest::newRow("one of three scanned, 16000x16000") << FlatJpeg(huge, 3, 1) << 1 << beside << false;
        QTest::newRow("progressive 16000x16000") << GreyJpeg(huge, true, 2) << 1 << beside << false;
        QTest::newRow("three of three scanned, 16000x16000") << FlatJpeg(huge, 3, 3) << 1 << beside << true;
        // 24 MB of coefficients.
        const QByteArray small = FlatJpeg(QSize(2000, 2000), 3, 1);
        QTest::newRow("one of three scanned, 2000x2000, 32 MB") << small << 8 << qint64(32'000'000) << true;
        QTest::newRow("one of three scanned, 2000x2000, 16 MB") << small << 8 << qint64(16'000'000) << false;
    }
    void jpegMemoryLimit()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, eighths);
        QFETCH(qint64, limit);
        QFETCH(bool, ok);
        TJpegLayout layout;
        QVERIFY(ReadJpegLayout(bytes, layout));
        QImage image(JpegScaledSize(layout.size, eighths), QImage::Format_RGB32);
        QString error;
        QCOMPARE(DecodeJpeg(bytes, limit, image, &error), ok);
        if (ok)
            QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2), QColor(128, 128, 128));
        else
            QCOMPARE(error, QStringLiteral("Backing store not supported"));
    }

    // An abandoned decode stops inside libjpeg, before a single row, however
    // much of the picture is left.
    void jpegAbandoned()
    {
        const QByteArray bytes = FlatJpeg(QSize(2000, 2000), 3, 3);
        QImage image(2000, 2000, QImage::Format_RGB32);
        const std::atomic<bool> abandoned{true};
        QString error;
        QVERIFY(!DecodeJpeg(bytes, DecodeBudgetBytes, image, &error, &abandoned));
        QCOMPARE(error, QStringLiteral("the decode was abandoned"));
    }

    // An animation's frames one after the other, looping as the file says;
    // a frame of 10 ms or less shows for 100 ms.
    void animationFrames_data()
    {
        QTest::addColumn<bool>("loops");
        QTest::addColumn<int>("delayCs");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("looping") << true << 5 << 50;
        QTest::newRow("played once") << false << 5 << 50;
        QTest::newRow("no delay") << true << 0 << 100;
        QTest::newRow("10 ms") << true << 1 << 100;
    }
    void animationFrames()
    {
        QFETCH(bool, loops);
        QFETCH(int, delayCs);
        QFETCH(int, delayMs);
        const QString path =
            WriteAnimatedGif(file(QStringLiteral("frames.gif")), QSize(300, 200), {Green, Qt::blue}, delayCs);
        if (!loops) { // without the looping extension it plays once
            QFile gif(path);
            QVERIFY(gif.open(QIODevice::ReadOnly));
            QByteArray bytes = gif.readAll();
            gif.close();
            QVERIFY(bytes.contains("NETSCAPE2.0"));
            bytes.remove(bytes.indexOf("\x21\xFF\x0BNETSCAPE2.0"), 19);
            QVERIFY(WriteBytes(path, bytes));
        }
        const QSize box(60, 60);
        const TDecodedPicture first = DecodePicture({path, box});
        QVERIFY(first.ok);
        QVERIFY(first.animated());
        QCOMPARE(first.pictureSize, QSize(300, 200));
        QCOMPARE(first.image.size(), QSize(60, 40));
        QCOMPARE(first.delayMs, delayMs);
        const QColor blue(0, 0, 255), green(51, 204, 51); // in the file's palette
        QCOMPARE(first.image.pixelColor(30, 20), green);
        // The frames follow the box they are asked for.
        const TDecodedPicture second = DecodeNextFrame(first, QSize());
        QVERIFY(second.ok);
        QCOMPARE(second.image.size(), QSize(300, 200));
        QCOMPARE(second.image.pixelColor(150, 100), blue);
        QCOMPARE(second.delayMs, delayMs);
        QCOMPARE(second.frames, first.frames);
        const TDecodedPicture third = DecodeNextFrame(second, box);
        QCOMPARE(third.ok, loops);
        if (loops)
            QCOMPARE(third.image.pixelColor(30, 20), green);
        else
            QVERIFY(third.image.isNull());
        // A still picture has no next frame.
        const QString still = WritePicture(file(QStringLiteral("still.png")), QSize(30, 20), Green);
        QVERIFY(!DecodeNextFrame(DecodePicture({still, box}), box).ok);
    }

    // Only shrinks, from memory: a box asking for more keeps the image.
    void rescale()
    {
        const QString path = WritePicture(file(QStringLiteral("rescale.png")), QSize(400, 200), Green);
        const TDecodedPicture full = DecodePicture({path, QSize()});
        const TDecodedPicture smaller = RescalePicture(full, QSize(100, 100));
        QCOMPARE(smaller.image.size(), QSize(100, 50));
        QCOMPARE(smaller.request.box, QSize(100, 100));
        QCOMPARE(smaller.pictureSize, QSize(400, 200));
        const TDecodedPicture bigger = RescalePicture(smaller, QSize(300, 300));
        QCOMPARE(bigger.image.size(), QSize(100, 50));
        QVERIFY(bigger.ok);
    }

    // A big full-size JPEG is decoded into the buffer of the one dropped
    // before; other big images are copied into the pool's memory.
    void buffersReused()
    {
        const QString path = WritePicture(file(QStringLiteral("pool.jpg")), QSize(1200, 1000), Green);
        const qsizetype bytes = TPixelBufferPool::CapacityFor(1200 * 1000 * 4);
        const auto pool = TPixelBufferPool::Create();
        pool->SetSpares(2);
        const uchar *first = nullptr;
        {
            const TDecodedPicture picture = DecodePicture({path, QSize()}, pool.get());
            QVERIFY(picture.ok);
            first = picture.image.constBits();
            QCOMPARE(pool->SpareBytes(), 0);
        }
        QCOMPARE(pool->SpareBytes(), bytes);
        const TDecodedPicture again = DecodePicture({path, QSize()}, pool.get());
        QCOMPARE(again.image.constBits(), first);
        QCOMPARE(pool->SpareBytes(), 0);

        const QString png = WritePicture(file(QStringLiteral("pool.png")), QSize(1200, 1000), Green);
        {
            const TDecodedPicture picture = DecodePicture({png, QSize()}, pool.get());
            QVERIFY(picture.ok);
            QCOMPARE(picture.image.pixelColor(600, 500), Green);
        }
        QCOMPARE(pool->SpareBytes(), bytes);
        // Small images stay out of it.
        const TDecodedPicture fitted = DecodePicture({path, QSize(64, 64)}, pool.get());
        QCOMPARE(fitted.image.size(), QSize(64, 53));
        QCOMPARE(pool->Adopt(fitted.image).constBits(), fitted.image.constBits());
        QCOMPARE(pool->SpareBytes(), bytes);
        pool->FreeSpares();
        QCOMPARE(pool->SpareBytes(), 0);
    }

    // The spares kept are the biggest; fewer spares free the rest.
    void spares()
    {
        const auto pool = TPixelBufferPool::Create();
        pool->SetSpares(2);
        const QSize big(1100, 1000), bigger(2000, 1000), small(1000, 1100);
        QImage a = pool->Take(big, QImage::Format_RGB32), b = pool->Take(bigger, QImage::Format_RGB32),
               c = pool->Take(small, QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(c.format(), QImage::Format_ARGB32_Premultiplied);
        a = b = c = QImage();
        const qsizetype bigBytes = TPixelBufferPool::CapacityFor(1100 * 1000 * 4);
        const qsizetype biggerBytes = TPixelBufferPool::CapacityFor(2000 * 1000 * 4);
        QCOMPARE(pool->SpareBytes(), bigBytes + biggerBytes);
        // A smaller picture fits into a bigger spare: the smallest that is big enough.
        const QImage reused = pool->Take(QSize(1000, 1000), QImage::Format_RGB32);
        QCOMPARE(pool->SpareBytes(), biggerBytes);
        pool->SetSpares(0);
        QCOMPARE(pool->SpareBytes(), 0);
        QVERIFY(!reused.isNull());
        QVERIFY(pool->Take(QSize(10, 10), QImage::Format_Indexed8).isNull());
    }

    // An image may outlive its pool.
    void imageOutlivesPool()
    {
        QImage image;
        {
            const auto pool = TPixelBufferPool::Create();
            image = pool->Take(QSize(1024, 1024), QImage::Format_RGB32);
            image.fill(Qt::red);
        }
        QCOMPARE(image.pixelColor(3, 3), QColor(Qt::red));
    }
};

QTEST_MAIN(tst_PictureDecoder)
#include "tst_picturedecoder.moc"
