#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

// A server on 127.0.0.1 and a free port that answers each request with the
// bytes the test gave for its path, exactly as they are: for answers no HTTP
// library would send (a NUL byte in a header, a negative Content-Length, more
// body than announced, no status line). It reads a request's head, writes the
// answer and closes the connection; one connection at a time. A path without
// an answer gets a 404 with an empty body. Every method may be called from any
// thread.
class TRawServer final
{
public:
    TRawServer();
    ~TRawServer();
    TRawServer(const TRawServer &) = delete;
    TRawServer &operator=(const TRawServer &) = delete;

    // "http://127.0.0.1:<port>" followed by path.
    QString url(const QString &path) const;

    // The answer for path (its query is ignored).
    void setAnswer(const QString &path, const QByteArray &bytes);

    int requestCount(const QString &path) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
