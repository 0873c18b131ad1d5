#pragma once

#include <atomic>
#include <memory>

#include <QString>

// A blocking HTTP client for one GET request, used only from worker threads.
// It follows redirects, speaks http and https only (redirects included), uses
// the proxy environment variables, never asks the user anything, and gives up
// on a connect that takes too long or a transfer that stalls. A cancel flag,
// when given, ends a waiting open or read within a fraction of a second.
//
// Below the 1024-byte pieces it hands out, it receives from the network in
// larger blocks.
class TInternetClient final
{
public:
    explicit TInternetClient(const std::atomic<bool> *cancel = nullptr);
    ~TInternetClient();
    TInternetClient(const TInternetClient &) = delete;
    TInternetClient &operator=(const TInternetClient &) = delete;

    // Sends the request and waits for the final response's headers. False when
    // the URL cannot be opened: not http(s), no such host, refused, timed out,
    // cancelled.
    bool Open(const QString &url);

    // The final response's status code as text ("200", "404"); false if none.
    bool StatusCode(QString &text) const;
    // Content-Length of the final response; false when it had none.
    bool ContentLength(qint64 &length) const;
    // Content-Disposition of the final response; false when it had none.
    bool ContentDisposition(QString &text) const;

    // Reads up to size bytes (at most 1024) of the body into buffer. Returns
    // the byte count: 0 at the end of the body and on a failure (stall, cancel,
    // broken connection); ReadFailed() tells which.
    qint64 Read(char *buffer, qint64 size);
    bool ReadFailed() const;

    // Ends the request; also done by the destructor.
    void Close();

    // Timeouts for all clients created afterwards; tests set them short.
    static void SetTimeouts(int connectTimeoutMs, int stallTimeoutMs);
    static constexpr int DefaultConnectTimeoutMs = 30000;
    static constexpr int DefaultStallTimeoutMs = 60000;
    static constexpr qint64 PieceSize = 1024;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
