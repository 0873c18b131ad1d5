// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "net/CurlTransfer.h"

#include <algorithm>
#include <cstring>

#include "net/CurlProcess.h"
#include "net/Log.h"
#include "net/ResponseRules.h"
#include "net/TransferFailure.h"
#include "util/Translated.h"

namespace {

// How long one wait on the network lasts before the cancel flag and the
// limits are looked at again.
constexpr int PollIntervalMs = 50;
// A picture's buffer between curl and the 1024-byte reads, and curl's own
// receive block. The buffer is larger than one receive so that a refill rarely
// has to park data inside curl.
constexpr qsizetype BodyBufferSize = 512 * 1024;
constexpr long CurlReceiveSize = 256 * 1024;
constexpr long MaxRedirects = 10;

} // namespace

TCurlTransfer::TCurlTransfer(const std::atomic<bool> *cancel, const QByteArray &userAgent,
                             const TNetLimits &limits, const QByteArray &certificates)
    : m_cancel(cancel), m_limits(limits), m_certificates(certificates), m_userAgent(userAgent)
{
}

TCurlTransfer::~TCurlTransfer()
{
    Release();
}

size_t TCurlTransfer::onHeader(char *data, size_t size, size_t count, void *self)
{
    const size_t length = size * count;
    // Any other count than length makes curl end the transfer.
    return static_cast<TCurlTransfer *>(self)->header(data, length) ? length : 0;
}

int TCurlTransfer::onProgress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<TCurlTransfer *>(self)->Cancelled() ? 1 : 0; // non-zero aborts the transfer
}

size_t TCurlTransfer::onBody(char *data, size_t size, size_t count, void *self)
{
    return static_cast<TCurlTransfer *>(self)->body(data, size * count);
}

// False when the headers have grown past MaxHeaderBytes: the request ends.
bool TCurlTransfer::header(const char *line, size_t length)
{
    m_bytesSeen += length;
    m_headerBytes += qint64(length);
    if (m_headerBytes > MaxHeaderBytes) {
        m_headersTooLarge = true;
        return false;
    }
    // Trailers of a chunked body come this way too; they belong to no header set.
    if (m_response.final)
        return true;

    if (m_response.take(line, length) && refusesCodings()) {
        // The request ends here, without a final response.
        m_response.final = false;
        m_codingRefused = true;
        return false;
    }
    return true;
}

// Every field of that name of the latest response, as curl keeps them: while
// the headers come, the response they belong to. curl 7.88 trims blanks
// (space, tab) before a value and white space after it, but gives an empty
// field as a lone CR: trimmed again, a value reads as the whole line would.
QList<QByteArray> TCurlTransfer::latestFields(const char *name) const
{
    QList<QByteArray> values;
    curl_header *field = nullptr;
    for (size_t i = 0; curl_easy_header(m_easy, name, i, CURLH_HEADER, -1, &field) == CURLHE_OK; ++i)
        values.append(QByteArray(field->value).trimmed());
    return values;
}

// What curl would inflate beyond what was asked for ends the request at the
// end of a response's headers, before any of its body: a transfer coding
// (pictures too), and for a page a content coding whose window is larger
// than zlib's (NetLimits.h). A picture's content coding curl leaves alone.
bool TCurlTransfer::refusesCodings() const
{
    return HasUnaskedTransferCoding(latestFields("Transfer-Encoding")) ||
           (m_kind == TRequestKind::Page && HasContentCodingBeyondZlib(latestFields("Content-Encoding")));
}

