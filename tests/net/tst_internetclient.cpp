// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QTest>

#include <cstring>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Gzip.h"
#include "RawServer.h"
#include "TestServer.h"
#include "TlsServer.h"
#include "net/InternetClient.h"

// Name lookups of SlowHost take SlowLookupMs, as a resolver that does not
// answer would: this program's own getaddrinfo stands before the C
// library's (and a sanitizer's), which it calls for every other name.
constexpr const char *SlowHost = "slow-lookup.quorvex.test";
// Has to stay well above the 1200 ms bound in cancelDuringNameLookup. A client that waited for the
// lookup would need the full 6000 ms, so waiting and abandoning cannot be mistaken for each other.
constexpr int SlowLookupMs = 6000;

// C linkage gives the function the unmangled symbol that libraries look for, and it stands outside
// the unnamed namespace because internal linkage would hide it from them.
extern "C" int getaddrinfo(const char *node, const char *service, const struct addrinfo *hints,
                           struct addrinfo **result)
{
    using TLookup = int (*)(const char *, const char *, const struct addrinfo *, struct addrinfo **);
    // RTLD_NEXT asks for the definition after this one in the search order; calling getaddrinfo by
    // name here would recurse. The static is initialised once, and the language makes that
    // initialisation thread-safe, which matters because lookups may come from several threads.
    static const auto next = reinterpret_cast<TLookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    // A null node is legal for getaddrinfo when a service is given, but strcmp must not see it, so
    // the pointer is tested first.
    if (node && std::strcmp(node, SlowHost) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(SlowLookupMs));
        // A nonzero return tells the caller that there is no list to use or free, so result is
        // left unset.
        return EAI_NONAME;
    }
    return next(node, service, hints, result);
}

using TRoute = TTestServer::TRoute;
using Clock = std::chrono::steady_clock;

// How a test reads a body: in pieces (Read), whole (ReadAll), or through a
// sink (ReadInto).
enum class TReader { Pieces, Whole, Sink };

Q_DECLARE_METATYPE(TTestServer::TRoute)
Q_DECLARE_METATYPE(TRawServer::TScript)
Q_DECLARE_METATYPE(TNetFailure)
Q_DECLARE_METATYPE(TRequestKind)
Q_DECLARE_METATYPE(TReader)

namespace {

// Timeouts of the tests that are not about timeouts: long enough never to fire.
constexpr int RelaxedTimeoutMs = 10000;

// Makes repeatable, varied content with a linear congruential generator, so that lost, doubled or
// swapped pieces show up in a comparison. The seed is fixed: equal sizes give equal bytes, and a
// shorter result is a prefix of a longer one.
QByteArray patternBytes(qint64 size)
{
    // Leaving the bytes uninitialised is fine here because the loop below writes each of them
    // before the array is returned.
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = 12345;
    for (char &c : bytes) {
        // Unsigned arithmetic wraps modulo 2^32 by definition; a signed type would overflow with
        // undefined behaviour. The first step takes 12345 to 3554416254.
        x = x * 1103515245u + 12345u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods. For 3554416254 that is 211, the first byte of every pattern.
        c = char(x >> 24);
    }
    return bytes;
}

// Reads the body to its end, asking for more than a piece each time.
QByteArray readBody(TInternetClient &client, bool *oversizedPiece = nullptr)
{
    QByteArray body;
    // Four times the piece size, so that a Read that ignored its own limit would have room to
    // return too much and be noticed.
    char piece[4 * TInternetClient::PieceSize];
    for (;;) {
        const qint64 count = client.Read(piece, sizeof piece);
        // Zero and negative counts both end the loop, so the result alone does not tell a finished
        // body from a broken one. Callers ask ReadFailed afterwards.
        if (count <= 0)
            break;
        // The flag is set but not cleared here, so the caller has to start it at false. One
        // oversized piece anywhere in the body is enough to keep it true.
        if (oversizedPiece && count > TInternetClient::PieceSize)
            *oversizedPiece = true;
        body.append(piece, count);
    }
    return body;
}

// Starts from a default route and fills in the body; tests then change the copy they get, for
// example its status, headers or the point where it stalls.
TRoute withBody(const QByteArray &body)
{
    TRoute route;
    route.body = body;
    return route;
}

} // namespace

class TestInternetClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void responses_data();
    void responses();
    void refused_data();
    void refused();
    void hostileAnswers_data();
    void hostileAnswers();
    void userAgent_data();
    void userAgent();
    void retryAfterHeader();
    void retryAfter_data();
    void retryAfter();
    void finalFields_data();
    void finalFields();
    void brokenBodies_data();
    void brokenBodies();
    void headersThatNeverComeEndOpen();
    void everyRequestEnds_data();
    void everyRequestEnds();
    void deadlineEndsASteadyTrickle_data();
    void deadlineEndsASteadyTrickle();
    void pageAskedConditionallyAndCompressed();
    void compressedPageCappedInflated();
    void readAll_data();
    void readAll();
    void readInto_data();
    void readInto();
    void pagePastTheCap_data();
    void pagePastTheCap();
    void emptyLocationIsFinal_data();
    void emptyLocationIsFinal();
    void encodingsNotAskedFor_data();
    void encodingsNotAskedFor();
    void connectionReuse_data();
    void connectionReuse();
    void tlsSessionResumed();
    void threadsKeepTheirOwnConnections();
    void slowCallerIsNoStall();
    void cancelWhileWaiting_data();
    void cancelWhileWaiting();
    void cancelBeforeOpen();
    void cancelDuringNameLookup();
    void serverCounts();

private:
    // Sets path up as the end of a chain of redirects and gives the chain's first URL.
    QString chain(const QString &path, int redirects, const TRoute &route);

    std::unique_ptr<TTestServer> server;
    // How each test's clients ask; relaxed timeouts unless the test sets others.
    TClientOptions options;
    // A port bound to no listener: connecting to it is refused.
    int closedSocket = -1;
    // Chosen by the system when closedSocket is bound; refused_data puts it into the URL of its
    // refused connection.
    int closedPort = 0;
};

// Builds the chain backwards from its end, each new hop pointing to the one made before it. With
// path /a and two redirects, /a/hop1 leads to /a, /a/hop2 leads to /a/hop1, and the URL of /a/hop2
// is returned. With zero redirects the result is the URL of path itself.
QString TestInternetClient::chain(const QString &path, int redirects, const TRoute &route)
{
    server->setRoute(path, route);
    QString next = path;
    for (int i = 1; i <= redirects; ++i) {
        TRoute hop;
        // Has to be read before next is moved on below, or the hop would point to itself.
        hop.redirectTo = server->url(next);
        // A header of a redirect must not show up as a header of the final response.
        hop.headers = {{"Content-Disposition", "attachment; filename=\"hop.jpg\""}};
        next = path + QStringLiteral("/hop%1").arg(i);
        server->setRoute(next, hop);
    }
    return server->url(next);
}

void TestInternetClient::initTestCase()
{
    server = std::make_unique<TTestServer>();

    // The socket is bound but listen is not called on it. Holding it open for the whole run keeps
    // other programs from taking the port and answering there.
    closedSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(closedSocket >= 0);
    sockaddr_in address{};
    // sin_port stays zero from the initialiser, which lets the system pick a free port instead of
    // risking a clash with a fixed one.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::bind(closedSocket, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    // Reads back the port that bind picked. The length goes in as the size of the buffer and comes
    // out as the size of the address.
    QCOMPARE(::getsockname(closedSocket, reinterpret_cast<sockaddr *>(&address), &length), 0);
    closedPort = ntohs(address.sin_port);
}

void TestInternetClient::cleanupTestCase()
{
    server.reset();
    // The descriptor is still -1 if no socket was made, and then there is nothing to close.
    if (closedSocket >= 0)
        ::close(closedSocket);
}

void TestInternetClient::init()
{
    options = TClientOptions();
    options.Limits.connectTimeoutMs = RelaxedTimeoutMs;
    options.Limits.stallTimeoutMs = RelaxedTimeoutMs;
    server->resetCounts();
}

void TestInternetClient::cleanup()
{
    // Let held responses go so that every test starts with an idle server.
    server->releaseStalls();
    // Released responses need a moment to finish, so the count is polled instead of read once.
    // Without the release before it, a held response could keep the count above zero until the
    // poll gives up.
    QTRY_COMPARE(server->concurrentRequests(), 0);
}

