// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

#include "net/NetLimits.h"

// The User-Agent sent when nobody set another (settings.ini may).
inline constexpr const char *DefaultUserAgent = "Quorvex/1.3";

class TCurlTransfer;

// What a request fetches, which sets how it is asked for: a thread page may
// come compressed (the body limit counts the bytes it inflates to) and ends
// after the page deadline; a picture comes as it is stored and ends after the
// picture deadline (TNetLimits).
enum class TRequestKind { Picture, Page };

// Why a request or the read of its body failed.
enum class TNetFailure {
    None,
    Cancelled,       // the cancel flag was set
    BadUrl,          // the URL is malformed or not http/https; it can never work
    RefusedRedirect, // a redirect leads to a scheme other than http/https; it can never work
    RedirectLoop,    // more redirects than the client follows
    NoConnection,    // the host cannot be resolved or the connection is refused
    ConnectTimeout,  // no connection within the connect timeout
    Stalled,         // no byte came for the stall timeout (in any phase)
    TooSlow,         // bytes came, but slower on average than the low-speed floor
    TooLarge,        // the body is larger than the limit the caller set
    TooLong,         // the request ran past its deadline
    BadResponse,     // not readable HTTP (status line, headers), or in an encoding not asked for
    BodyCutShort,    // the body ended before its announced length
    ConnectionLost,  // the connection broke
    Other,           // any other failure of the transfer (TLS, memory, ...)
};

// Takes one block of a body as it comes (ReadInto); false refuses it.
using TBodySink = std::function<bool(const char *data, qint64 size)>;

// A blocking HTTP client for one GET request, used only from worker threads;
// one object belongs to one thread at a time, and every call below is made on
// that thread (the static setters excepted). It follows redirects (those
// libcurl follows: a 3xx with an empty Location is a final answer), speaks
// http and https only (redirects included), uses the proxy environment
// variables and never asks the user anything. Every request ends, whatever
// the server does: the rules of TNetLimits (connect timeout, stall timeout,
// low-speed floor) hold in every phase, the headers are capped at
// MaxHeaderBytes and the body at the caller's limit. A cancel flag, when
// given (any thread may set it), ends a waiting open or read within a
// fraction of a second. Every request names the program in its User-Agent
// header. Its sockets are close-on-exec, so no program the user starts
// inherits a connection.
//
// A body is read in pieces (Read), whole (ReadAll: a page), or handed on
// block by block as curl receives it (ReadInto: a picture, to disk as it
// comes). Below the 1024-byte pieces of Read it receives from the network in
// larger blocks. The final response's fields are those libcurl keeps
// (curl_easy_header): the first of each name, blanks around trimmed.
// How a client asks: with which User-Agent, under which limits, trusting
// which authorities. A plain value, given to each client.
struct TClientOptions
{
    QString UserAgent; // empty: the program's default agent (DefaultUserAgent)
    TNetLimits Limits;
    QByteArray
        CertificateFile; // a PEM file of authorities to trust instead of the system's; empty: the system's
};

class TInternetClient final
{
public:
    explicit TInternetClient(const std::atomic<bool> *cancel = nullptr, const TClientOptions &options = {});
    ~TInternetClient();
    TInternetClient(const TInternetClient &) = delete;
    TInternetClient &operator=(const TInternetClient &) = delete;

    // The most body bytes the caller takes (none: no limit but the counters').
    // A final response that announces more fails Open; a body that runs past
    // it fails Read; either way with TooLarge. Set before Open.
    void SetBodyLimit(qint64 bytes);

    // What the next Open fetches (a picture unless set). Set before Open.
    void SetKind(TRequestKind kind);

    // Asks only for a page changed since the answer that carried these
    // validators: If-None-Match and If-Modified-Since with them as they came
    // (either may be empty, and is then not sent). An unchanged page is
    // answered 304 without a body. Set before Open; values unfit for a
    // header (control characters, longer than MaxValidatorBytes) are not sent.
    void SetConditions(const QByteArray &etag, const QByteArray &lastModified);

    // Sends the request and waits for the final response's headers. False when
    // the URL cannot be opened; Failure() tells why.
    bool Open(const QString &url);

