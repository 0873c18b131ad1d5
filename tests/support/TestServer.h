// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <memory>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// An HTTP server inside the test process, on 127.0.0.1 and a free port. It
// listens from construction until destruction, answers GET requests from its
// own threads by the routes the test sets, and counts what it receives.
//
// Every method may be called from any thread. The destructor ends stalled and
// slowly streaming responses, so it returns promptly whatever is in flight.
class TTestServer final
{
public:
    // The answer for one path.
    struct TRoute
    {
        int status = 200;
        QByteArray body;
        // Extra response headers; a "Content-Type" given here replaces the default
        // application/octet-stream. With an "ETag" the route answers 304 to a
        // request whose If-None-Match is that ETag; with a "Last-Modified",
        // to one without If-None-Match whose If-Modified-Since is exactly it.
        QList<QPair<QByteArray, QByteArray>> headers;
        // Sends the body chunked, without a Content-Length.
        bool chunked = false;
        // The Content-Length to announce instead of the body's size (>= 0). A larger
        // value makes a body that ends too early: the connection closes after it.
        qint64 contentLengthOverride = -1;
        // Closes the connection after this many body bytes (>= 0).
        qint64 closeAfter = -1;
        // Waits this long before answering, or until releaseStalls().
        int delayMs = 0;
        // Waits this long between two body pieces.
        int bodyDelayMs = 0;
        // The size of the pieces the body is sent in.
        int pieceSize = 64 * 1024;
        // Sends this many body bytes (>= 0), then waits until releaseStalls() or
        // the server's end.
        qint64 stallAfter = -1;
        // Answers 302 with this Location and the headers above; status and body are
        // then ignored.
        QString redirectTo;
    };

    // requestsPerConnection: how many requests one connection may carry
    // (keep-alive); by default one, so that no worker sits on an idle
    // connection and the server stops promptly.
    explicit TTestServer(int requestsPerConnection = 1);
    ~TTestServer();
    TTestServer(const TTestServer &) = delete;
    TTestServer &operator=(const TTestServer &) = delete;

    int port() const;
    // "http://127.0.0.1:<port>" followed by path.
    QString url(const QString &path) const;

    // Routes are matched by the request's path (its query is ignored). A path
    // without a route gets a 404 with a short body.
    void setRoute(const QString &path, const TRoute &route);
    void removeRoute(const QString &path);

    // Lets every request that has arrived so far go on past its delayMs and its
    // stallAfter.
    void releaseStalls();

    // A header of the latest request for path (its name in any case); null
    // when there was no such request or header.
    QByteArray requestHeader(const QString &path, const QByteArray &name) const;

    // Counts since the start or the last resetCounts().
    int requestCount(const QString &path) const;
    int totalRequests() const;
    // The connections the requests came on (told apart by the client's port).
    int connectionCount() const;
    // Requests being answered right now: from their arrival until the last piece
    // of the response is handed to the socket (so a client that has the whole
    // response never finds its request still counted) or the response is dropped.
    int concurrentRequests() const;
    // The highest concurrentRequests() seen.
    int maxConcurrentRequests() const;
    void resetCounts();

    // Waits until at least count requests for path have arrived in all.
    bool waitForRequest(const QString &path, int timeoutMs, int count = 1) const;
    // Waits until at least count responses have sent every byte before their
    // stallAfter and are held there.
    bool waitForStall(int timeoutMs, int count = 1) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