void TestInternetClient::responses_data()
{
    // The values of each row must follow the order and the exact types of these columns. That is
    // why the lengths are written as qint64(5000) and not as a plain 5000, which would be an int.
    QTest::addColumn<TRoute>("route");
    QTest::addColumn<int>("redirects");
    QTest::addColumn<QString>("status");
    QTest::addColumn<qint64>("length");       // -1: no Content-Length
    QTest::addColumn<QString>("disposition"); // null: no Content-Disposition

    QTest::newRow("200 with length") << withBody(patternBytes(5000)) << 0 << QStringLiteral("200")
                                     << qint64(5000) << QString();

    // Larger than the client's own buffer, so its receiving pauses and resumes.
    QTest::newRow("large body") << withBody(patternBytes(3 * 1024 * 1024 + 17)) << 0 << QStringLiteral("200")
                                << qint64(3 * 1024 * 1024 + 17) << QString();

    // The body "<h1>gone</h1>" has 4 + 4 + 5 = 13 characters, the length expected in both rows
    // that use this route.
    TRoute notFound = withBody("<h1>gone</h1>");
    notFound.status = 404;
    QTest::newRow("404") << notFound << 0 << QStringLiteral("404") << qint64(13) << QString();

    TRoute serverError = withBody("oops");
    serverError.status = 500;
    QTest::newRow("500") << serverError << 0 << QStringLiteral("500") << qint64(4) << QString();

    // A chunked answer carries no Content-Length, so the expected length is -1 even though the
    // whole body arrives.
    TRoute chunked = withBody(patternBytes(70000));
    chunked.chunked = true;
    chunked.pieceSize = 1000;
    QTest::newRow("chunked") << chunked << 0 << QStringLiteral("200") << qint64(-1) << QString();

    TRoute largeChunked = withBody(patternBytes(2 * 1024 * 1024 + 5));
    largeChunked.chunked = true;
    QTest::newRow("large chunked") << largeChunked << 0 << QStringLiteral("200") << qint64(-1) << QString();

    // A length announced as zero is still a known length: ContentLength has to succeed and give 0.
    QTest::newRow("Content-Length 0")
        << withBody(QByteArray()) << 0 << QStringLiteral("200") << qint64(0) << QString();

    // The same empty body as in the row above, but without an announced length, so here
    // ContentLength has to report that it knows none.
    TRoute emptyChunked;
    emptyChunked.chunked = true;
    QTest::newRow("chunked empty") << emptyChunked << 0 << QStringLiteral("200") << qint64(-1) << QString();

    TRoute quoted = withBody("jpeg");
    quoted.headers = {{"Content-Disposition", "attachment; filename=\"x.jpg\""}};
    QTest::newRow("disposition quoted") << quoted << 0 << QStringLiteral("200") << qint64(4)
                                        << QStringLiteral("attachment; filename=\"x.jpg\"");

    // Header names are case-insensitive in HTTP and blanks around a value do not belong to it. The
    // expected text is therefore trimmed at both ends and keeps its inner space.
    TRoute padded = withBody("png");
    padded.headers = {{"content-disposition", "   inline; filename=a.png   "}};
    QTest::newRow("disposition lower case, padded")
        << padded << 0 << QStringLiteral("200") << qint64(3) << QStringLiteral("inline; filename=a.png");

    TRoute twice = withBody("gif");
    twice.headers = {{"Content-Disposition", "inline; filename=first.gif"},
                     {"Content-Disposition", "inline; filename=second.gif"}};
    QTest::newRow("disposition twice: the first")
        << twice << 0 << QStringLiteral("200") << qint64(3) << QStringLiteral("inline; filename=first.gif");

    // The hops answer with Content-Length 0 and a disposition; neither belongs to the final answer.
    TRoute redirectedChunked = withBody(patternBytes(3000));
    redirectedChunked.chunked = true;
    QTest::newRow("redirected to chunked")
        << redirectedChunked << 1 << QStringLiteral("200") << qint64(-1) << QString();

    // Ten redirects are still followed, while refused_data expects eleven to fail. The two rows
    // together pin the limit at ten.
    TRoute redirectedNamed = withBody("bmp");
    redirectedNamed.headers = {{"Content-Disposition", "attachment; filename=final.bmp"}};
    QTest::newRow("redirected ten times") << redirectedNamed << 10 << QStringLiteral("200") << qint64(3)
                                          << QStringLiteral("attachment; filename=final.bmp");

    QTest::newRow("redirected to 404") << notFound << 2 << QStringLiteral("404") << qint64(13) << QString();
}

void TestInternetClient::responses()
{
    QFETCH(TRoute, route);
    QFETCH(int, redirects);
    QFETCH(QString, status);
    QFETCH(qint64, length);
    QFETCH(QString, disposition);

    const QString path = QStringLiteral("/responses/") + QString::fromLatin1(QTest::currentDataTag());
    const QString url = chain(QString(path).replace(QLatin1Char(' '), QLatin1Char('_')), redirects, route);

    TInternetClient client(nullptr, options);
    QVERIFY(client.Open(url));

    QString text;
    QVERIFY(client.StatusCode(text));
    QCOMPARE(text, status);

    qint64 announced = -2;
    QCOMPARE(client.ContentLength(announced), length >= 0);
    if (length >= 0)
        QCOMPARE(announced, length);

    QString header;
    QCOMPARE(client.ContentDisposition(header), !disposition.isNull());
    if (!disposition.isNull())
        QCOMPARE(header, disposition);

    bool oversizedPiece = false;
    const QByteArray body = readBody(client, &oversizedPiece);
    QVERIFY(!oversizedPiece);
    QCOMPARE(body.size(), route.body.size());
    QVERIFY(body == route.body);
    QVERIFY(!client.ReadFailed());

    // The end stays the end.
    char piece[16];
    QCOMPARE(client.Read(piece, sizeof piece), qint64(0));
    QVERIFY(!client.ReadFailed());

    QCOMPARE(server->totalRequests(), redirects + 1);
}

// Rows fail at different stages: the URL itself, the connection, or a redirect. The first URL of
// each redirect row is a good one, so its failure must come from the target or from the number of
// hops.
void TestInternetClient::refused_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<TNetFailure>("failure");
    QTest::addColumn<QString>("words"); // null: not compared

    const QString port = QString::number(server->port());
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1:%1/a.jpg").arg(port) << TNetFailure::BadUrl
                         << QString();
    QTest::newRow("file") << QStringLiteral("file:///etc/hostname") << TNetFailure::BadUrl << QString();
    QTest::newRow("unknown scheme") << QStringLiteral("quorvex://127.0.0.1/a.jpg") << TNetFailure::BadUrl
                                    << QString();
    QTest::newRow("empty") << QString() << TNetFailure::BadUrl << QString();
    QTest::newRow("no host") << QStringLiteral("http://") << TNetFailure::BadUrl << QString();
    QTest::newRow("a space inside") << server->url(QStringLiteral("/a b.jpg")) << TNetFailure::BadUrl
                                    << QString();
    // The line break must make the URL bad; trimming it away would turn this into a request that
    // opens.
    QTest::newRow("a line break at the end")
        << server->url(QStringLiteral("/res/1\n")) << TNetFailure::BadUrl << QString();
    QTest::newRow("connection refused") << QStringLiteral("http://127.0.0.1:%1/a.jpg").arg(closedPort)
                                        << TNetFailure::NoConnection << QStringLiteral("connection refused");
    // The top-level name invalid is reserved for names that do not exist, so no real host can turn
    // up there. The lookup passes through this program's getaddrinfo to the library's.
    QTest::newRow("no such host") << QStringLiteral("http://no-such-host.invalid/a.jpg")
                                  << TNetFailure::NoConnection << QStringLiteral("host not found");

    // The scheme check has to be applied to the redirect's target too. The failure is
    // RefusedRedirect and not BadUrl, which tells it apart from the file row above, where the
    // caller gave the bad URL.
    TRoute toFile;
    toFile.redirectTo = QStringLiteral("file:///etc/hostname");
    server->setRoute(QStringLiteral("/refused/to-file"), toFile);
    QTest::newRow("redirect to file") << server->url(QStringLiteral("/refused/to-file"))
                                      << TNetFailure::RefusedRedirect << QString();

    TRoute toFtp;
    toFtp.redirectTo = QStringLiteral("ftp://127.0.0.1:%1/a.jpg").arg(port);
    server->setRoute(QStringLiteral("/refused/to-ftp"), toFtp);
    QTest::newRow("redirect to ftp") << server->url(QStringLiteral("/refused/to-ftp"))
                                     << TNetFailure::RefusedRedirect << QString();

    QTest::newRow("eleven redirects") << chain(QStringLiteral("/refused/far"), 11, withBody("x"))
                                      << TNetFailure::RedirectLoop << QStringLiteral("too many redirects");

    // A route that leads to itself has no end, so the hop limit has to stop it. It counts as the
    // same kind of failure as a chain that is too long.
    TRoute loop;
    loop.redirectTo = server->url(QStringLiteral("/refused/loop"));
    server->setRoute(QStringLiteral("/refused/loop"), loop);
    QTest::newRow("redirect to itself") << server->url(QStringLiteral("/refused/loop"))
                                        << TNetFailure::RedirectLoop << QString();
}

