// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The demo board: its GIF writer, its pictures, the thread pages as the
// program's page scan reads them, the busy picture and thread one's life.

#include <atomic>
#include <random>
#include <thread>

#include <QBuffer>
#include <QImageReader>
#include <QLocale>
#include <QSet>
#include <QUrl>
#include <QtTest>

#include <httplib.h>

#include "tools/demoboard/DemoBoard.h"
#include "tools/demoboard/GifWriter.h"
#include "watch/PageScan.h"

namespace {

// The parts of one HTTP answer that the tests compare, copied out of the client's result so that
// they outlive it. A header the answer lacks leaves its field empty.
struct TReply
{
    int status = 0; // 0: no answer
    QByteArray body;
    QByteArray contentType;
    QByteArray retryAfter;
    QByteArray etag;
    QByteArray lastModified;
};

// Asks with a client of its own each time, so no connection or state carries over between
// requests. The call blocks its thread until the answer is in, which is why stopsMidDownload runs
// it on a second thread.
TReply get(const QString &url, const httplib::Headers &headers = {})
{
    const QUrl parsed(url);
    // The URL has to name its port: QUrl::port() gives -1 when there is none.
    httplib::Client client(parsed.host().toStdString(), parsed.port());
    client.set_connection_timeout(5);
    // This bounds the wait for more data, not the whole transfer, so a paced picture may take
    // longer in total.
    client.set_read_timeout(30);
    TReply reply;
    const auto result = client.Get(parsed.path().toStdString(), headers);
    // Without a complete answer the reply stays as built, status 0 and everything empty; bytes
    // that had already come are not kept.
    if (!result)
        return reply;
    reply.status = result->status;
    reply.body = QByteArray::fromStdString(result->body);
    reply.contentType = QByteArray::fromStdString(result->get_header_value("Content-Type"));
    reply.retryAfter = QByteArray::fromStdString(result->get_header_value("Retry-After"));
    reply.etag = QByteArray::fromStdString(result->get_header_value("ETag"));
    reply.lastModified = QByteArray::fromStdString(result->get_header_value("Last-Modified"));
    return reply;
}

// The view carries its length, so a NUL byte in the page does not cut it short.
bool notFound(const QByteArray &page)
{
    return IsNotFoundPage(std::string_view(page.constData(), size_t(page.size())));
}

QStringList scanWith(const TDemoBoard &board, const QByteArray &page, const QByteArray &base)
{
    // A named local, because the views passed below only borrow its bytes. The address is thread
    // one's whichever thread the page belongs to.
    const QByteArray pageUrl = board.threadUrl(1).toUtf8();
    return ScanPageLinks(std::string_view(page.constData(), size_t(page.size())),
                         std::string_view(pageUrl.constData(), size_t(pageUrl.size())),
                         std::string_view(base.constData(), size_t(base.size())));
}

// The board's picture links, found alike with its image server set and
// without: by extension a post's link to a picture elsewhere counts too.
QStringList scan(const TDemoBoard &board, const QByteArray &page)
{
    const QString base = board.imageHostBaseUrl();
    const QStringList underBase = scanWith(board, page, base.toUtf8());
    QStringList byExtension = scanWith(board, page, QByteArray());
    byExtension.removeIf([&](const QString &link) { return !link.startsWith(base); });
    // The comparison covers order and repeats as well as content. This helper returns a list and
    // cannot fail the test itself, so a mismatch comes back as a one-entry list whose words show
    // up in the caller's comparison with the expected URLs.
    if (byExtension != underBase)
        return {QStringLiteral("the links found by extension differ")};
    return underBase;
}

// Reads until the reader gives a null image, which marks the end and a decoding error alike. A
// broken GIF therefore shows as too few frames, so callers compare the count first. With no frame
// at all, delayMs keeps the caller's value.
QList<QImage> decodeAll(const QByteArray &bytes, int *delayMs = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    QList<QImage> frames;
    for (;;) {
        const QImage frame = reader.read();
        if (frame.isNull())
            break;
        if (delayMs && frames.isEmpty())
            *delayMs = reader.nextImageDelay();
        // QImage's comparison also looks at the format, so the frames are brought to the RGB32 of
        // those that paletteFrames makes.
        frames.append(frame.convertToFormat(QImage::Format_RGB32));
    }
    return frames;
}

// Frames of palette colours picked by fill(x, y, frame) from the palette.
QList<QImage> paletteFrames(int width, int height, int count, const std::function<int(int, int, int)> &fill)
{
    const QList<QRgb> palette = GifPalette();
    QList<QImage> frames;
    for (int f = 0; f < count; ++f) {
        QImage image(width, height, QImage::Format_RGB32);
        // The number from fill is wrapped to the palette's size, so it may be as large as the
        // caller likes, but not negative: that would index before the start of the list.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, palette[fill(x, y, f) % palette.size()]);
        frames.append(image);
    }
    return frames;
}

// The common start for the tests: rate 0 sends without pacing. Each test then changes only the
// options it is about.
TDemoBoardOptions fastOptions()
{
    TDemoBoardOptions options;
    options.rateKBps = 0;
    return options;
}

} // namespace

