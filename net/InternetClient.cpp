#include "net/InternetClient.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include <QByteArray>

#include <curl/curl.h>

#include "net/CurlProcess.h"
#include "net/ResponseHeaders.h"
#include "net/TransferFailure.h"
#include "util/myUtils.h"

namespace {

std::mutex limitsLock;
TNetLimits currentLimits;
QByteArray certificateFile; // guarded by limitsLock

TNetLimits limitsNow()
{
    std::lock_guard lock(limitsLock);
    return currentLimits;
}

QByteArray certificatesNow()
{
    std::lock_guard lock(limitsLock);
    return certificateFile;
}

// How long one wait on the network lasts before the cancel flag and the
// limits are looked at again.
constexpr int PollIntervalMs = 50;
// The body buffer between curl and the 1024-byte reads, and curl's own
// receive block. The buffer is larger than one receive so that a refill rarely
// has to park data inside curl.
constexpr size_t BodyBufferSize = 512 * 1024;
constexpr long CurlReceiveSize = 256 * 1024;
constexpr long MaxRedirects = 10;

using Clock = std::chrono::steady_clock;

// True when url names a scheme and it is http or https. Anything else (no
// scheme, ftp, file, ...) libcurl is told to refuse anyway.
bool hasWebScheme(const QString &url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace

struct TInternetClient::Private
{
    enum class Outcome { Data, End, Failed };

    const std::atomic<bool> *cancel = nullptr;
    const TNetLimits limits;
    QByteArray certificates;
    const QByteArray userAgent;
    qint64 bodyLimit = -1;

    CURLM *multi = nullptr;
    CURL *easy = nullptr;

    // Received body bytes not yet handed out: [readPos, writePos).
    std::unique_ptr<char[]> buffer;
    size_t capacity = 0;
    size_t readPos = 0;
    size_t writePos = 0;
    bool paused = false;

    // Counts every header and body byte curl delivers; the wait loop sees
    // progress by comparing it, so the callbacks need no clock.
    quint64 bytesSeen = 0;
    qint64 headerBytes = 0; // of every response of the request
    qint64 bodyBytes = 0;   // of the final response
    bool headersTooLarge = false;
    bool bodyTooLarge = false;
    // The low-speed window: the time waited for the network in it so far, and
    // bytesSeen when it began.
    Clock::duration windowWaited{};
    quint64 windowStartBytes = 0;

    // Headers of the response being received; reset when a new one starts.
    TResponseHeaders response;

    bool transferDone = false;
    CURLcode transferResult = CURLE_OK;
    bool opened = false;
    bool ended = false;
    bool failed = false;

    QString statusText;
    bool haveStatus = false;
    qint64 contentLength = -1;
    QString dispositionText;
    QString retryAfterText;

    TNetFailure failure = TNetFailure::None;
    QString failureText;

    Private(const std::atomic<bool> *cancelFlag, const QString &agent)
        : cancel(cancelFlag), limits(limitsNow()), certificates(certificatesNow()),
          userAgent(agent.isEmpty() ? QByteArray(DefaultUserAgent) : agent.toUtf8())
    {
    }

    bool cancelled() const { return cancel && cancel->load(); }
    size_t available() const { return writePos - readPos; }

    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static size_t onBody(char *data, size_t size, size_t count, void *self);

    bool header(const char *line, size_t length);
    size_t body(const char *data, size_t length);
    void reset();
    bool start(const QByteArray &url);
    void collectDone();
    Outcome waitForNetwork(bool opening);
    Outcome drive(bool opening, Clock::time_point &segmentStart);
    void fail(TNetFailure why, const QString &text);
    void failTransfer(CURLcode result);
    void release();
};

size_t TInternetClient::Private::onHeader(char *data, size_t size, size_t count, void *self)
{
    const size_t length = size * count;
    // Any other count than length makes curl end the transfer.
    return static_cast<Private *>(self)->header(data, length) ? length : 0;
}

size_t TInternetClient::Private::onBody(char *data, size_t size, size_t count, void *self)
{
    return static_cast<Private *>(self)->body(data, size * count);
}

// False when the headers have grown past MaxHeaderBytes: the request ends.
bool TInternetClient::Private::header(const char *line, size_t length)
{
    bytesSeen += length;
    headerBytes += qint64(length);
    if (headerBytes > MaxHeaderBytes) {
        headersTooLarge = true;
        return false;
    }
    // Trailers of a chunked body come this way too; they belong to no header set.
    if (response.final)
        return true;

    response.take(line, length);
    return true;
}

size_t TInternetClient::Private::body(const char *data, size_t length)
{
    bytesSeen += length;
    // The bytes up to the caller's limit are kept; past it the transfer ends.
    size_t take = length;
    if (bodyLimit >= 0 && bodyBytes + qint64(length) > bodyLimit)
        take = size_t(bodyLimit - bodyBytes);
    if (readPos == writePos)
        readPos = writePos = 0;
    if (capacity - writePos < take) {
        if (readPos > 0) {
            std::memmove(buffer.get(), buffer.get() + readPos, writePos - readPos);
            writePos -= readPos;
            readPos = 0;
        }
        if (capacity - writePos < take) {
            if (writePos > 0) {
                // Full: curl keeps this block until the reads have drained the buffer.
                paused = true;
                return CURL_WRITEFUNC_PAUSE;
            }
            // A single block larger than the whole buffer; make room once.
            buffer.reset(new char[take]);
            capacity = take;
        }
    }
    std::memcpy(buffer.get() + writePos, data, take);
    writePos += take;
    bodyBytes += qint64(take);
    if (take < length) {
        bodyTooLarge = true;
        return 0; // any other count than length ends the transfer
    }
    return length;
}

// Forgets everything about an earlier request; the body buffer is kept.
void TInternetClient::Private::reset()
{
    readPos = writePos = 0;
    paused = false;
    bytesSeen = 0;
    headerBytes = bodyBytes = 0;
    headersTooLarge = bodyTooLarge = false;
    windowWaited = {};
    windowStartBytes = 0;
    response = {};
    transferDone = false;
    transferResult = CURLE_OK;
    opened = ended = failed = false;
    statusText.clear();
    haveStatus = false;
    contentLength = -1;
    dispositionText.clear();
    retryAfterText.clear();
    failure = TNetFailure::None;
    failureText.clear();
}

bool TInternetClient::Private::start(const QByteArray &url)
{
    InitCurlOnce();
    CURLSH *caches = SharedCurlCaches();
    easy = curl_easy_init();
    multi = curl_multi_init();
    if (!easy || !multi || !caches)
        return false;
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, MaxIdleConnections);
    if (!buffer) {
        buffer.reset(new char[BodyBufferSize]);
        capacity = BodyBufferSize;
    }

    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MaxRedirects);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(limits.connectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &OpenCloseOnExecSocket);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.constData());
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, CurlReceiveSize);
    // A connection is reused only when its answer ended cleanly: curl closes
    // one whose transfer was abandoned or failed midway.
    curl_easy_setopt(easy, CURLOPT_SHARE, caches);
    curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, MaxIdleSeconds);
    if (!certificates.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, certificates.constData());
    // A proxy's CONNECT answer is not one of the responses the caller asks about.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Private::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Private::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    return curl_multi_add_handle(multi, easy) == CURLM_OK;
}