void TestInternetClient::refused()
{
    QFETCH(QString, url);
    QFETCH(TNetFailure, failure);
    QFETCH(QString, words);

    TInternetClient client(nullptr, options);
    QVERIFY(!client.Open(url));
    QCOMPARE(client.Failure(), failure);
    QVERIFY(!client.FailureText().isEmpty());
    if (!words.isNull())
        QCOMPARE(client.FailureText(), words);

    QString text;
    qint64 length = 0;
    QVERIFY(!client.StatusCode(text));
    QVERIFY(!client.ContentLength(length));
    QVERIFY(!client.ContentDisposition(text));
    char piece[16];
    QCOMPARE(client.Read(piece, sizeof piece), qint64(0));
    QVERIFY(client.ReadFailed());
}

// The received column is the number of body bytes that must still reach the caller before the
// break. The stall timeout is short in the rows that wait for it and relaxed where the connection
// ends early.
void TestInternetClient::brokenBodies_data()
{
    QTest::addColumn<TRoute>("route");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<int>("stallTimeoutMs");
    QTest::addColumn<TNetFailure>("failure");

    TRoute shortBody = withBody(patternBytes(3000));
    shortBody.contentLengthOverride = 5000;
    QTest::newRow("shorter than its Content-Length")
        << shortBody << qint64(3000) << RelaxedTimeoutMs << TNetFailure::BodyCutShort;

    // The length does not fit in 32 bits: cut down to them, 5000000000 would become 705032704. The
    // test compares the announced value as well, so such a cut would show.
    TRoute shortOfHuge = withBody(patternBytes(3000));
    shortOfHuge.contentLengthOverride = Q_INT64_C(5000000000);
    QTest::newRow("short of a Content-Length beyond 4 GiB")
        << shortOfHuge << qint64(3000) << RelaxedTimeoutMs << TNetFailure::BodyCutShort;

    // Without a Content-Length, the missing final chunk is the sign that the body is incomplete.
    // Ending quietly after 2500 bytes would pass a truncated file off as whole.
    TRoute cutChunked = withBody(patternBytes(5000));
    cutChunked.chunked = true;
    cutChunked.closeAfter = 2500;
    QTest::newRow("chunked body cut off")
        << cutChunked << qint64(2500) << RelaxedTimeoutMs << TNetFailure::BodyCutShort;

    TRoute stalled = withBody(patternBytes(10000));
    stalled.stallAfter = 2048;
    QTest::newRow("stalled after 2048 bytes") << stalled << qint64(2048) << 300 << TNetFailure::Stalled;

    TRoute stalledChunked = withBody(patternBytes(10000));
    stalledChunked.chunked = true;
    stalledChunked.stallAfter = 3000;
    QTest::newRow("chunked stalled after 3000 bytes")
        << stalledChunked << qint64(3000) << 300 << TNetFailure::Stalled;
}

void TestInternetClient::brokenBodies()
{
    QFETCH(TRoute, route);
    QFETCH(qint64, received);
    QFETCH(int, stallTimeoutMs);
    QFETCH(TNetFailure, failure);

    options.Limits.connectTimeoutMs = RelaxedTimeoutMs;
    options.Limits.stallTimeoutMs = stallTimeoutMs;
    const QString path = QStringLiteral("/broken");
    server->setRoute(path, route);

    TInternetClient client(nullptr, options);
    QVERIFY(client.Open(server->url(path)));
    qint64 length = 0;
    QCOMPARE(client.ContentLength(length), !route.chunked);
    if (!route.chunked)
        QCOMPARE(length, route.contentLengthOverride >= 0 ? route.contentLengthOverride : route.body.size());
    const QByteArray body = readBody(client);
    QVERIFY(client.ReadFailed());
    QCOMPARE(client.Failure(), failure);
    QCOMPARE(qint64(body.size()), received);
    QVERIFY(body == route.body.left(received));
}

// Answers no HTTP library sends: the client refuses them as malformed, or
// (a body longer than announced) stops at the announced length, as libcurl
// does.
void TestInternetClient::hostileAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QByteArray>("body");

    // The NUL is added as a separate char because a QByteArray built from a string literal ends at
    // the first NUL, which would cut off the rest of the answer.
    QTest::newRow("NUL byte in a header")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nX-Note: a") + '\0' + QByteArray("b\r\n\r\nabc") << false
        << QByteArray();
    QTest::newRow("Content-Length: -5")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc") << false << QByteArray();
    QTest::newRow("no status line") << QByteArray("HTP/1.1 200 OK\r\n\r\nabc") << false << QByteArray();
    QTest::newRow("status not a number")
        << QByteArray("HTTP/1.1 abc OK\r\nContent-Length: 3\r\n\r\nabc") << false << QByteArray();
    // Three of the eight bytes are announced, so "abc" is the body and "defgh" must not reach the
    // caller. This counts as a success.
    QTest::newRow("body longer than announced")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabcdefgh") << true
        << QByteArray("abc");
}

void TestInternetClient::hostileAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, opens);
    QFETCH(QByteArray, body);
    TRawServer raw;
    raw.setAnswer(QStringLiteral("/hostile"), answer);

    TInternetClient client(nullptr, options);
    QCOMPARE(client.Open(raw.url(QStringLiteral("/hostile"))), opens);
    QCOMPARE(raw.requestCount(QStringLiteral("/hostile")), 1);
    if (!opens) {
        QCOMPARE(client.Failure(), TNetFailure::BadResponse);
        return;
    }
    QCOMPARE(readBody(client), body);
    QVERIFY(!client.ReadFailed());
}

// Every request names the program, redirects included; a board may want another agent.
void TestInternetClient::userAgent_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QByteArray>("sent");
    // A null agent selects the client's own default.
    QTest::newRow("default") << QString() << QByteArray("Quorvex/1.3");
    QTest::newRow("from the settings") << QStringLiteral("Mozilla/5.0 (X11; Linux x86_64)")
                                       << QByteArray("Mozilla/5.0 (X11; Linux x86_64)");
}

void TestInternetClient::userAgent()
{
    QFETCH(QString, given);
    QFETCH(QByteArray, sent);
    const QString url = chain(QStringLiteral("/agent"), 1, withBody("x"));

    options.UserAgent = given;
    TInternetClient client(nullptr, options);
    QVERIFY(client.Open(url));
    QCOMPARE(server->requestHeader(QStringLiteral("/agent/hop1"), "User-Agent"), sent);
    QCOMPARE(server->requestHeader(QStringLiteral("/agent"), "User-Agent"), sent);
}

void TestInternetClient::retryAfterHeader()
{
    TRoute busy = withBody("busy");
    busy.status = 503;
    busy.headers = {{"Retry-After", "120"}};
    server->setRoute(QStringLiteral("/busy"), busy);
    server->setRoute(QStringLiteral("/plain"), withBody("x"));

    TInternetClient client(nullptr, options);
    QVERIFY(client.Open(server->url(QStringLiteral("/busy"))));
    qint64 seconds = 0;
    QVERIFY(client.RetryAfter(seconds));
    QCOMPARE(seconds, qint64(120));
    QVERIFY(client.Open(server->url(QStringLiteral("/plain"))));
    QVERIFY(!client.RetryAfter(seconds));
}

