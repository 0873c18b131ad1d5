// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>
#include <chrono>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include <curl/curl.h>

#include "net/InternetClient.h"
#include "net/NetLimits.h"
#include "net/ResponseHeaders.h"

// One GET request on the wire, driven through libcurl: it starts the transfer,
// takes the headers and the body from curl's callbacks (the headers capped at
// MaxHeaderBytes, their fields kept by curl; the body at the caller's limit,
// kept in a buffer until it is taken, or put straight into the caller's buffer
// by ReadAll or handed to the caller's sink by ReadInto), waits for the
// network under the rules of TNetLimits (the stall timeout, ours since it
// counts milliseconds; curl's own low-speed limit, deadline and progress
// callback for the cancel), and sorts a failure into the kinds
// TInternetClient's callers act on. TInternetClient uses it; nothing else
// does.
//
// Threading contract: it belongs to its client, and so to the one worker
// thread using that client at a time. Every call, curl's callbacks included,
// runs on that thread, and a request from Start to Release on one thread,
// whose cache of connections it uses (ThreadConnections); the cancel flag is the only thing another thread
// touches (it sets it, this reads it).
class TCurlTransfer final
{
public:
    // What waiting for the network brought.
    enum class Outcome { Data, End, Failed };

    TCurlTransfer(const std::atomic<bool> *cancel, const QByteArray &userAgent, const TNetLimits &limits,
                  const QByteArray &certificates);
    ~TCurlTransfer();
    TCurlTransfer(const TCurlTransfer &) = delete;
    TCurlTransfer &operator=(const TCurlTransfer &) = delete;

    bool Cancelled() const { return m_cancel && m_cancel->load(); }

    // The most body bytes kept (negative: no limit); past it the transfer
    // ends with TooLarge.
    void SetBodyLimit(qint64 bytes) { m_bodyLimit = bytes; }
    qint64 BodyLimit() const { return m_bodyLimit; }
    // How the next Start asks (TInternetClient's SetKind and SetConditions);
    // kept like the body limit.
    void SetKind(TRequestKind kind) { m_kind = kind; }
    void SetConditions(const QByteArray &etag, const QByteArray &lastModified);

    // Forgets everything about an earlier request; the body buffer and the
    // body limit are kept.
    void Reset();
    // Sets up the handles for url and adds the transfer; false when curl
    // cannot (nothing has been sent then).
    bool Start(const QByteArray &url);

    // Drives the transfer until there is something for the caller: the final
    // headers (opening) or body bytes (reading), the end of the transfer, or a
    // failure (cancel, stall, a trickle below the floor, curl error), which
    // Failure() then tells. The caller's own time between reads counts
    // towards no limit but the deadline.
    Outcome WaitForNetwork(bool opening);

    // Where the responses being received stand (after an opening wait: the
    // final one).
    const TResponseHeaders &Response() const { return m_response; }
    // The final response's first field of that name, as curl keeps it, blanks
    // around trimmed; none when it has none. After an opening wait, until Release.
    std::optional<QByteArray> FinalField(const char *name) const;
    // Content-Length of the final response as curl read it; -1 when it had none.
    qint64 ContentLength() const;
    // The wait the final response's Retry-After asks for, in seconds
    // (ResponseRules.h, RetryAfterWait); none when it has none.
    std::optional<qint64> RetryAfterSeconds() const;
    // The final response's status code; 0 when none was read.
    long ResponseCode() const;
    // The address the final response came from, after redirects.
    QByteArray EffectiveUrl() const;

    // Received body bytes not yet taken. A picture's are held in a buffer of
    // fixed size: when it is full, curl holds the next block back and stops
    // receiving until the reads have drained it (ResumeIfPaused). A page's
    // are never held back inside curl, where a compressed block would go on
    // inflating into curl's own buffer: its buffer grows instead, up to the
    // body limit.
    size_t Available() const { return size_t(m_held.size() - m_readPos); }
    // Copies up to size of them into buffer; the count copied.
    size_t Take(char *buffer, size_t size);
    // When curl holds a block back because the buffer was full, lets it hand
    // the block over (into the drained buffer) and go on receiving. Failure()
    // tells when the block was refused (past the body limit) and the transfer
    // ended there, or when curl ended the transfer while it held the block.
    void ResumeIfPaused();
    // Appends the bytes not yet taken to body, then drives the transfer to its
    // end with the body callback appending to body itself (reserved from the
    // announced length when that is within the limit, else grown, never past
    // the limit): End, or Failed with Failure() telling why.
    Outcome ReadAll(QByteArray &body);
    // Hands the bytes not yet taken to sink, then drives the transfer to its
    // end with the body callback handing each block to sink: End, or Failed
    // with Failure() telling why (Cancelled when sink refused a block).
    Outcome ReadInto(const TBodySink &sink);

    // Why the request failed; None while nothing failed.
    TNetFailure Failure() const { return m_failure; }
    const QString &FailureText() const { return m_failureText; }
    void Fail(TNetFailure why, const QString &text);

    // Frees the handles: the transfer ends, and curl closes its connection
    // unless the answer ended cleanly.
    void Release();
    // Release, and the body bytes not yet taken are dropped.
    void End();

private:
    using Clock = std::chrono::steady_clock;

    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static size_t onBody(char *data, size_t size, size_t count, void *self);
    static int onProgress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    bool header(const char *line, size_t length);
    QList<QByteArray> latestFields(const char *name) const;
    bool refusesCodings() const;
    size_t body(const char *data, size_t length);
    void append(QByteArray &into, const char *data, size_t count) const;
    // Start's parts: what is asked for and how the answer comes back; the
    // rules that end the request; the connection and its caches.
    void askFor(const QByteArray &url);
    void setLimits();
    void setConnection(CURLSH *caches);
    void collectDone();
    void failTransfer(CURLcode result);
    int deadlineMs() const;

    const std::atomic<bool> *const m_cancel;
    const TNetLimits m_limits;
    const QByteArray m_certificates;
    const QByteArray m_userAgent;
    qint64 m_bodyLimit = -1;

    CURLM *m_multi = nullptr; // the thread's (ThreadConnections), not ours
    CURL *m_easy = nullptr;
    curl_slist *m_requestHeaders = nullptr;

    TRequestKind m_kind = TRequestKind::Picture;
    QByteArray m_ifNoneMatch; // whole header lines, empty for none
    QByteArray m_ifModifiedSince;
    Clock::time_point m_started; // of the request, for its deadline

    // Received body bytes not yet taken: m_held from m_readPos on.
    QByteArray m_held;
    qsizetype m_readPos = 0;
    // While ReadAll runs: the caller's body, which the body callback appends
    // to; while ReadInto runs: the caller's sink, which it hands each block.
    QByteArray *m_sink = nullptr;
    const TBodySink *m_blockSink = nullptr;
    bool m_sinkRefused = false;
    bool m_paused = false;

    // Counts every header and body byte curl delivers; the wait loop sees
    // progress by comparing it, so the callbacks need no clock.
    quint64 m_bytesSeen = 0;
    qint64 m_headerBytes = 0; // of every response of the request
    qint64 m_bodyBytes = 0;   // of the final response
    bool m_headersTooLarge = false;
    bool m_codingRefused = false; // our header callback refused an encoding not asked for
    bool m_bodyTooLarge = false;

    // Headers of the response being received; reset when a new one starts.
    TResponseHeaders m_response;

    bool m_transferDone = false;
    CURLcode m_transferResult = CURLE_OK;

    TNetFailure m_failure = TNetFailure::None;
    QString m_failureText;
};