void TInternetClient::Private::collectDone()
{
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
            transferDone = true;
            transferResult = message->data.result;
        }
    }
}

// Drives the transfer until there is something for the caller: the final
// headers (opening) or body bytes (reading), the end of the transfer, or a
// failure (cancel, stall, a trickle below the floor, curl error). The time
// spent here counts towards the low-speed window; the caller's own time
// between reads does not.
TInternetClient::Private::Outcome TInternetClient::Private::waitForNetwork(bool opening)
{
    Clock::time_point segmentStart = Clock::now();
    const Outcome outcome = drive(opening, segmentStart);
    windowWaited += Clock::now() - segmentStart;
    return outcome;
}

TInternetClient::Private::Outcome TInternetClient::Private::drive(bool opening, Clock::time_point &segmentStart)
{
    const auto stallTimeout = std::chrono::milliseconds(limits.stallTimeoutMs);
    const auto window = std::chrono::milliseconds(limits.lowSpeedWindowMs);
    auto lastProgress = segmentStart;
    quint64 seen = bytesSeen;
    for (;;) {
        if (cancelled()) {
            fail(TNetFailure::Cancelled, QStringLiteral("cancelled"));
            return Outcome::Failed;
        }

        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            fail(TNetFailure::Other, QStringLiteral("internal error of the internet client"));
            return Outcome::Failed;
        }
        collectDone();

        if (opening ? response.final : available() > 0)
            return Outcome::Data;
        if (transferDone) {
            if (transferResult != CURLE_OK) {
                failTransfer(transferResult);
                return Outcome::Failed;
            }
            if (opening && response.code == 0) {
                fail(TNetFailure::BadResponse, QStringLiteral("no readable answer"));
                return Outcome::Failed;
            }
            return Outcome::End;
        }

        // One rule for every phase: connecting, the headers, a redirect's
        // body and the body alike.
        const auto now = Clock::now();
        if (bytesSeen != seen) {
            seen = bytesSeen;
            lastProgress = now;
        } else if (now - lastProgress >= stallTimeout) {
            fail(TNetFailure::Stalled, opening ? QStringLiteral("no answer in time")
                                               : QStringLiteral("the server stopped sending"));
            return Outcome::Failed;
        }
        if (limits.lowSpeedBytesPerSecond > 0 && windowWaited + (now - segmentStart) >= window) {
            const quint64 got = bytesSeen - windowStartBytes;
            if (got * 1000 < quint64(limits.lowSpeedBytesPerSecond) * quint64(limits.lowSpeedWindowMs)) {
                fail(TNetFailure::TooSlow, QStringLiteral("the server sends too slowly"));
                return Outcome::Failed;
            }
            windowWaited = {};
            segmentStart = now;
            windowStartBytes = bytesSeen;
        }

        if (curl_multi_poll(multi, nullptr, 0, PollIntervalMs, nullptr) != CURLM_OK) {
            fail(TNetFailure::Other, QStringLiteral("internal error of the internet client"));
            return Outcome::Failed;
        }
    }
}