// Retry-After as libcurl reads it: whole seconds, or an HTTP date in any of
// its forms and in any time zone curl knows, counted from now (a date past
// is 0); a value curl cannot read is 0, digits too many for it the longest
// wait. Only the final response's counts, not a redirect's; of several lines
// curl reads the last.
void TestInternetClient::retryAfter_data()
{
    QTest::addColumn<QByteArray>("fields"); // the Retry-After lines
    QTest::addColumn<bool>("onRedirect");   // on a redirect to a 503 without them, else on the 503
    QTest::addColumn<qint64>("seconds");    // -1: none
    QTest::addColumn<bool>("date");         // the wait shrinks while the test runs

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QLocale c = QLocale::c();
    // now + ahead, its time of day shown in a zone east of UTC by zoneSeconds.
    const auto shown = [&](qint64 ahead, int zoneSeconds) { return now.addSecs(ahead + zoneSeconds); };
    const auto imf = [&](qint64 ahead, int zoneSeconds, const char *zone) {
        const QString time =
            c.toString(shown(ahead, zoneSeconds), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss "));
        return time.toLatin1() + zone;
    };
    const auto field = [](const QByteArray &value) { return "Retry-After: " + value + "\r\n"; };
    const QDateTime asctimeMoment = shown(60, 0);
    const QByteArray asctime = c.toString(asctimeMoment, QStringLiteral("ddd MMM ")).toLatin1() +
                               QByteArray::number(asctimeMoment.date().day()).rightJustified(2, ' ') +
                               c.toString(asctimeMoment, QStringLiteral(" HH:mm:ss yyyy")).toLatin1();

    QTest::newRow("seconds") << field("120") << false << qint64(120) << false;
    QTest::newRow("zero") << field("0") << false << qint64(0) << false;
    QTest::newRow("blanks around") << field("  30 \t") << false << qint64(30) << false;
    QTest::newRow("digits past 63 bits")
        << field("99999999999999999999999") << false << (qint64(1) << 30) << false;
    QTest::newRow("IMF-fixdate") << field(imf(120, 0, "GMT")) << false << qint64(120) << true;
    QTest::newRow("IMF-fixdate in lower case")
        << field(imf(3600, 0, "GMT").toLower()) << false << qint64(3600) << true;
    QTest::newRow("RFC 850")
        << field(c.toString(shown(30, 0), QStringLiteral("dddd, dd-MMM-yy HH:mm:ss 'GMT'")).toLatin1())
        << false << qint64(30) << true;
    QTest::newRow("asctime") << field(asctime) << false << qint64(60) << true;
    QTest::newRow("a date past") << field("Sun, 06 Nov 1994 08:49:37 GMT") << false << qint64(0) << false;
    // A host that names its time zone gets the pause it asks for.
    QTest::newRow("in CET") << field(imf(120, 3600, "CET")) << false << qint64(120) << true;
    QTest::newRow("in -0700") << field(imf(600, -7 * 3600, "-0700")) << false << qint64(600) << true;
    QTest::newRow("in a zone curl does not know") << field(imf(120, 0, "XYZ")) << false << qint64(0) << false;
    QTest::newRow("words") << field("soon") << false << qint64(0) << false;
    QTest::newRow("negative") << field("-5") << false << qint64(0) << false;
    QTest::newRow("two lines: the last") << field("60") + field("120") << false << qint64(120) << false;
    QTest::newRow("none") << QByteArray() << false << qint64(-1) << false;
    QTest::newRow("on a redirect only") << field("60") << true << qint64(-1) << false;
}

void TestInternetClient::retryAfter()
{
    QFETCH(QByteArray, fields);
    QFETCH(bool, onRedirect);
    QFETCH(qint64, seconds);
    QFETCH(bool, date);
    TRawServer raw;
    const QByteArray busy = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n";
    if (onRedirect) {
        raw.setAnswer(QStringLiteral("/busy"), "HTTP/1.1 302 Found\r\nLocation: /busy/final\r\n" + fields +
                                                   "Content-Length: 0\r\n\r\n");
        raw.setAnswer(QStringLiteral("/busy/final"), busy + "\r\n");
    } else {
        raw.setAnswer(QStringLiteral("/busy"), busy + fields + "\r\n");
    }

    TInternetClient client(nullptr, options);
    QVERIFY2(client.Open(raw.url(QStringLiteral("/busy"))), qPrintable(client.FailureText()));
    QString status;
    QVERIFY(client.StatusCode(status));
    QCOMPARE(status, QStringLiteral("503"));
    qint64 wait = -2;
    QCOMPARE(client.RetryAfter(wait), seconds >= 0);
    if (seconds < 0)
        return;
    // A date was written in whole seconds a moment ago.
    if (date)
        QVERIFY2(wait <= seconds && wait >= seconds - 3, qPrintable(QString::number(wait)));
    else
        QCOMPARE(wait, seconds);
}

// The final response's fields as curl keeps them: the first of each name,
// blanks around trimmed (an empty one empty), one folded over two lines
// whole; validators unfit to be sent back (a control character, longer than
// MaxValidatorBytes) are not kept. An interim 1xx answer's fields, a chunked
// body's trailers and a line with a blank before its colon are none of them.
void TestInternetClient::finalFields_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("disposition"); // null: none
    QTest::addColumn<QByteArray>("etag");
    QTest::addColumn<QByteArray>("lastModified");

    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const QByteArray empty = "Content-Length: 0\r\n\r\n";
    const QByteArray date = "Tue, 15 Dec 2026 03:00:00 GMT";
    QTest::newRow("empty") << ok + "Content-Disposition:\r\nETag:\r\nLast-Modified: \r\n" + empty
                           << QStringLiteral("") << QByteArray() << QByteArray();
    QTest::newRow("blanks around")
        << ok + "Content-Disposition: \t inline; filename=a.png \t\r\nETag:  \"v1\"  \r\nLast-Modified:\t" +
               date + " \r\n" + empty
        << QStringLiteral("inline; filename=a.png") << QByteArray("\"v1\"") << date;
    QTest::newRow("control characters") << ok + "ETag: \"v\x01\"\r\nLast-Modified: a\x7f.b\r\n" + empty
                                        << QString() << QByteArray() << QByteArray();
    const QByteArray longest(MaxValidatorBytes, 'v');
    QTest::newRow("longer than MaxValidatorBytes")
        << ok + "ETag: a" + longest + "\r\nLast-Modified: " + longest + "\r\n" + empty << QString()
        << QByteArray() << longest;
    QTest::newRow("the first of its name, fit or not")
        << ok + "ETag: \"a\x01\"\r\nETag: \"b\"\r\nLast-Modified: " + date + "\r\nLast-Modified: x\r\n" +
               empty
        << QString() << QByteArray() << date;
    QTest::newRow("folded over two lines")
        << ok + "Content-Disposition: inline;\r\n filename=f.gif\r\n" + empty
        << QStringLiteral("inline; filename=f.gif") << QByteArray() << QByteArray();
    QTest::newRow("a blank before the colon")
        << ok + "Content-Disposition : inline; filename=x.gif\r\nETag : \"x\"\r\n" + empty << QString()
        << QByteArray() << QByteArray();
    QTest::newRow("an interim answer's")
        << "HTTP/1.1 100 Continue\r\nContent-Disposition: inline; filename=i.gif\r\nETag: \"i\"\r\n\r\n" +
               ok + empty
        << QString() << QByteArray() << QByteArray();
    QTest::newRow("trailers") << ok + "Transfer-Encoding: chunked\r\nTrailer: ETag\r\n\r\n1\r\nx\r\n0\r\n"
                                      "ETag: \"t\"\r\n\r\n"
                              << QString() << QByteArray() << QByteArray();
}

void TestInternetClient::finalFields()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, disposition);
    QFETCH(QByteArray, etag);
    QFETCH(QByteArray, lastModified);
    TRawServer raw;
    raw.setAnswer(QStringLiteral("/fields"), answer);

    TInternetClient client(nullptr, options);
    client.SetKind(TRequestKind::Page);
    QVERIFY2(client.Open(raw.url(QStringLiteral("/fields"))), qPrintable(client.FailureText()));
    QByteArray page;
    QVERIFY(client.ReadAll(page));
    QString text;
    QCOMPARE(client.ContentDisposition(text), !disposition.isNull());
    QCOMPARE(text, disposition);
    QCOMPARE(client.ETag(), etag);
    QCOMPARE(client.LastModified(), lastModified);
}

void TestInternetClient::headersThatNeverComeEndOpen()
{
    options.Limits.connectTimeoutMs = RelaxedTimeoutMs;
    options.Limits.stallTimeoutMs = 300;
    TRoute late = withBody("late");
    late.delayMs = 60000;
    server->setRoute(QStringLiteral("/late"), late);

    TInternetClient client(nullptr, options);
    QVERIFY(!client.Open(server->url(QStringLiteral("/late"))));
    QString text;
    QVERIFY(!client.StatusCode(text));
}