    // The final response's status code as text ("200", "404"); false if none.
    bool StatusCode(QString &text) const;
    // Content-Length of the final response; false when it had none.
    bool ContentLength(qint64 &length) const;
    // Content-Disposition of the final response; false when it had none.
    bool ContentDisposition(QString &text) const;
    // The wait the final response's Retry-After asks for, in seconds, as
    // libcurl reads it (ResponseRules.h, RetryAfterWait: any form of an HTTP
    // date and any time zone curl knows; 0 for a date past and for a value
    // curl cannot read); false when it had none.
    bool RetryAfter(qint64 &seconds) const;
    // The final response's ETag and Last-Modified, fit to be sent back with
    // SetConditions; empty when it had none (or none fit).
    QByteArray ETag() const;
    QByteArray LastModified() const;
    // The address the final response came from, after redirects (the one
    // opened when there were none); empty before a successful Open. The
    // page's links are relative to it.
    QString EffectiveUrl() const;

    // Reads up to size bytes (at most 1024) of the body into buffer. Returns
    // the byte count: 0 at the end of the body and on a failure (stall, cancel,
    // broken connection); ReadFailed() tells which, Failure() why. A picture
    // is held in a buffer of fixed size between reads; a page's buffer grows
    // to take a whole compressed block as it inflates (up to the body limit),
    // so a page is best read with ReadAll.
    qint64 Read(char *buffer, qint64 size);
    // Reads the rest of the body into body (appended), up to the body limit,
    // until the body ends, the read fails or is cancelled; false on a failure
    // (ReadFailed()/Failure() tell why, TooLarge past the limit). A page's
    // bytes go from curl straight into body, never held back.
    //
    // body gets room for the announced length when that is within the limit,
    // and grows by doubling otherwise, but never to more than its size before
    // the call plus the limit: a page read holds at most MaxPageBytes whatever
    // it inflates from (NetLimits.h). On a failure body holds what came
    // before it, which is not the whole body. After the body's end (or a
    // failed Read) it appends nothing and tells how the read ended. Called
    // on the client's thread like the rest; the cancel flag, set from any
    // thread, ends it within a fraction of a second (Cancelled).
    bool ReadAll(QByteArray &body);
    // Hands the rest of the body to sink, block by block as it comes: first
    // what the client holds already (what came with the headers, or was left
    // by Read), then each block straight from curl's write callback (up to
    // its receive block of 256 KiB; a chunked body chunk by chunk), never
    // held back; until the body ends, the read fails or is cancelled, or sink
    // refuses a block. False unless the body ended (ReadFailed()/Failure()
    // tell why, TooLarge past the body limit). A refused block ends the
    // request as a cancel does (Cancelled): the caller knows why it refused.
    // sink runs on the client's thread, inside this call, and must not call
    // the client. The cancel flag, set from any thread, ends a waiting read
    // within a fraction of a second. After the body's end (or a failed read)
    // it hands nothing on and tells how the read ended.
    bool ReadInto(const TBodySink &sink);
    bool ReadFailed() const;

    // Why the last Open or Read failed; None while nothing failed.
    TNetFailure Failure() const;
    // The same in plain words for the user ("connection refused", "host not
    // found", "the server stopped sending"); empty while nothing failed.
    QString FailureText() const;

    // Ends the request; also done by the destructor.
    void Close();

    static constexpr qint64 PieceSize = 1024;

private:
    // True after a successful Open; else the read fails ("nothing to read"
    // unless Open told why).
    bool readable();

    // The request on the wire (net/CurlTransfer.h).
    std::unique_ptr<TCurlTransfer> m_transfer;
    // What the caller has been told of the request: Open succeeded; the body
    // ended (or the request was closed); the last Open or Read failed.
    bool m_opened = false;
    bool m_ended = false;
    bool m_failed = false;
    // The final response's fields, read once Open has them.
    long m_responseCode = 0; // 0: none readable
    qint64 m_contentLength = -1;
    std::optional<QString> m_disposition;
    std::optional<qint64> m_retryAfter;
    QByteArray m_etag;
    QByteArray m_lastModified;
    QString m_effectiveUrl;
};