size_t TCurlTransfer::body(const char *data, size_t length)
{
    m_bytesSeen += length;
    // The bytes up to the caller's limit are kept; past it the transfer ends.
    size_t take = length;
    if (m_bodyLimit >= 0 && m_bodyBytes + qint64(length) > m_bodyLimit)
        take = size_t(m_bodyLimit - m_bodyBytes);
    if (m_blockSink) {
        if (take > 0 && !(*m_blockSink)(data, qint64(take))) {
            m_sinkRefused = true;
            return 0; // any other count than length ends the transfer
        }
    } else if (m_sink) {
        append(*m_sink, data, take);
    } else {
        if (m_readPos == m_held.size()) {
            m_held.resize(0); // drained: start again at the front, keeping the room
            m_readPos = 0;
        }
        if (m_kind == TRequestKind::Picture && m_held.size() + qsizetype(take) > BodyBufferSize &&
            Available() > 0) {
            if (m_readPos > 0) {
                std::memmove(m_held.data(), m_held.constData() + m_readPos, Available());
                m_held.resize(qsizetype(Available()));
                m_readPos = 0;
            }
            if (m_held.size() + qsizetype(take) > BodyBufferSize) {
                // Full: curl keeps this block until the reads have drained
                // the buffer. It stops receiving meanwhile, and a picture's
                // blocks are never inflated (Start, header), so what it
                // keeps is the rest of one receive block at most.
                m_paused = true;
                return CURL_WRITEFUNC_PAUSE;
            }
        }
        append(m_held, data, take);
    }
    m_bodyBytes += qint64(take);
    if (take < length) {
        m_bodyTooLarge = true;
        return 0; // any other count than length ends the transfer
    }
    return length;
}

// Makes room for the rest of the body as announced, when that is within the
// limit; otherwise (no length, or a compressed page, which inflates past it)
// by doubling, so that a body that comes in many blocks is moved a few times
// only, but never past what the limit lets still come: a page's buffer ends
// no larger than the limit, whatever it inflates from. (With the program's
// large blocks mapped (util/HeapArenas.h) a growing buffer is remapped, not
// copied.)
void TCurlTransfer::append(QByteArray &into, const char *data, size_t count) const
{
    const qsizetype needed = into.size() + qsizetype(count);
    if (needed > into.capacity()) {
        qsizetype room = std::max(needed, 2 * into.capacity());
        if (m_bodyLimit >= 0) {
            const qint64 left = m_bodyLimit - m_bodyBytes;
            const qint64 announced = ContentLength() - m_bodyBytes;
            room = announced >= qint64(count) && announced <= left
                       ? into.size() + qsizetype(announced)
                       : std::min(room, into.size() + qsizetype(left));
        }
        into.reserve(room);
    }
    into.append(data, qsizetype(count));
}

void TCurlTransfer::Reset()
{
    m_held.resize(0);
    m_readPos = 0;
    m_sink = nullptr;
    m_blockSink = nullptr;
    m_sinkRefused = false;
    m_paused = false;
    m_bytesSeen = 0;
    m_headerBytes = m_bodyBytes = 0;
    m_headersTooLarge = m_bodyTooLarge = m_codingRefused = false;
    m_response = {};
    m_transferDone = false;
    m_transferResult = CURLE_OK;
    m_failure = TNetFailure::None;
    m_failureText.clear();
}

void TCurlTransfer::SetConditions(const QByteArray &etag, const QByteArray &lastModified)
{
    m_ifNoneMatch = IsSendableValidator(etag) ? "If-None-Match: " + etag : QByteArray();
    m_ifModifiedSince =
        IsSendableValidator(lastModified) ? "If-Modified-Since: " + lastModified : QByteArray();
}

int TCurlTransfer::deadlineMs() const
{
    return m_kind == TRequestKind::Page ? m_limits.pageDeadlineMs : m_limits.pictureDeadlineMs;
}

bool TCurlTransfer::Start(const QByteArray &url)
{
    m_started = Clock::now();
    CURLSH *caches = SharedCurlCaches(); // sets curl up on the first call
    m_easy = curl_easy_init();
    m_multi = ThreadConnections();
    if (!m_easy || !m_multi || !caches) {
        const char *missing = !m_easy ? "easy" : !m_multi ? "multi" : "share";
        qCWarning(lcNet) << "no request made for" << url << "- curl gave no" << missing << "handle";
        return false;
    }
    // A picture's buffer has room for BodyBufferSize; a page's grows with
    // its body (body).
    if (m_kind == TRequestKind::Picture)
        m_held.reserve(BodyBufferSize);

    askFor(url);
    setLimits();
    setConnection(caches);
    const CURLMcode added = curl_multi_add_handle(m_multi, m_easy);
    if (added != CURLM_OK)
        qCWarning(lcNet) << "no request made for" << url
                         << "- curl_multi_add_handle:" << curl_multi_strerror(added);
    return added == CURLM_OK;
}