// The pictures are loaded once and only read afterwards. Each test that needs a board builds its
// own from them, so visit times and busy answers start afresh and the tests do not depend on their
// order.
class TestDemoBoard : public QObject
{
    Q_OBJECT

    QList<TDemoPicture> pictures;

private slots:
    // The demoboard_pictures fixture has drawn them; this only reads them.
    void initTestCase()
    {
        bool drawn = false;
        // The callback serves only as a sign that something had to be drawn, which fails the run
        // here. When initTestCase fails, Qt Test runs none of the other tests.
        pictures = LoadDemoPictures(QStringLiteral(QUORVEX_DEMOBOARD_PICTURES),
                                    [&drawn](const QString &) { drawn = true; });
        QVERIFY(!pictures.isEmpty());
        QVERIFY2(!drawn, "the pictures were not drawn beforehand: run the test through ctest");
    }

    // Frames drawn in palette colours come back from Qt's GIF reader pixel
    // for pixel: noise fills the code table and forces clears, long runs make
    // long strings, a single pixel is the shortest image.
    void gifRoundTrip_data()
    {
        QTest::addColumn<QList<QImage>>("frames");
        // Shared, so that the lambda, whose captures are const, can still advance the generator.
        // The fixed seed gives the same noise on every run.
        auto random = std::make_shared<std::mt19937>(7);
        // 173 x 91 is 15743 pixels a frame, far more than the 4096 codes a GIF table can hold, so
        // the table fills within a frame.
        QTest::newRow("noise") << paletteFrames(173, 91, 3,
                                                [random](int, int, int) { return int((*random)() % 256); });
        // The colour holds for 97 pixels: at x = 200, y = 1, f = 1 the number is (2 + 1 + 1) * 31
        // = 124, and the next step comes at x = 291. The largest, (6 + 4 + 1) * 31 = 341, is
        // wrapped by paletteFrames.
        QTest::newRow("long runs") << paletteFrames(
            640, 5, 2, [](int x, int y, int f) { return (x / 97 + y + f) * 31; });
        QTest::newRow("single pixel") << paletteFrames(1, 1, 1, [](int, int, int) { return 252; });
        // Stays on the numbers 252 to 255, with neighbouring pixels and successive frames
        // differing.
        QTest::newRow("extra greys") << paletteFrames(
            8, 8, 2, [](int x, int y, int f) { return 252 + (x + y + f) % 4; });
    }

    void gifRoundTrip()
    {
        QFETCH(QList<QImage>, frames);
        int delay = 0;
        // GIF stores delays in hundredths of a second, so only a multiple of ten such as 70 can
        // come back exactly.
        const QList<QImage> decoded = decodeAll(EncodeAnimatedGif(frames, 70), &delay);
        // A failed QCOMPARE leaves the function, so the loop below never indexes past the decoded
        // frames.
        QCOMPARE(decoded.size(), frames.size());
        QCOMPARE(delay, 70);
        for (qsizetype f = 0; f < frames.size(); ++f)
            QCOMPARE(decoded[f], frames[f]);
    }