// Servers that would hold a request forever: each request ends by one of the
// limits, in any phase, within a small multiple of the limit.
void TestInternetClient::everyRequestEnds_data()
{
    QTest::addColumn<TRawServer::TScript>("script");
    QTest::addColumn<qint64>("bodyLimit"); // -1: none
    QTest::addColumn<bool>("opens");
    QTest::addColumn<TNetFailure>("failure");
    QTest::addColumn<qint64>("body"); // the body bytes read, -1: not compared

    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    // Bytes, then silence on an open connection; or bytes, then more every gapMs.
    const auto held = [](const QByteArray &bytes) {
        TRawServer::TScript script;
        script.bytes = bytes;
        script.hold = true;
        return script;
    };
    // A gap of 0 sends the repeats without a pause, which rules out the stall and low-speed limits
    // and leaves size as the reason to stop.
    const auto repeating = [](const QByteArray &bytes, const QByteArray &repeat, int gapMs = 0) {
        TRawServer::TScript script;
        script.bytes = bytes;
        script.repeat = repeat;
        script.gapMs = gapMs;
        return script;
    };
    // Ten of the 100 announced bytes arrive and then nothing. Open has to give up within the
    // redirect's own body instead of waiting for the rest.
    QTest::newRow("a redirect whose body stalls")
        << held("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 100\r\n\r\n0123456789")
        << qint64(-1) << false << TNetFailure::Stalled << qint64(-1);
    QTest::newRow("silent after the status line")
        << held(ok) << qint64(-1) << false << TNetFailure::Stalled << qint64(-1);
    // Ten bytes each 50 ms make about 200 bytes a second. The gaps are too short for the 400 ms
    // stall timeout, but the rate is under the floor of 1024, so the result is TooSlow and not
    // Stalled.
    QTest::newRow("headers trickling") << repeating(ok, "X-Pad: a\r\n", 50) << qint64(-1) << false
                                       << TNetFailure::TooSlow << qint64(-1);
    QTest::newRow("endless headers") << repeating(ok, "X-Pad: " + QByteArray(1000, 'a') + "\r\n") << qint64(-1)
                                     << false << TNetFailure::BadResponse << qint64(-1);
    QTest::newRow("a body trickling") << repeating(ok + "Content-Length: 100000\r\n\r\n", "x", 50) << qint64(-1)
                                      << true << TNetFailure::TooSlow << qint64(-1);
    // The chunk size is hexadecimal: 400 is 1024 bytes, so 1024 chunks reach the limit exactly. No
    // length is announced, so Open cannot foresee the excess and the limit has to act while
    // reading.
    QTest::newRow("an endless body past the limit")
        << repeating(ok + "Transfer-Encoding: chunked\r\n\r\n", "400\r\n" + QByteArray(1024, 'p') + "\r\n")
        << qint64(1024 * 1024) << true << TNetFailure::TooLarge << qint64(1024 * 1024);
    // Here 2000000 is known to exceed 1048576 as soon as the headers are in, so Open itself fails
    // without waiting for a body.
    QTest::newRow("announced past the limit") << held(ok + "Content-Length: 2000000\r\n\r\n")
                                              << qint64(1024 * 1024) << false << TNetFailure::TooLarge << qint64(-1);
    // Slow, but above the floor for longer than its window: it completes.
    QTest::newRow("slow above the floor") << repeating(ok + "Content-Length: 6400\r\n\r\n", QByteArray(64, 's'), 20)
                                          << qint64(-1) << true << TNetFailure::None << qint64(6400);
}