void TCurlTransfer::askFor(const QByteArray &url)
{
    curl_easy_setopt(m_easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(m_easy, CURLOPT_MAXREDIRS, MaxRedirects);
    curl_easy_setopt(m_easy, CURLOPT_USERAGENT, m_userAgent.constData());
    if (m_kind == TRequestKind::Page) {
        // The encodings zlib inflates (NetLimits.h); the body callback, and
        // so the body limit, sees the inflated bytes. Pictures are asked for
        // as they are stored.
        curl_easy_setopt(m_easy, CURLOPT_ACCEPT_ENCODING, PageEncodings);
        for (const QByteArray *line : {&m_ifNoneMatch, &m_ifModifiedSince})
            if (!line->isEmpty())
                m_requestHeaders = curl_slist_append(m_requestHeaders, line->constData());
        curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_requestHeaders);
    }
    // A proxy's CONNECT answer is not one of the responses the caller asks about.
    curl_easy_setopt(m_easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &TCurlTransfer::onHeader);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &TCurlTransfer::onBody);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
}

void TCurlTransfer::setLimits()
{
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    // A request ended while its name lookup still runs (a cancel, a close)
    // leaves the lookup's thread to finish alone instead of waiting for it.
    curl_easy_setopt(m_easy, CURLOPT_QUICK_EXIT, 1L);
    // curl asks its progress callback now and then, inside its own work too
    // (a name lookup, a TLS handshake, a resumed block): a cancel ends the
    // transfer there as well as in the wait below.
    curl_easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &TCurlTransfer::onProgress);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS, long(m_limits.connectTimeoutMs));
    // A trickle: fewer bytes a second than the floor for the whole window
    // ends the request (curl does not count the time a paused transfer
    // waits for the caller's reads).
    if (m_limits.lowSpeedBytesPerSecond > 0) {
        curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_LIMIT, long(m_limits.lowSpeedBytesPerSecond));
        curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_TIME,
                         long(std::max(1, (m_limits.lowSpeedWindowMs + 999) / 1000)));
    }
    // The whole request, redirects included, ends at its deadline.
    curl_easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, long(deadlineMs()));
}

void TCurlTransfer::setConnection(CURLSH *caches)
{
    curl_easy_setopt(m_easy, CURLOPT_OPENSOCKETFUNCTION, &OpenCloseOnExecSocket);
    curl_easy_setopt(m_easy, CURLOPT_BUFFERSIZE, CurlReceiveSize);
    // A connection is reused only when its answer ended cleanly: curl closes
    // one whose transfer was abandoned or failed midway.
    curl_easy_setopt(m_easy, CURLOPT_SHARE, caches);
    curl_easy_setopt(m_easy, CURLOPT_MAXAGE_CONN, MaxIdleSeconds);
    if (!m_certificates.isEmpty())
        curl_easy_setopt(m_easy, CURLOPT_CAINFO, m_certificates.constData());
}

void TCurlTransfer::collectDone()
{
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy) {
            m_transferDone = true;
            m_transferResult = message->data.result;
        }
    }
}

TCurlTransfer::Outcome TCurlTransfer::WaitForNetwork(bool opening)
{
    const auto stallTimeout = std::chrono::milliseconds(m_limits.stallTimeoutMs);
    auto lastProgress = Clock::now();
    quint64 seen = m_bytesSeen;
    for (;;) {
        if (Cancelled()) {
            Fail(TNetFailure::Cancelled, Translated("TransferFailure", "cancelled"));
            return Outcome::Failed;
        }

        int running = 0;
        if (const CURLMcode code = curl_multi_perform(m_multi, &running); code != CURLM_OK) {
            qCWarning(lcNet) << "curl_multi_perform:" << curl_multi_strerror(code)
                             << "- shown as an internal error";
            Fail(TNetFailure::Other, Translated("TransferFailure", "internal error of the internet client"));
            return Outcome::Failed;
        }
        collectDone();

        if (opening ? m_response.final : Available() > 0)
            return Outcome::Data;
        if (m_transferDone) {
            if (m_transferResult != CURLE_OK) {
                failTransfer(m_transferResult);
                return Outcome::Failed;
            }
            if (opening && m_response.code == 0) {
                Fail(TNetFailure::BadResponse, Translated("TransferFailure", "no readable answer"));
                return Outcome::Failed;
            }
            return Outcome::End;
        }

        // No byte for the stall timeout, in any phase: connecting, the
        // headers, a redirect's body and the body alike. (curl's low-speed
        // limit, set in Start, ends a trickle; it counts whole seconds.)
        const auto now = Clock::now();
        if (m_bytesSeen != seen) {
            seen = m_bytesSeen;
            lastProgress = now;
        } else if (now - lastProgress >= stallTimeout) {
            Fail(TNetFailure::Stalled, opening ? Translated("TransferFailure", "no answer in time")
                                               : Translated("TransferFailure", "the server stopped sending"));
            return Outcome::Failed;
        }

        if (const CURLMcode code = curl_multi_poll(m_multi, nullptr, 0, PollIntervalMs, nullptr);
            code != CURLM_OK) {
            qCWarning(lcNet) << "curl_multi_poll:" << curl_multi_strerror(code)
                             << "- shown as an internal error";
            Fail(TNetFailure::Other, Translated("TransferFailure", "internal error of the internet client"));
            return Outcome::Failed;
        }
    }
}