    // A colour between the palette's is dithered: every pixel a palette
    // colour, the frame's average close to the colour.
    void gifDithersOtherColours()
    {
        QImage frame(64, 64, QImage::Format_RGB32);
        frame.fill(qRgb(100, 150, 200));
        const QList<QImage> decoded = decodeAll(EncodeAnimatedGif({frame}, 100));
        QCOMPARE(decoded.size(), 1);
        const QList<QRgb> paletteList = GifPalette();
        const QSet<QRgb> palette(paletteList.cbegin(), paletteList.cend());
        double sum[3] = {0, 0, 0};
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                // The set compares whole QRgb values, alpha included, so the pixel is made opaque
                // before the lookup.
                const QRgb pixel = decoded[0].pixel(x, y) | 0xff000000;
                QVERIFY(palette.contains(pixel));
                sum[0] += qRed(pixel);
                sum[1] += qGreen(pixel);
                sum[2] += qBlue(pixel);
            }
        }
        // 4096 is 64 * 64, the number of pixels. The average may be off by less than 4 levels: for
        // red, anything between 96 and 104 passes.
        QVERIFY(qAbs(sum[0] / 4096 - 100) < 4);
        QVERIFY(qAbs(sum[1] / 4096 - 150) < 4);
        QVERIFY(qAbs(sum[2] / 4096 - 200) < 4);
    }

    // Every format the program shows, photo sizes, a few hundred KB each,
    // each decodable; the GIFs are animated.
    void picturesOfEveryFormat()
    {
        QSet<QString> formats;
        for (const TDemoPicture &picture : std::as_const(pictures)) {
            formats.insert(picture.extension);
            QVERIFY2(picture.bytes.size() > 150 * 1024 && picture.bytes.size() < 800 * 1024,
                     qPrintable(picture.posterFileName));
            QBuffer buffer;
            buffer.setData(picture.bytes);
            buffer.open(QIODevice::ReadOnly);
            // No format is named, so the reader has to recognise the picture from its bytes alone.
            QImageReader reader(&buffer);
            QCOMPARE(reader.size(), QSize(picture.width, picture.height));
            QVERIFY2(!reader.read().isNull(), qPrintable(reader.errorString()));
            if (picture.extension == QLatin1String("gif"))
                QVERIFY(reader.imageCount() > 1);
            if (picture.extension == QLatin1String("jpg"))
                QVERIFY(picture.width * picture.height >= 2'000'000);
            QVERIFY(!QImage::fromData(picture.thumbnail, "jpg").isNull());
        }
        // Sets are compared whole, so a format too many fails as well as one missing.
        QCOMPARE(formats, (QSet<QString>{QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("gif"),
                                         QStringLiteral("webp")}));
    }

    // The page scan finds each post's picture once (file link and thumbnail
    // link are adjacent) and nothing of the other links around them.
    void threadPagesLinkTheirPictures_data()
    {
        QTest::addColumn<int>("thread");
        QTest::addColumn<int>("pictureCount");
        // The counts are written out here because the page and pictureUrls both come from the
        // board: a picture lost from both would otherwise go unnoticed.
        QTest::newRow("thread one") << 1 << 5;
        QTest::newRow("thread two") << 2 << 6;
    }

    void threadPagesLinkTheirPictures()
    {
        QFETCH(int, thread);
        QFETCH(int, pictureCount);
        const TDemoBoard board(pictures, fastOptions());
        const TReply page = get(board.threadUrl(thread));
        QCOMPARE(page.status, 200);
        QVERIFY(page.contentType.startsWith("text/html"));
        QVERIFY(!notFound(page.body));
        const QStringList links = scan(board, page.body);
        // The order counts too: the links must stand in the page as pictureUrls lists them.
        QCOMPARE(links, board.pictureUrls(thread));
        QCOMPARE(links.size(), pictureCount);
        // Other anchors are there too: quotes, other hosts, thumbnails.
        QVERIFY(page.body.contains("&gt;&gt;"));
        // Without these links in the page, the comparison above would say nothing about the scan
        // leaving them out.
        QVERIFY(page.body.contains("<a href=\"http://example.org/"));
        QVERIFY(page.body.contains(board.imageHostBaseUrl().toUtf8() + "thumb/"));
    }

    // Every picture comes byte for byte as listed, with its image type; a
    // paced board sends the same bytes.
    void picturesServedAsListed_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("count");
        // 100 stands for the whole list, since mid() stops at its end. The paced row takes just
        // the first two, which are thread two's.
        QTest::newRow("as fast as possible") << 0 << 100;
        QTest::newRow("paced") << 8000 << 2;
    }

    void picturesServedAsListed()
    {
        QFETCH(int, rate);
        QFETCH(int, count);
        TDemoBoardOptions options = fastOptions();
        options.rateKBps = rate;
        // Thread one's pictures include the busy one, which would otherwise answer 503 here.
        options.busyAnswers = 0;
        const TDemoBoard board(pictures, options);
        // The second argument adds the pictures of three later posts. No thread page is asked for
        // in this test, so pictures must be served before their posts appear.
        const QStringList urls = (board.pictureUrls(2) + board.pictureUrls(1, 3)).mid(0, count);
        for (const QString &url : urls) {
            const TReply reply = get(url);
            QCOMPARE(reply.status, 200);
            QVERIFY(reply.contentType.startsWith("image/"));
            // Guards the next line, which would also pass if both sides were empty.
            QVERIFY(!reply.body.isEmpty());
            QCOMPARE(reply.body, board.pictureBytes(url));
        }
    }

    // The busy picture answers 503 with Retry-After as often as set, then
    // its bytes, to whoever asks.
    void busyPictureAnswers503First_data()
    {
        QTest::addColumn<int>("busyAnswers");
        QTest::newRow("twice") << 2;
        QTest::newRow("never") << 0;
    }

    void busyPictureAnswers503First()
    {
        QFETCH(int, busyAnswers);
        TDemoBoardOptions options = fastOptions();
        options.busyAnswers = busyAnswers;
        options.retryAfterSeconds = 7;
        const TDemoBoard board(pictures, options);
        QVERIFY(board.pictureUrls(1).contains(board.busyPictureUrl()));
        // With busyAnswers 2 the four requests bring 503, 503, 200, 200; with 0 this loop is
        // skipped. Each get() is a new client, so the board has to count across connections.
        for (int n = 0; n < busyAnswers; ++n) {
            const TReply reply = get(board.busyPictureUrl());
            QCOMPARE(reply.status, 503);
            QCOMPARE(reply.retryAfter, QByteArray("7"));
        }
        // Asked twice, to show that the count does not start over after the first 200.
        for (int n = 0; n < 2; ++n) {
            const TReply reply = get(board.busyPictureUrl());
            QCOMPARE(reply.status, 200);
            QCOMPARE(reply.body, board.pictureBytes(board.busyPictureUrl()));
        }
    }

    // From its first visit thread one gains posts in page order, then answers
    // the 404 page; its pictures stay, and thread two stays.
    void threadOneGrowsThenGoes()
    {
        TDemoBoardOptions options = fastOptions();
        options.postEverySeconds = 0.5;
        options.goneAfterSeconds = 3;
        const TDemoBoard board(pictures, options);
        TReply page = get(board.threadUrl(1));
        QCOMPARE(scan(board, page.body), board.pictureUrls(1));
        // The number of pictures before any new post; what a later page has beyond it is the
        // number of posts gained.
        const qsizetype first = board.pictureUrls(1).size();

        QStringList links;
        // The macro repeats the request, and links keeps what the last one found. More than one
        // post may have come between two tries, so the next line takes their number from the
        // result: 7 links after 5 at first means pictureUrls(1, 2).
        QTRY_VERIFY_WITH_TIMEOUT((links = scan(board, get(board.threadUrl(1)).body)).size() > first, 10000);
        QCOMPARE(links, board.pictureUrls(1, int(links.size() - first)));

        // The assignment keeps the last answer, so the body checked next belongs to the 404.
        QTRY_COMPARE_WITH_TIMEOUT((page = get(board.threadUrl(1))).status, 404, 10000);
        QVERIFY(notFound(page.body));
        // The last link is the newest post's picture, still served though the page that linked it
        // is gone.
        QCOMPARE(get(links.last()).status, 200);
        QCOMPARE(get(board.threadUrl(2)).status, 200);
        QCOMPARE(scan(board, get(board.threadUrl(2)).body), board.pictureUrls(2));
    }

    // Pages carry an ETag and a Last-Modified; sent back, they are answered
    // 304 without the page (If-None-Match first, If-Modified-Since only
    // without it), and anything else gets the page.
    void conditionalPages_data()
    {
        QTest::addColumn<QString>("page");               // "1", "2": the threads; "": the front page
        QTest::addColumn<QByteArray>("ifNoneMatch");     // "=": the page's own ETag
        QTest::addColumn<QByteArray>("ifModifiedSince"); // "=": its own Last-Modified, "+1h", "-1h"
        QTest::addColumn<int>("status");
        for (const char *page : {"1", "2", ""}) {
            const QString name =
                *page ? QStringLiteral("thread %1").arg(QLatin1String(page)) : QStringLiteral("front");
            const QString which = QString::fromLatin1(page);
            QTest::addRow("%s, its ETag", qPrintable(name))
                << which << QByteArray("=") << QByteArray() << 304;
            QTest::addRow("%s, another ETag", qPrintable(name))
                << which << QByteArray("\"other\"") << QByteArray() << 200;
            QTest::addRow("%s, its Last-Modified", qPrintable(name))
                << which << QByteArray() << QByteArray("=") << 304;
        }
        // Becomes "a", W/ and the page's ETag in its quotes: a list is searched through, and the
        // weak mark does not prevent a match.
        QTest::newRow("ETag among others, weak")
            << QStringLiteral("2") << QByteArray("\"a\", W/=") << QByteArray() << 304;
        QTest::newRow("any ETag") << QStringLiteral("2") << QByteArray("*") << QByteArray() << 304;
        QTest::newRow("later than Last-Modified")
            << QStringLiteral("2") << QByteArray() << QByteArray("+1h") << 304;
        QTest::newRow("earlier than Last-Modified")
            << QStringLiteral("2") << QByteArray() << QByteArray("-1h") << 200;
        // A date that cannot be read counts as no condition, so the page comes in full.
        QTest::newRow("not a date") << QStringLiteral("2") << QByteArray() << QByteArray("yesterday") << 200;
        // The date alone would give 304; the ETag that does not match takes precedence.
        QTest::newRow("another ETag, its Last-Modified")
            << QStringLiteral("2") << QByteArray("\"other\"") << QByteArray("=") << 200;
    }

    // Asks once plainly to learn the page's validators, builds the row's headers from them, then
    // asks the same board again and compares the two answers.
    void conditionalPages()
    {
        QFETCH(QString, page);
        QFETCH(QByteArray, ifNoneMatch);
        QFETCH(QByteArray, ifModifiedSince);
        QFETCH(int, status);
        const TDemoBoard board(pictures, fastOptions());
        const QString url = page.isEmpty() ? board.baseUrl() : board.threadUrl(page.toInt());
        const TReply first = get(url);
        QCOMPARE(first.status, 200);
        // The two quotes count towards the size, so at least seven characters stand between them.
        QVERIFY(first.etag.startsWith('"') && first.etag.endsWith('"') && first.etag.size() > 8);
        // The C locale, because HTTP dates use English day and month names whatever the system's
        // language.
        const QDateTime lastModified = QLocale::c().toDateTime(
            QString::fromLatin1(first.lastModified), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
        QVERIFY2(lastModified.isValid(), first.lastModified.constData());

        httplib::Headers headers;
        // An empty value means the header is not sent at all. Rows without "=", such as "*", go
        // out unchanged.
        if (!ifNoneMatch.isEmpty())
            headers.emplace("If-None-Match", ifNoneMatch.replace("=", first.etag).toStdString());
        if (ifModifiedSince == "=")
            ifModifiedSince = first.lastModified;
        else if (ifModifiedSince.startsWith('+') || ifModifiedSince.startsWith('-'))
            ifModifiedSince =
                QLocale::c()
                    .toString(lastModified.addSecs(ifModifiedSince.startsWith('+') ? 3600 : -3600),
                              QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
                    .toLatin1();
        if (!ifModifiedSince.isEmpty())
            headers.emplace("If-Modified-Since", ifModifiedSince.toStdString());
        const TReply again = get(url, headers);
        QCOMPARE(again.status, status);
        // The validators are expected on the 304 as well as on the full page.
        QCOMPARE(again.etag, first.etag);
        QCOMPARE(again.lastModified, first.lastModified);
        // For the 200 rows the body must equal the first one, so the page must not change between
        // the two requests.
        QCOMPARE(again.body, status == 304 ? QByteArray() : first.body);
    }

    // A new post in thread one gives its page new validators: the old ones
    // get the page.
    void newPostChangesTheValidators()
    {
        TDemoBoardOptions options = fastOptions();
        // Last-Modified has whole seconds only, so posts closer together than one second could
        // leave it unchanged and fail the comparison below.
        options.postEverySeconds = 1;
        const TDemoBoard board(pictures, options);
        const TReply first = get(board.threadUrl(1));
        const httplib::Headers asked{{"If-None-Match", first.etag.toStdString()},
                                     {"If-Modified-Since", first.lastModified.toStdString()}};
        // Asked straight after the first visit, before the first new post is due; it shows that
        // these headers do match the unchanged page.
        QCOMPARE(get(board.threadUrl(1), asked).status, 304);
        TReply later;
        // The same old validators are sent on every try, so the status turns from 304 to 200 once
        // the page has changed.
        QTRY_COMPARE_WITH_TIMEOUT((later = get(board.threadUrl(1), asked)).status, 200, 10000);
        QVERIFY(later.etag != first.etag);
        QVERIFY(later.lastModified != first.lastModified);
        QVERIFY(scan(board, later.body).size() > scan(board, first.body).size());
    }

    // One path of each kind the board serves, in the usual form but with a number it does not
    // have.
    void unknownPathsAnswerThe404Page_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("thread") << QStringLiteral("b/res/999");
        QTest::newRow("picture") << QStringLiteral("i/src/1.jpg");
        QTest::newRow("thumbnail") << QStringLiteral("i/thumb/1s.jpg");
    }

    void unknownPathsAnswerThe404Page()
    {
        QFETCH(QString, path);
        const TDemoBoard board(pictures, fastOptions());
        const TReply reply = get(board.baseUrl() + path);
        QCOMPARE(reply.status, 404);
        QVERIFY(notFound(reply.body));
    }

    // Stopping the board ends a paced download in flight.
    void stopsMidDownload()
    {
        TDemoBoardOptions options = fastOptions();
        // Pictures are over 150 KB, so at 16 KB a second the download lasts more than nine
        // seconds, long enough to be stopped midway.
        options.rateKBps = 16;
        options.busyAnswers = 0;
        // Atomic, because it is set from the board's log callback while this thread polls it.
        // Declared before the board, it also outlives it.
        std::atomic<bool> sending{false};
        options.log = [&sending](const QString &) { sending = true; };
        auto board = std::make_unique<TDemoBoard>(pictures, options);
        const QString url = board->pictureUrls(2).first();
        // Read now, since the board no longer exists when the sizes are compared.
        const qsizetype size = board->pictureBytes(url).size();
        TReply reply;
        // get() blocks, so it runs beside the test. The thread writes reply, which this one reads
        // only after join().
        std::thread client([&reply, url] { reply = get(url); });
        QTRY_VERIFY(sending.load());
        // The board goes first: joining before that would wait for the download to finish by
        // itself.
        board.reset();
        client.join();
        // A transfer cut off normally gives no result, hence status 0; a body that ends short is
        // accepted too. Only the complete picture fails.
        QVERIFY(reply.status == 0 || reply.body.size() < size);
    }
};

QTEST_MAIN(TestDemoBoard)
#include "tst_demoboard.moc"