void TestInternetClient::everyRequestEnds()
{
    QFETCH(TRawServer::TScript, script);
    QFETCH(qint64, bodyLimit);
    QFETCH(bool, opens);
    QFETCH(TNetFailure, failure);
    QFETCH(qint64, body);

    TNetLimits limits;
    limits.stallTimeoutMs = 400;
    limits.lowSpeedBytesPerSecond = 1024;
    limits.lowSpeedWindowMs = 1000;
    options.Limits = limits;
    TRawServer raw;
    raw.setScript(QStringLiteral("/endless"), script);

    QElapsedTimer clock;
    clock.start();
    TInternetClient client(nullptr, options);
    if (bodyLimit >= 0)
        client.SetBodyLimit(bodyLimit);
    QCOMPARE(client.Open(raw.url(QStringLiteral("/endless"))), opens);
    const QByteArray read = opens ? readBody(client) : QByteArray();
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(client.Failure(), failure);
    QCOMPARE(client.ReadFailed(), failure != TNetFailure::None);
    if (body >= 0)
        QCOMPARE(qint64(read.size()), body);
    // Far above the limits, far below forever.
    QVERIFY2(elapsed < 8000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
}

// Many requests to one host from several threads at once: each thread reuses
// its own kept-alive connection and no connection serves two threads (under
// ThreadSanitizer in the tsan stage; libcurl itself is not instrumented, so
// this is the load under which a shared connection cache fails).
void TestInternetClient::threadsKeepTheirOwnConnections()
{
    TTestServer keepAlive(1000);
    const QByteArray body = patternBytes(20 * 1024);
    keepAlive.setRoute(QStringLiteral("/p.jpg"), withBody(body));
    const QString url = keepAlive.url(QStringLiteral("/p.jpg"));
    constexpr int Threads = 6;
    constexpr int Requests = 25;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < Requests; ++i) {
                TInternetClient client(nullptr, options);
                if (client.Open(url) && readBody(client) == body)
                    ++good;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(good.load(), Threads * Requests);
    QVERIFY2(keepAlive.connectionCount() <= Threads, qPrintable(QString::number(keepAlive.connectionCount())));
}

// A request waiting on a name lookup that takes seconds ends within a second
// of its cancel: the lookup is abandoned, not waited for.
void TestInternetClient::cancelDuringNameLookup()
{
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    QElapsedTimer clock;
    clock.start();
    {
        TInternetClient client(&cancel, options);
        QVERIFY(!client.Open(QStringLiteral("http://%1/b/res/1.html").arg(QLatin1String(SlowHost))));
        QCOMPARE(client.Failure(), TNetFailure::Cancelled);
    }
    const qint64 elapsed = clock.elapsed();
    canceller.join();
    QVERIFY2(elapsed < 1200, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
}

// A server that sends steadily above the low-speed floor still cannot hold a
// request past its deadline: a page's, or a picture's longer one.
void TestInternetClient::deadlineEndsASteadyTrickle_data()
{
    QTest::addColumn<TRequestKind>("kind");
    QTest::newRow("page") << TRequestKind::Page;
    QTest::newRow("picture") << TRequestKind::Picture;
}

void TestInternetClient::deadlineEndsASteadyTrickle()
{
    QFETCH(TRequestKind, kind);
    TNetLimits limits;
    limits.pageDeadlineMs = 1000;
    limits.pictureDeadlineMs = 3000;
    options.Limits = limits;
    TRawServer raw;
    TRawServer::TScript script;
    script.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 10000000\r\n\r\n";
    script.repeat = QByteArray(64, 't'); // 3.2 KB/s, well above the floor
    script.gapMs = 20;
    raw.setScript(QStringLiteral("/trickle"), script);

    QElapsedTimer clock;
    clock.start();
    TInternetClient client(nullptr, options);
    client.SetKind(kind);
    QVERIFY(client.Open(raw.url(QStringLiteral("/trickle"))));
    readBody(client);
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(client.Failure(), TNetFailure::TooLong);
    const bool page = kind == TRequestKind::Page;
    QCOMPARE(client.FailureText(),
             page ? QStringLiteral("the answer took longer than 1 second") : QStringLiteral("the answer took longer than 3 seconds"));
    // Not before its own deadline (curl's clock rounds to a millisecond or
    // so); the page long before the picture's.
    QVERIFY2(elapsed >= (page ? 950 : 2950) && (!page || elapsed < 2900),
             qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
}

// A page is asked for with the validators of its last read and in any
// encoding curl inflates; a picture with neither. An unchanged page is
// answered 304 without a body; validators unfit for a header are not sent.
void TestInternetClient::pageAskedConditionallyAndCompressed()
{
    TRoute route = withBody("<html>thread</html>");
    route.headers = {{"ETag", "\"v1\""}, {"Last-Modified", "Tue, 15 Dec 2026 03:00:00 GMT"}};
    server->setRoute(QStringLiteral("/page"), route);
    const QString url = server->url(QStringLiteral("/page"));

    TInternetClient first;
    first.SetKind(TRequestKind::Page);
    QVERIFY(first.Open(url));
    QCOMPARE(first.ETag(), QByteArray("\"v1\""));
    QCOMPARE(first.LastModified(), QByteArray("Tue, 15 Dec 2026 03:00:00 GMT"));
    QCOMPARE(readBody(first), QByteArray("<html>thread</html>"));
    // The first client was given no validators and must not send one. The header checks stand
    // before the next Open of the same path, because after it they would be about another request.
    QVERIFY(server->requestHeader(QStringLiteral("/page"), "If-None-Match").isNull());
    QVERIFY(server->requestHeader(QStringLiteral("/page"), "Accept-Encoding").contains("gzip"));

    TInternetClient again;
    again.SetKind(TRequestKind::Page);
    // The validators stay readable after the body has been read to its end, which lets a later
    // client take them over.
    again.SetConditions(first.ETag(), first.LastModified());
    QVERIFY(again.Open(url));
    QString status;
    QVERIFY(again.StatusCode(status));
    // Open succeeds on a 304 and the caller learns from the status that the page is unchanged. The
    // empty body below is therefore no failure.
    QCOMPARE(status, QStringLiteral("304"));
    QCOMPARE(readBody(again), QByteArray());
    QCOMPARE(server->requestHeader(QStringLiteral("/page"), "If-None-Match"), QByteArray("\"v1\""));

    // No SetKind call here: a client is treated as asking for a picture unless told otherwise.
    TInternetClient picture;
    picture.SetConditions("\"v1\"", QByteArray()); // only pages are asked conditionally
    QVERIFY(picture.Open(url));
    QVERIFY(server->requestHeader(QStringLiteral("/page"), "If-None-Match").isNull());
    QVERIFY(server->requestHeader(QStringLiteral("/page"), "Accept-Encoding").isNull());

    TInternetClient smuggled;
    smuggled.SetKind(TRequestKind::Page);
    // The first value contains a line break, which would start a header of its own within the
    // request; the second is one byte longer than permitted. Both have to be dropped whole, and
    // the request still goes out without them.
    smuggled.SetConditions("\"v1\"\r\nX-Evil: 1", QByteArray(MaxValidatorBytes + 1, 'a'));
    QVERIFY(smuggled.Open(url));
    QVERIFY(server->requestHeader(QStringLiteral("/page"), "If-None-Match").isNull());
    QVERIFY(server->requestHeader(QStringLiteral("/page"), "If-Modified-Since").isNull());
    QVERIFY(server->requestHeader(QStringLiteral("/page"), "X-Evil").isNull());
}

// A compressed page is read inflated, and its cap counts the inflated bytes:
// a small answer that inflates past it ends there.
void TestInternetClient::compressedPageCappedInflated()
{
    TRoute page = withBody(Gzip("<html>" + QByteArray(100000, 'x') + "</html>"));
    page.headers = {{"Content-Encoding", "gzip"}};
    server->setRoute(QStringLiteral("/page.gz"), page);
    TInternetClient client(nullptr, options);
    client.SetKind(TRequestKind::Page);
    client.SetBodyLimit(MaxPageBytes);
    QVERIFY(client.Open(server->url(QStringLiteral("/page.gz"))));
    QCOMPARE(readBody(client), "<html>" + QByteArray(100000, 'x') + "</html>");

    TRoute bomb = withBody(Gzip(QByteArray(MaxPageBytes + 8 * 1024 * 1024, '\0')));
    bomb.headers = {{"Content-Encoding", "gzip"}};
    QVERIFY(bomb.body.size() < 100 * 1024);
    server->setRoute(QStringLiteral("/bomb.gz"), bomb);
    TInternetClient bombed;
    bombed.SetKind(TRequestKind::Page);
    bombed.SetBodyLimit(MaxPageBytes);
    QVERIFY(bombed.Open(server->url(QStringLiteral("/bomb.gz"))));
    qint64 total = 0;
    char piece[TInternetClient::PieceSize];
    for (qint64 count; (count = bombed.Read(piece, sizeof piece)) > 0;)
        total += count;
    QVERIFY2(bombed.Failure() == TNetFailure::TooLarge, qPrintable(QString::number(total)));
    QCOMPARE(total, MaxPageBytes);
}

// ReadAll appends the rest of the body to what the caller's buffer holds: a
// page with its announced length gets room for that once; one that comes
// chunked or compressed grows, never past the limit; a picture's block held
// back in the client (after a first piece) goes in too.
void TestInternetClient::readAll_data()
{
    QTest::addColumn<TRequestKind>("kind");
    QTest::addColumn<TRoute>("route");
    QTest::addColumn<QByteArray>("body"); // as it reads, inflated
    QTest::addColumn<QByteArray>("held"); // what the caller's buffer held before
    QTest::addColumn<bool>("firstPiece"); // one piece read with Read before

    const QByteArray large = patternBytes(3 * 1024 * 1024 + 17);
    QTest::newRow("page with its length")
        << TRequestKind::Page << withBody(large) << large << QByteArray() << false;
    TRoute chunked = withBody(large);
    chunked.chunked = true;
    QTest::newRow("page chunked, after what the buffer held")
        << TRequestKind::Page << chunked << large << QByteArray("<held>") << false;
    const QByteArray html = "<html>" + QByteArray(100000, 'x') + "</html>";
    TRoute gzip = withBody(Gzip(html));
    gzip.headers = {{"Content-Encoding", "gzip"}};
    QTest::newRow("page compressed") << TRequestKind::Page << gzip << html << QByteArray() << false;
    QTest::newRow("picture after a first piece")
        << TRequestKind::Picture << withBody(large) << large << QByteArray() << true;
    QTest::newRow("empty page") << TRequestKind::Page << withBody(QByteArray()) << QByteArray()
                                << QByteArray() << false;
}

void TestInternetClient::readAll()
{
    QFETCH(TRequestKind, kind);
    QFETCH(TRoute, route);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, held);
    QFETCH(bool, firstPiece);
    server->setRoute(QStringLiteral("/whole"), route);

    TInternetClient client(nullptr, options);
    client.SetKind(kind);
    client.SetBodyLimit(MaxPageBytes);
    QVERIFY(client.Open(server->url(QStringLiteral("/whole"))));
    QByteArray read = held;
    if (firstPiece) {
        char piece[TInternetClient::PieceSize];
        const qint64 count = client.Read(piece, sizeof piece);
        QVERIFY(count > 0);
        read.append(piece, count);
    }
    QVERIFY2(client.ReadAll(read), qPrintable(client.FailureText()));
    QVERIFY(!client.ReadFailed());
    QCOMPARE(read.size(), held.size() + body.size());
    QVERIFY(read == held + body);
    QVERIFY(read.capacity() <= held.size() + MaxPageBytes);
    if (!route.chunked && route.headers.isEmpty() && !firstPiece)
        QVERIFY2(read.capacity() < read.size() + 64, qPrintable(QString::number(read.capacity())));
    // The end stays the end.
    QVERIFY(client.ReadAll(read));
    QCOMPARE(read.size(), held.size() + body.size());
}

// ReadInto hands the rest of the body on as curl receives it, in blocks
// larger than Read's pieces (after what a first Read took), to its end: a
// picture's too, however much of it curl held back while the client's
// buffer was full. Past the body limit it ends TooLarge with the limit's
// worth handed on, a body cut short ends BodyCutShort, and a block the sink
// refuses ends the request as a cancel does.
void TestInternetClient::readInto_data()
{
    QTest::addColumn<TRoute>("route");
    QTest::addColumn<qint64>("bodyLimit");   // -1: none
    QTest::addColumn<bool>("firstPiece");    // one piece read with Read before
    QTest::addColumn<qint64>("refuseAfter"); // the sink refuses the block that passes it; -1: none
    QTest::addColumn<TNetFailure>("failure");
    QTest::addColumn<qint64>("handedOn"); // the bytes read, the first piece's included; -1: not compared

    const QByteArray large = patternBytes(3 * 1024 * 1024 + 17);
    QTest::newRow("sized") << withBody(large) << qint64(-1) << false << qint64(-1) << TNetFailure::None
                           << qint64(large.size());
    TRoute chunked = withBody(patternBytes(70000));
    chunked.chunked = true;
    chunked.pieceSize = 1000;
    QTest::newRow("chunked") << chunked << qint64(-1) << false << qint64(-1) << TNetFailure::None
                             << qint64(70000);
    QTest::newRow("after a first piece")
        << withBody(large) << qint64(-1) << true << qint64(-1) << TNetFailure::None << qint64(large.size());
    QTest::newRow("empty") << withBody(QByteArray()) << qint64(-1) << false << qint64(-1) << TNetFailure::None
                           << qint64(0);
    TRoute unsized = withBody(large);
    unsized.chunked = true;
    QTest::newRow("past the body limit") << unsized << qint64(1024 * 1024) << false << qint64(-1)
                                         << TNetFailure::TooLarge << qint64(1024 * 1024);
    TRoute shortBody = withBody(patternBytes(3000));
    shortBody.contentLengthOverride = 5000;
    QTest::newRow("cut short") << shortBody << qint64(-1) << false << qint64(-1) << TNetFailure::BodyCutShort
                               << qint64(3000);
    QTest::newRow("refused at once") << withBody(large) << qint64(-1) << false << qint64(0)
                                     << TNetFailure::Cancelled << qint64(0);
    QTest::newRow("refused") << withBody(large) << qint64(-1) << false << qint64(1024 * 1024)
                             << TNetFailure::Cancelled << qint64(-1);
}

void TestInternetClient::readInto()
{
    QFETCH(TRoute, route);
    QFETCH(qint64, bodyLimit);
    QFETCH(bool, firstPiece);
    QFETCH(qint64, refuseAfter);
    QFETCH(TNetFailure, failure);
    QFETCH(qint64, handedOn);
    server->setRoute(QStringLiteral("/sunk"), route);

    TInternetClient client(nullptr, options);
    if (bodyLimit >= 0)
        client.SetBodyLimit(bodyLimit);
    QVERIFY(client.Open(server->url(QStringLiteral("/sunk"))));
    QByteArray read;
    if (firstPiece) {
        char piece[TInternetClient::PieceSize];
        const qint64 count = client.Read(piece, sizeof piece);
        QVERIFY(count > 0);
        read.append(piece, count);
    }
    qint64 largest = 0;
    const auto sink = [&](const char *data, qint64 size) {
        if (refuseAfter >= 0 && read.size() + size > refuseAfter)
            return false;
        read.append(data, size);
        largest = std::max(largest, size);
        return true;
    };
    QCOMPARE(client.ReadInto(sink), failure == TNetFailure::None);
    QCOMPARE(client.ReadFailed(), failure != TNetFailure::None);
    QCOMPARE(client.Failure(), failure);
    if (handedOn >= 0)
        QCOMPARE(qint64(read.size()), handedOn);
    QVERIFY(read == route.body.left(read.size()));
    if (refuseAfter >= 0)
        QVERIFY(read.size() <= refuseAfter);
    // curl hands a chunked body on chunk by chunk.
    if (!route.chunked && route.body.size() > 64 * 1024 && failure == TNetFailure::None)
        QVERIFY2(largest > TInternetClient::PieceSize, qPrintable(QString::number(largest)));
    // The end stays the end.
    bool calledAgain = false;
    QCOMPARE(client.ReadInto([&](const char *, qint64) { return calledAgain = true; }),
             failure == TNetFailure::None);
    QVERIFY(!calledAgain);
}

// A page past the cap ends as TooLarge, however it comes: a small gzip
// answer that inflates to 200 MiB, the same gzipped once more (under 1 KB, of
// which one block inflates it all), an endless uncompressed one. Read whole,
// the page's buffer never grows past the cap; read either way, what came is
// the cap's worth, never handed over as a whole page.
void TestInternetClient::pagePastTheCap_data()
{
    QTest::addColumn<QByteArray>("encoding"); // empty: endless, chunked
    QTest::addColumn<bool>("whole");          // ReadAll, else Read in pieces
    QTest::newRow("gzip of 200 MiB, whole") << QByteArray("gzip") << true;
    QTest::newRow("gzip of gzip of 200 MiB, whole") << QByteArray("gzip, gzip") << true;
    QTest::newRow("gzip of gzip of 200 MiB, in pieces") << QByteArray("gzip, gzip") << false;
    QTest::newRow("endless chunked, whole") << QByteArray() << true;
}

void TestInternetClient::pagePastTheCap()
{
    QFETCH(QByteArray, encoding);
    QFETCH(bool, whole);
    static const QByteArray bomb = GzipOfZeros(200 * 1024 * 1024);
    QVERIFY(!bomb.isEmpty() && bomb.size() < 300 * 1024);
    TRawServer raw;
    if (!encoding.isEmpty()) {
        const QByteArray body = encoding.contains(',') ? Gzip(bomb) : bomb;
        raw.setAnswer(QStringLiteral("/page"), "HTTP/1.1 200 OK\r\nContent-Encoding: " + encoding +
                                                   "\r\nContent-Length: " + QByteArray::number(body.size()) +
                                                   "\r\n\r\n" + body);
    } else {
        TRawServer::TScript endless;
        endless.bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        endless.repeat = "10000\r\n" + QByteArray(0x10000, 'p') + "\r\n";
        raw.setScript(QStringLiteral("/page"), endless);
    }

    TInternetClient client(nullptr, options);
    client.SetKind(TRequestKind::Page);
    client.SetBodyLimit(MaxPageBytes);
    QVERIFY(client.Open(raw.url(QStringLiteral("/page"))));
    QByteArray page;
    if (whole) {
        QVERIFY(!client.ReadAll(page));
        QVERIFY2(page.capacity() <= MaxPageBytes, qPrintable(QString::number(page.capacity())));
    } else {
        page = readBody(client);
    }
    QVERIFY(client.ReadFailed());
    QCOMPARE(client.FailureText(), QStringLiteral("the answer is larger than 32 MiB"));
    QCOMPARE(client.Failure(), TNetFailure::TooLarge);
    QCOMPARE(qint64(page.size()), MaxPageBytes);
}

// A 3xx whose Location libcurl does not take (empty, blanks only, a blank
// before the colon) is the final answer: the request is not left waiting for
// a redirect that never comes while its body is slow. One with a Location
// curl takes after an empty one is followed.
void TestInternetClient::emptyLocationIsFinal_data()
{
    QTest::addColumn<QByteArray>("head"); // the status line and the Location lines
    QTest::addColumn<QString>("status");

    // Its body slow: 10 of 100 bytes, then silence.
    const QByteArray slow = "Content-Length: 100\r\n\r\n0123456789";
    QTest::newRow("empty") << "HTTP/1.1 302 Found\r\nLocation:\r\n" + slow << QStringLiteral("302");
    QTest::newRow("blanks only") << "HTTP/1.1 301 Moved Permanently\r\nLocation:  \t \r\n" + slow
                                 << QStringLiteral("301");
    QTest::newRow("a blank before the colon")
        << "HTTP/1.1 307 Temporary Redirect\r\nLocation : /target\r\n" + slow << QStringLiteral("307");
    // curl reads a followed redirect's body to its end first, so this one is
    // whole; the next request goes on a new connection.
    QTest::newRow("empty, then one to follow")
        << QByteArray("HTTP/1.1 302 Found\r\nLocation: \r\nlocation: /target\r\nConnection: close\r\n"
                      "Content-Length: 10\r\n\r\n0123456789")
        << QStringLiteral("200");
}

void TestInternetClient::emptyLocationIsFinal()
{
    QFETCH(QByteArray, head);
    QFETCH(QString, status);
    TRawServer raw;
    TRawServer::TScript moved;
    moved.bytes = head;
    moved.hold = true;
    raw.setScript(QStringLiteral("/moved"), moved);
    raw.setAnswer(QStringLiteral("/target"), "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\ntarget");

    QElapsedTimer clock;
    clock.start();
    TInternetClient client(nullptr, options);
    client.SetKind(TRequestKind::Page);
    QVERIFY2(client.Open(raw.url(QStringLiteral("/moved"))), qPrintable(client.FailureText()));
    const qint64 elapsed = clock.elapsed();
    QString code;
    QVERIFY(client.StatusCode(code));
    QCOMPARE(code, status);
    QCOMPARE(raw.requestCount(QStringLiteral("/target")), status == QLatin1String("200") ? 1 : 0);
    QVERIFY2(elapsed < 1000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
}

// Codings the client did not ask for, which libcurl would inflate anyway,
// end the request at its headers: a transfer coding other than chunked (a
// picture's too), and for a page a content coding other than gzip and
// deflate. A picture's content coding is left as it came.
void TestInternetClient::encodingsNotAskedFor_data()
{
    QTest::addColumn<TRequestKind>("kind");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("body"); // null: refused

    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const QByteArray text = "<html>" + QByteArray(5000, 'z') + "</html>";
    const QByteArray gzip = Gzip(text);
    const QByteArray gzipChunked = QByteArray::number(gzip.size(), 16) + "\r\n" + gzip + "\r\n0\r\n\r\n";
    const QByteArray length = "Content-Length: " + QByteArray::number(gzip.size()) + "\r\n\r\n";
    QTest::newRow("picture, Transfer-Encoding gzip")
        << TRequestKind::Picture << ok + "Transfer-Encoding: gzip, chunked\r\n\r\n" + gzipChunked
        << QByteArray();
    QTest::newRow("page, Transfer-Encoding gzip")
        << TRequestKind::Page << ok + "Transfer-Encoding: gzip, chunked\r\n\r\n" + gzipChunked
        << QByteArray();
    QTest::newRow("page, Content-Encoding zstd")
        << TRequestKind::Page << ok + "Content-Encoding: zstd\r\nContent-Length: 3\r\n\r\nabc"
        << QByteArray();
    QTest::newRow("page, Content-Encoding gzip, br")
        << TRequestKind::Page << ok + "Content-Encoding: gzip, br\r\nContent-Length: 3\r\n\r\nabc"
        << QByteArray();
    QTest::newRow("page, Content-Encoding gzip")
        << TRequestKind::Page << ok + "Content-Encoding: gzip\r\n" + length + gzip << text;
    QTest::newRow("picture, Content-Encoding br, as it came")
        << TRequestKind::Picture << ok + "Content-Encoding: br\r\nContent-Length: 3\r\n\r\nabc"
        << QByteArray("abc");
}

void TestInternetClient::encodingsNotAskedFor()
{
    QFETCH(TRequestKind, kind);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, body);
    TRawServer raw;
    raw.setAnswer(QStringLiteral("/coded"), answer);

    TInternetClient client(nullptr, options);
    client.SetKind(kind);
    const bool opened = client.Open(raw.url(QStringLiteral("/coded")));
    QCOMPARE(opened, !body.isNull());
    if (!opened) {
        QCOMPARE(client.Failure(), TNetFailure::BadResponse);
        QCOMPARE(client.FailureText(), QStringLiteral("an encoding that was not asked for"));
        return;
    }
    QCOMPARE(readBody(client), body);
    QVERIFY(!client.ReadFailed());
}

// Requests to one host in a row share a kept-alive connection, whichever
// client object makes them; a connection the server closed, or one whose
// answer was left unread, is not reused.
void TestInternetClient::connectionReuse_data()
{
    QTest::addColumn<bool>("serverCloses");
    QTest::addColumn<bool>("firstLeftUnread");
    QTest::addColumn<int>("connections");
    QTest::newRow("three in a row") << false << false << 1;
    QTest::newRow("the server closes after each") << true << false << 3;
    // The unread answer takes its connection with it, and the other two requests share a new one,
    // which makes two.
    QTest::newRow("the first answer left unread") << false << true << 2;
}

void TestInternetClient::connectionReuse()
{
    QFETCH(bool, serverCloses);
    QFETCH(bool, firstLeftUnread);
    QFETCH(int, connections);
    TTestServer keepAlive(100);
    TRoute route = withBody(patternBytes(300 * 1024));
    if (serverCloses)
        route.headers = {{"Connection", "close"}};
    keepAlive.setRoute(QStringLiteral("/1.jpg"), route);
    // An answer that stops midway, until released: certainly not read to its end.
    TRoute held = route;
    held.stallAfter = 64 * 1024;
    keepAlive.setRoute(QStringLiteral("/held.jpg"), held);

    for (int i = 0; i < 3; ++i) {
        TInternetClient client(nullptr, options);
        if (i == 0 && firstLeftUnread) {
            QVERIFY(client.Open(keepAlive.url(QStringLiteral("/held.jpg"))));
            continue; // as after an error status: the body is not wanted
        }
        QVERIFY(client.Open(keepAlive.url(QStringLiteral("/1.jpg"))));
        QVERIFY(readBody(client) == route.body);
        QVERIFY(!client.ReadFailed());
    }
    keepAlive.releaseStalls();
    QCOMPARE(keepAlive.totalRequests(), 3);
    QCOMPARE(keepAlive.connectionCount(), connections);
}

// A second connection to a TLS server resumes the first one's session: no
// full handshake again. The server answers each connection once and tells.
void TestInternetClient::tlsSessionResumed()
{
    TTlsServer tls;
    QVERIFY2(tls.isRunning(), "openssl s_server did not start");
    options.CertificateFile = tls.certificateFile();
    QByteArray pages[2];
    for (QByteArray &page : pages) {
        TInternetClient client(nullptr, options);
        QVERIFY2(client.Open(tls.url(QStringLiteral("/"))), qPrintable(client.FailureText()));
        page = readBody(client);
    }
    QVERIFY2(pages[0].contains("\nNew, TLS"), pages[0].constData());
    QVERIFY2(pages[1].contains("\nReused, TLS"), pages[1].constData());
}

void TestInternetClient::slowCallerIsNoStall()
{
    // Time the caller spends between reads is not time spent waiting for data.
    options.Limits.connectTimeoutMs = RelaxedTimeoutMs;
    options.Limits.stallTimeoutMs = 400;
    const QByteArray content = patternBytes(2 * 1024 * 1024);
    server->setRoute(QStringLiteral("/slow-caller"), withBody(content));

    TInternetClient client(nullptr, options);
    QVERIFY(client.Open(server->url(QStringLiteral("/slow-caller"))));
    char piece[TInternetClient::PieceSize];
    const qint64 first = client.Read(piece, sizeof piece);
    QVERIFY(first > 0);
    // The caller is busy elsewhere for longer than the stall timeout.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const QByteArray body = QByteArray(piece, first) + readBody(client);
    QVERIFY(!client.ReadFailed());
    QVERIFY(body == content);
}

void TestInternetClient::cancelWhileWaiting_data()
{
    QTest::addColumn<TRoute>("route");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<TReader>("reader");

    TRoute noHeaders = withBody("never");
    noHeaders.delayMs = 60000;
    QTest::newRow("in Open") << noHeaders << false << TReader::Pieces;

    TRoute stalled = withBody(patternBytes(8192));
    stalled.stallAfter = 1024;
    QTest::newRow("in Read") << stalled << true << TReader::Pieces;
    QTest::newRow("in ReadAll") << stalled << true << TReader::Whole;
    QTest::newRow("in ReadInto") << stalled << true << TReader::Sink;
}

void TestInternetClient::cancelWhileWaiting()
{
    QFETCH(TRoute, route);
    QFETCH(bool, opens);
    QFETCH(TReader, reader);

    const QString path = QStringLiteral("/cancel");
    server->setRoute(path, route);

    std::atomic<bool> cancel{false};
    Clock::time_point cancelledAt;
    // Once the request has arrived, give the client a moment to settle into its wait, then cancel.
    std::thread canceller([&] {
        server->waitForRequest(path, RelaxedTimeoutMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        cancelledAt = Clock::now();
        cancel = true;
    });

    TInternetClient client(&cancel, options);
    const bool opened = client.Open(server->url(path));
    QByteArray body;
    if (opened && reader == TReader::Whole)
        QVERIFY(!client.ReadAll(body));
    else if (opened && reader == TReader::Sink)
        QVERIFY(!client.ReadInto([&](const char *data, qint64 size) {
            body.append(data, size);
            return true;
        }));
    else if (opened)
        body = readBody(client);
    const Clock::time_point returnedAt = Clock::now();
    canceller.join();

    QCOMPARE(opened, opens);
    if (opened) {
        QVERIFY(client.ReadFailed());
        QCOMPARE(client.Failure(), TNetFailure::Cancelled);
        QCOMPARE(qint64(body.size()), route.stallAfter);
    }
    // A generous bound: it only has to be far below the timeouts.
    QVERIFY(returnedAt >= cancelledAt);
    QVERIFY(returnedAt - cancelledAt < std::chrono::seconds(2));
}

void TestInternetClient::cancelBeforeOpen()
{
    server->setRoute(QStringLiteral("/cancelled"), withBody("x"));
    std::atomic<bool> cancel{true};
    TInternetClient client(&cancel, options);
    QVERIFY(!client.Open(server->url(QStringLiteral("/cancelled"))));
    QCOMPARE(server->requestCount(QStringLiteral("/cancelled")), 0);
}

void TestInternetClient::serverCounts()
{
    // Two clients held at the start of their bodies are two requests in flight at once.
    const QString path = QStringLiteral("/together");
    TRoute held = withBody(patternBytes(4096));
    held.stallAfter = 0;
    server->setRoute(path, held);

    QByteArray bodies[2];
    bool opened[2] = {false, false};
    std::thread clients[2];
    for (int i = 0; i < 2; ++i) {
        clients[i] = std::thread([&, i] {
            TInternetClient client(nullptr, options);
            opened[i] = client.Open(server->url(path));
            if (opened[i])
                bodies[i] = readBody(client);
        });
    }
    QTRY_COMPARE(server->concurrentRequests(), 2);
    server->releaseStalls();
    for (std::thread &client : clients)
        client.join();

    QVERIFY(opened[0] && opened[1]);
    QVERIFY(bodies[0] == held.body && bodies[1] == held.body);
    QCOMPARE(server->concurrentRequests(), 0);
    QCOMPARE(server->maxConcurrentRequests(), 2);
    QCOMPARE(server->requestCount(path), 2);

    // A path without a route is a small 404, counted like any other.
    TInternetClient client(nullptr, options);
    QVERIFY(client.Open(server->url(QStringLiteral("/nowhere?x=1"))));
    QString status;
    QVERIFY(client.StatusCode(status));
    QCOMPARE(status, QStringLiteral("404"));
    QVERIFY(!readBody(client).isEmpty());
    QCOMPARE(server->requestCount(QStringLiteral("/nowhere")), 1);
    QCOMPARE(server->totalRequests(), 3);

    server->resetCounts();
    QCOMPARE(server->totalRequests(), 0);
    QCOMPARE(server->maxConcurrentRequests(), 0);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestInternetClient)
#include "tst_internetclient.moc"