std::optional<QByteArray> TCurlTransfer::FinalField(const char *name) const
{
    curl_header *field = nullptr;
    if (curl_easy_header(m_easy, name, 0, CURLH_HEADER, -1, &field) != CURLHE_OK)
        return std::nullopt;
    return QByteArray(field->value).trimmed(); // as latestFields
}

// curl's length may be a redirect's: only a final response that has one counts.
qint64 TCurlTransfer::ContentLength() const
{
    curl_off_t length = -1;
    if (FinalField("Content-Length") &&
        curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        return length;
    return -1;
}

// curl keeps the latest Retry-After of the whole chain, a redirect's too, so
// only a final response that has one counts; of several, curl reads the last.
std::optional<qint64> TCurlTransfer::RetryAfterSeconds() const
{
    const QList<QByteArray> values = latestFields("Retry-After");
    curl_off_t seconds = 0;
    if (values.isEmpty() || curl_easy_getinfo(m_easy, CURLINFO_RETRY_AFTER, &seconds) != CURLE_OK)
        return std::nullopt;
    return RetryAfterWait(seconds, values.last());
}

long TCurlTransfer::ResponseCode() const
{
    long code = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

QByteArray TCurlTransfer::EffectiveUrl() const
{
    const char *url = nullptr;
    if (curl_easy_getinfo(m_easy, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url)
        return QByteArray();
    return QByteArray(url);
}

size_t TCurlTransfer::Take(char *buffer, size_t size)
{
    const size_t count = std::min(size, Available());
    std::memcpy(buffer, m_held.constData() + m_readPos, count);
    m_readPos += qsizetype(count);
    return count;
}

void TCurlTransfer::ResumeIfPaused()
{
    if (!m_paused)
        return;
    m_paused = false;
    // curl completes no transfer while it holds a block back, but it may end
    // one on a failure (the deadline, a cancel) in the turn that held it
    // back: that failure is the read's, and the block is lost. Resuming an
    // ended transfer would only bring curl's complaint about the call.
    collectDone();
    if (m_transferDone) {
        if (m_transferResult != CURLE_OK)
            failTransfer(m_transferResult);
        else
            Fail(TNetFailure::BodyCutShort, Translated("TransferFailure", "the answer ended early"));
        return;
    }
    // curl hands the block over from inside this call; when the body callback
    // refuses it (past the body limit), the transfer fails here, not in a
    // later wait.
    const CURLcode result = curl_easy_pause(m_easy, CURLPAUSE_CONT);
    if (result != CURLE_OK)
        failTransfer(result);
}

TCurlTransfer::Outcome TCurlTransfer::ReadAll(QByteArray &body)
{
    // Room for the body as announced when it is within the limit (a
    // compressed page's buffer grows from there); otherwise it grows as the
    // body comes (append).
    const qint64 length = ContentLength();
    const qsizetype before = body.size();
    const qsizetype held = qsizetype(Available());
    qsizetype room = before + held;
    if (m_bodyLimit >= 0 && length > m_bodyBytes && length <= m_bodyLimit)
        room += qsizetype(length - m_bodyBytes);
    // What came with the headers (much of a page, since curl reads on while
    // the socket has more, and a compressed block inflates whole) stays in
    // its buffer, which becomes body's: it is moved, never copied, and
    // body's own bytes go in front of it.
    QByteArray whole = std::move(m_held);
    m_held = QByteArray();
    const qsizetype from = m_readPos;
    m_readPos = 0;
    whole.reserve(std::max(room, from + held));
    whole.resize(std::max(before, from) + held);
    std::memmove(whole.data() + before, whole.constData() + from, size_t(held));
    std::memcpy(whole.data(), body.constData(), size_t(before));
    whole.resize(before + held);
    body = std::move(whole);

    if (m_failure != TNetFailure::None)
        return Outcome::Failed;
    if (!m_easy)
        return Outcome::End;
    // From here on the body callback appends to body itself: a block curl
    // held back, then everything after it.
    m_sink = &body;
    ResumeIfPaused();
    const Outcome outcome = m_failure != TNetFailure::None ? Outcome::Failed : WaitForNetwork(false);
    m_sink = nullptr;
    return outcome;
}

TCurlTransfer::Outcome TCurlTransfer::ReadInto(const TBodySink &sink)
{
    // What came with the headers, or was left by the reads before, goes first.
    if (Available() > 0) {
        const bool taken = sink(m_held.constData() + m_readPos, qint64(Available()));
        m_readPos = m_held.size();
        if (!taken) {
            Fail(TNetFailure::Cancelled, Translated("TransferFailure", "cancelled"));
            return Outcome::Failed;
        }
    }
    if (m_failure != TNetFailure::None)
        return Outcome::Failed;
    if (!m_easy)
        return Outcome::End;
    // From here on the body callback hands the blocks to sink: one curl held
    // back, then everything after it.
    m_blockSink = &sink;
    ResumeIfPaused();
    const Outcome outcome = m_failure != TNetFailure::None ? Outcome::Failed : WaitForNetwork(false);
    m_blockSink = nullptr;
    return outcome;
}

void TCurlTransfer::Fail(TNetFailure why, const QString &text)
{
    m_failure = why;
    m_failureText = text;
}

// Sorts a failed transfer into the kinds the callers act on. Called while the
// handle still holds its details.
void TCurlTransfer::failTransfer(CURLcode result)
{
    // A block the caller's sink refused ends the read as a cancel does: the
    // caller knows why it refused.
    if (m_sinkRefused || (result == CURLE_ABORTED_BY_CALLBACK && Cancelled())) {
        Fail(TNetFailure::Cancelled, Translated("TransferFailure", "cancelled"));
        return;
    }
    long osError = 0;
    curl_easy_getinfo(m_easy, CURLINFO_OS_ERRNO, &osError);
    // curl's own clock starts a moment after ours and may round: a timeout
    // within a tenth of a second of the deadline is the deadline's.
    const bool pastDeadline =
        Clock::now() - m_started + std::chrono::milliseconds(100) >= std::chrono::milliseconds(deadlineMs());
    // A timeout on an open connection before the deadline is curl's low-speed limit.
    curl_off_t connectedUs = 0;
    curl_easy_getinfo(m_easy, CURLINFO_CONNECT_TIME_T, &connectedUs);
    const TTransferFailure why =
        TransferFailure(result, {osError, m_response.followingRedirect, m_headersTooLarge, m_codingRefused,
                                 m_bodyTooLarge, m_bodyLimit, pastDeadline, deadlineMs(), connectedUs > 0});
    qCWarning(lcNet).nospace() << "request for " << EffectiveUrl() << " failed: curl code " << int(result)
                               << " (" << curl_easy_strerror(result) << "), system error " << osError
                               << ", shown as " << why.text;
    Fail(why.failure, why.text);
}

void TCurlTransfer::Release()
{
    // The thread's multi handle stays, and with it the connection when the
    // answer ended cleanly; curl closes one left midway.
    if (m_multi && m_easy)
        curl_multi_remove_handle(m_multi, m_easy);
    if (m_easy)
        curl_easy_cleanup(m_easy);
    curl_slist_free_all(m_requestHeaders);
    m_easy = nullptr;
    m_multi = nullptr;
    m_requestHeaders = nullptr;
}

void TCurlTransfer::End()
{
    Release();
    m_held = QByteArray();
    m_readPos = 0;
    m_paused = false;
}
