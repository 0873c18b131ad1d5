// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "net/InternetClient.h"

#include <algorithm>

#include <QByteArray>

#include "net/CurlTransfer.h"
#include "net/ResponseHeaders.h"
#include "net/TransferFailure.h"
#include "util/Translated.h"
#include "util/myUtils.h"

namespace {

// True when url names a scheme and it is http or https. Anything else (no
// scheme, ftp, file, ...) libcurl is told to refuse anyway.
bool hasWebScheme(const QString &url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// A validator as the answer brought it, or empty when it cannot be sent back.
QByteArray sendableValidator(const std::optional<QByteArray> &value)
{
    // A missing field and one unfit to send both come out empty, so callers need only one test
    // before asking conditionally.
    return value && IsSendableValidator(*value) ? *value : QByteArray();
}

} // namespace

// The transfer is created here and never replaced, so the other methods use m_transfer without a
// null check. An empty UserAgent selects the default.
TInternetClient::TInternetClient(const std::atomic<bool> *cancel, const TClientOptions &options)
    : m_transfer(std::make_unique<TCurlTransfer>(
          cancel, options.UserAgent.isEmpty() ? QByteArray(DefaultUserAgent) : options.UserAgent.toUtf8(),
          options.Limits, options.CertificateFile))
{
}

// Defined here because the header only forward-declares TCurlTransfer, and unique_ptr needs the
// complete type to delete it.
TInternetClient::~TInternetClient()
{
    Close();
}

bool TInternetClient::Open(const QString &url)
{
    // Must come before the flags are cleared: Close sets m_ended, which would otherwise make the
    // new body look finished.
    Close();
    TCurlTransfer &transfer = *m_transfer;
    transfer.Reset();
    // Cleared before the first check that can fail, so a failed Open leaves nothing of the
    // previous answer behind.
    m_opened = m_ended = m_failed = false;
    m_responseCode = 0;
    m_contentLength = -1;
    m_disposition.reset();
    m_retryAfter.reset();
    m_etag.clear();
    m_lastModified.clear();
    m_effectiveUrl.clear();
    // Every failure of Open ends the request and frees curl's handles.
    const auto failed = [&] {
        m_ended = m_failed = true;
        transfer.Release();
        return false;
    };

    // Ordered so that a cancelled or malformed request fails before Start is called.
    if (transfer.Cancelled())
        transfer.Fail(TNetFailure::Cancelled, Translated("TransferFailure", "cancelled"));
    else if (!hasWebScheme(url))
        transfer.Fail(TNetFailure::BadUrl, Translated("TransferFailure", "not an http or https address"));
    else if (HoldsBlankOrControl(url)) // libcurl would refuse some and pass others on
        transfer.Fail(TNetFailure::BadUrl,
                      Translated("TransferFailure", "a blank or control character in the address"));
    else if (!transfer.Start(url.toUtf8()))
        transfer.Fail(TNetFailure::Other,
                      Translated("TransferFailure", "internal error of the internet client"));
    // One test covers every branch above, since each records its failure in the transfer.
    if (transfer.Failure() != TNetFailure::None)
        return failed();

    // True waits for the final headers; Read passes false to wait for body bytes. Only Failed
    // matters here, as an answer may have no body at all.
    if (transfer.WaitForNetwork(true) == TCurlTransfer::Outcome::Failed)
        return failed();

    m_contentLength = transfer.ContentLength();
    // A negative limit means none. With a limit of 1000, an announced 1000 passes and 1001 fails;
    // an unannounced length (-1) passes here and is held to the limit while the body is read.
    if (transfer.BodyLimit() >= 0 && m_contentLength > transfer.BodyLimit()) {
        transfer.Fail(TNetFailure::TooLarge, Translated("TransferFailure", "the answer is larger than ") +
                                                 SizeWords(transfer.BodyLimit()));
        return failed();
    }

    // Set only once the size is accepted, so a refused answer shows no status or fields. The
    // status itself is not judged: a 404 opens like a 200.
    m_opened = true;
    m_responseCode = transfer.ResponseCode();
    m_effectiveUrl = QString::fromUtf8(transfer.EffectiveUrl());
    if (m_effectiveUrl.isEmpty())
        m_effectiveUrl = url;
    // Left unset when the field is absent, which keeps that apart from a field with an empty
    // value.
    if (const std::optional<QByteArray> disposition = transfer.FinalField("Content-Disposition"))
        m_disposition = QString::fromUtf8(*disposition);
    m_retryAfter = transfer.RetryAfterSeconds();
    m_etag = sendableValidator(transfer.FinalField("ETag"));
    m_lastModified = sendableValidator(transfer.FinalField("Last-Modified"));
    return true;
}

bool TInternetClient::StatusCode(QString &text) const
{
    if (!m_opened || m_responseCode <= 0)
        return false;
    text = QString::number(m_responseCode);
    return true;
}

QString TInternetClient::EffectiveUrl() const
{
    return m_opened ? m_effectiveUrl : QString();
}

bool TInternetClient::ContentLength(qint64 &length) const
{
    // Zero is a real length and is reported; only -1 means none was announced.
    if (!m_opened || m_contentLength < 0)
        return false;
    length = m_contentLength;
    return true;
}

bool TInternetClient::ContentDisposition(QString &text) const
{
    if (!m_opened || !m_disposition)
        return false;
    text = *m_disposition;
    return true;
}

bool TInternetClient::RetryAfter(qint64 &seconds) const
{
    if (!m_opened || !m_retryAfter)
        return false;
    seconds = *m_retryAfter;
    return true;
}

bool TInternetClient::readable()
{
    if (m_opened)
        return true;
    m_failed = true;
    // A reason recorded by a failed Open is kept, not overwritten by the vaguer one.
    if (m_transfer->Failure() == TNetFailure::None)
        m_transfer->Fail(TNetFailure::Other, Translated("TransferFailure", "nothing to read"));
    return false;
}

qint64 TInternetClient::Read(char *buffer, qint64 size)
{
    TCurlTransfer &transfer = *m_transfer;
    // Returns 0 without marking a failure or touching the request.
    if (!buffer || size <= 0)
        return 0;
    if (!readable())
        return 0;

    // Held bytes are handed out before m_ended is looked at, so what arrived ahead of a failure
    // still reaches the caller.
    if (transfer.Available() == 0) {
        if (m_ended)
            return 0;
        // The buffer is drained: curl may hand over a block it holds back,
        // or refuse it past the body limit (what came before it is read first).
        transfer.ResumeIfPaused();
        // With bytes still held, this call returns them although m_failed is already set; later
        // calls drain the rest, then m_ended makes them return 0.
        if (transfer.Failure() != TNetFailure::None) {
            m_ended = m_failed = true;
            if (transfer.Available() == 0)
                return 0;
        } else if (transfer.Available() == 0) {
            const TCurlTransfer::Outcome outcome = transfer.WaitForNetwork(false);
            // Any outcome but Data ends the body; only Failed makes it an error, so a normal end
            // returns 0 with ReadFailed() false.
            if (outcome != TCurlTransfer::Outcome::Data) {
                m_ended = true;
                m_failed = outcome == TCurlTransfer::Outcome::Failed;
                return 0;
            }
        }
    }
    // A size of 4096 yields at most 1024 bytes, and one of 100 at most 100. The cast cannot wrap,
    // since size is known to be positive.
    return qint64(transfer.Take(buffer, std::min(size_t(size), size_t(PieceSize))));
}

bool TInternetClient::ReadAll(QByteArray &body)
{
    if (!readable())
        return false;
    if (m_ended)
        return !m_failed;
    // Whatever the outcome, the body is used up: a second call returns the same result and appends
    // nothing.
    m_ended = true;
    m_failed = m_transfer->ReadAll(body) == TCurlTransfer::Outcome::Failed;
    return !m_failed;
}

bool TInternetClient::ReadInto(const TBodySink &sink)
{
    if (!readable())
        return false;
    if (m_ended)
        return !m_failed;
    // Set before sink runs, as the rest of the body is consumed by this one call even if sink
    // refuses a block.
    m_ended = true;
    m_failed = m_transfer->ReadInto(sink) == TCurlTransfer::Outcome::Failed;
    return !m_failed;
}

bool TInternetClient::ReadFailed() const
{
    // Can be true while Read still has bytes to hand out, so it is conclusive only once Read has
    // returned 0.
    return m_failed;
}

TNetFailure TInternetClient::Failure() const
{
    return m_transfer->Failure();
}

QString TInternetClient::FailureText() const
{
    return m_transfer->FailureText();
}

void TInternetClient::Close()
{
    m_transfer->End();
    // m_opened and m_failed stay as they were: the status and header fields can still be asked for
    // after closing, until the next Open.
    m_ended = true;
}

void TInternetClient::SetBodyLimit(qint64 bytes)
{
    m_transfer->SetBodyLimit(bytes);
}

void TInternetClient::SetKind(TRequestKind kind)
{
    m_transfer->SetKind(kind);
}

void TInternetClient::SetConditions(const QByteArray &etag, const QByteArray &lastModified)
{
    m_transfer->SetConditions(etag, lastModified);
}

QByteArray TInternetClient::ETag() const
{
    return m_opened ? m_etag : QByteArray();
}

QByteArray TInternetClient::LastModified() const
{
    return m_opened ? m_lastModified : QByteArray();
}