void TInternetClient::Private::fail(TNetFailure why, const QString &text)
{
    failure = why;
    failureText = text;
}

// Sorts a failed transfer into the kinds the callers act on. Called while the
// handle still holds its details.
void TInternetClient::Private::failTransfer(CURLcode result)
{
    long osError = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError);
    const TTransferFailure why =
        TransferFailure(result, {osError, response.followingRedirect, headersTooLarge, bodyTooLarge, bodyLimit});
    fail(why.failure, why.text);
}

void TInternetClient::Private::release()
{
    if (multi && easy)
        curl_multi_remove_handle(multi, easy);
    if (easy)
        curl_easy_cleanup(easy);
    if (multi)
        curl_multi_cleanup(multi);
    easy = nullptr;
    multi = nullptr;
}

TInternetClient::TInternetClient(const std::atomic<bool> *cancel, const QString &userAgent)
    : d(std::make_unique<Private>(cancel, userAgent))
{
}

TInternetClient::~TInternetClient()
{
    Close();
}

bool TInternetClient::Open(const QString &url)
{
    Close();
    d->reset();

    if (d->cancelled())
        d->fail(TNetFailure::Cancelled, QStringLiteral("cancelled"));
    else if (!hasWebScheme(url))
        d->fail(TNetFailure::BadUrl, QStringLiteral("not an http or https address"));
    else if (HoldsBlankOrControl(url)) // libcurl would refuse some and pass others on
        d->fail(TNetFailure::BadUrl, QStringLiteral("a blank or control character in the address"));
    else if (!d->start(url.toUtf8()))
        d->fail(TNetFailure::Other, QStringLiteral("internal error of the internet client"));
    if (d->failure != TNetFailure::None) {
        d->ended = d->failed = true;
        d->release();
        return false;
    }

    const Private::Outcome outcome = d->waitForNetwork(true);
    if (outcome == Private::Outcome::Failed) {
        d->ended = d->failed = true;
        d->release();
        return false;
    }

    curl_off_t length = -1;
    if (d->response.sawContentLength &&
        curl_easy_getinfo(d->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        d->contentLength = length;
    if (d->bodyLimit >= 0 && d->contentLength > d->bodyLimit) {
        d->fail(TNetFailure::TooLarge, QStringLiteral("the answer is larger than ") + SizeWords(d->bodyLimit));
        d->ended = d->failed = true;
        d->release();
        return false;
    }

    d->opened = true;
    long code = 0;
    curl_easy_getinfo(d->easy, CURLINFO_RESPONSE_CODE, &code);
    d->haveStatus = code > 0;
    d->statusText = QString::number(code);
    if (d->response.haveDisposition)
        d->dispositionText = QString::fromUtf8(d->response.disposition);
    if (d->response.haveRetryAfter)
        d->retryAfterText = QString::fromLatin1(d->response.retryAfter);
    return true;
}

bool TInternetClient::StatusCode(QString &text) const
{
    if (!d->opened || !d->haveStatus)
        return false;
    text = d->statusText;
    return true;
}

bool TInternetClient::ContentLength(qint64 &length) const
{
    if (!d->opened || d->contentLength < 0)
        return false;
    length = d->contentLength;
    return true;
}

bool TInternetClient::ContentDisposition(QString &text) const
{
    if (!d->opened || !d->response.haveDisposition)
        return false;
    text = d->dispositionText;
    return true;
}

bool TInternetClient::RetryAfter(QString &text) const
{
    if (!d->opened || !d->response.haveRetryAfter)
        return false;
    text = d->retryAfterText;
    return true;
}

qint64 TInternetClient::Read(char *buffer, qint64 size)
{
    Private &p = *d;
    if (!buffer || size <= 0)
        return 0;
    if (!p.opened) {
        p.failed = true;
        if (p.failure == TNetFailure::None)
            p.fail(TNetFailure::Other, QStringLiteral("nothing to read"));
        return 0;
    }

    if (p.available() == 0) {
        if (p.ended)
            return 0;
        if (p.paused) {
            // The buffer is drained: let curl hand over the block it holds and go on receiving.
            p.paused = false;
            curl_easy_pause(p.easy, CURLPAUSE_CONT);
        }
        if (p.available() == 0) {
            const Private::Outcome outcome = p.waitForNetwork(false);
            if (outcome != Private::Outcome::Data) {
                p.ended = true;
                p.failed = outcome == Private::Outcome::Failed;
                return 0;
            }
        }
    }

    const size_t count = std::min({size_t(size), size_t(PieceSize), p.available()});
    std::memcpy(buffer, p.buffer.get() + p.readPos, count);
    p.readPos += count;
    return qint64(count);
}

bool TInternetClient::ReadFailed() const
{
    return d->failed;
}

TNetFailure TInternetClient::Failure() const
{
    return d->failure;
}

QString TInternetClient::FailureText() const
{
    return d->failureText;
}

void TInternetClient::Close()
{
    d->release();
    d->readPos = d->writePos = 0;
    d->paused = false;
    d->ended = true;
}

void TInternetClient::SetBodyLimit(qint64 bytes)
{
    d->bodyLimit = bytes;
}

void TInternetClient::SetLimits(const TNetLimits &limits)
{
    std::lock_guard lock(limitsLock);
    currentLimits = limits;
}

void TInternetClient::SetCertificateFile(const QByteArray &path)
{
    std::lock_guard lock(limitsLock);
    certificateFile = path;
}

void TInternetClient::SetTimeouts(int connectTimeout, int stallTimeout)
{
    std::lock_guard lock(limitsLock);
    currentLimits.connectTimeoutMs = connectTimeout;
    currentLimits.stallTimeoutMs = stallTimeout;
}
