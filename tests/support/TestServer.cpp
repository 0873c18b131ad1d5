// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "TestServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QHash>
#include <QSet>

#include <httplib.h>

namespace {

constexpr int WorkerThreads = 16;
constexpr const char *DefaultContentType = "application/octet-stream";

} // namespace

struct TTestServer::Private
{
    httplib::Server server;
    std::thread listener;
    int port = 0;

    mutable std::mutex mutex;
    // Signalled when a request arrives, stalls are released or the server stops.
    mutable std::condition_variable changed;
    QHash<QString, TRoute> routes;
    QHash<QString, int> counts;
    // The headers of the latest request of each path, names in lower case.
    QHash<QString, QHash<QByteArray, QByteArray>> lastHeaders;
    int total = 0;
    QSet<int> clientPorts;
    int concurrent = 0;
    int maxConcurrent = 0;
    int stalled = 0; // responses waiting at their stallAfter now
    quint64 releaseGeneration = 0;
    bool stopping = false;

    void handle(const httplib::Request &request, httplib::Response &response);
    void finishRequest();
    // Sleeps up to ms, or less when given a release number and a release
    // follows it; false when the server stops meanwhile.
    bool pause(int ms, const quint64 *generation = nullptr);
    // Holds a stalled response until a release later than generation; false
    // when the server stops instead.
    bool waitForRelease(quint64 generation);

    struct ResponseState;
};

// One response in flight. It leaves the concurrency count exactly once: just
// before its last byte is handed to the socket (so a client that has seen the
// whole answer never finds it still counted), or when the response is dropped.
struct TTestServer::Private::ResponseState
{
    Private *server;
    TRoute route;
    quint64 generation;
    std::atomic<bool> finished{false};

    ResponseState(Private *owner, TRoute answer, quint64 releaseGeneration)
        : server(owner), route(std::move(answer)), generation(releaseGeneration)
    {
    }
    ~ResponseState() { finish(); }

    void finish()
    {
        if (!finished.exchange(true))
            server->finishRequest();
    }

    // The body bytes that are sent before the connection ends or the body is complete.
    qint64 sendable() const
    {
        const qint64 size = route.body.size();
        return route.closeAfter >= 0 ? std::min(size, route.closeAfter) : size;
    }

    // Waits as the route asks before the piece at offset; false when the server stops.
    bool paceBefore(qint64 offset)
    {
        if (route.stallAfter >= 0 && offset >= route.stallAfter && !server->waitForRelease(generation))
            return false;
        return offset == 0 || route.bodyDelayMs <= 0 || server->pause(route.bodyDelayMs);
    }

    qint64 pieceAt(qint64 offset, qint64 limit) const
    {
        qint64 piece = std::min<qint64>({qint64(std::max(route.pieceSize, 1)), sendable() - offset, limit});
        if (route.stallAfter > offset)
            piece = std::min(piece, route.stallAfter - offset);
        return piece;
    }

    // One call of the Content-Length provider: sends one piece, or drops the
    // connection when the body ends before the announced length.
    bool providePiece(qint64 offset, qint64 length, qint64 announced, httplib::DataSink &sink)
    {
        if (offset >= sendable() || !paceBefore(offset)) {
            finish();
            return false;
        }
        const qint64 piece = pieceAt(offset, length);
        if (offset + piece >= announced)
            finish();
        return sink.write(route.body.constData() + offset, size_t(piece));
    }

    // One call of the chunked provider: one piece, the closing chunk, or a drop.
    bool provideChunk(qint64 offset, httplib::DataSink &sink)
    {
        if (offset >= sendable()) {
            finish();
            if (route.closeAfter >= 0)
                return false;
            sink.done();
            return true;
        }
        if (!paceBefore(offset)) {
            finish();
            return false;
        }
        return sink.write(route.body.constData() + offset, size_t(pieceAt(offset, sendable())));
    }
};

void TTestServer::Private::handle(const httplib::Request &request, httplib::Response &response)
{
    const QString path = QString::fromStdString(request.path);
    TRoute route;
    bool known = false;
    quint64 generation = 0;
    {
        std::lock_guard lock(mutex);
        ++counts[path];
        ++total;
        clientPorts.insert(request.remote_port);
        QHash<QByteArray, QByteArray> &headers = lastHeaders[path];
        headers.clear();
        for (const auto &[name, value] : request.headers)
            headers.insert(QByteArray::fromStdString(name).toLower(), QByteArray::fromStdString(value));
        ++concurrent;
        maxConcurrent = std::max(maxConcurrent, concurrent);
        const auto found = routes.constFind(path);
        if (found != routes.cend()) {
            route = *found;
            known = true;
        }
        generation = releaseGeneration;
    }
    changed.notify_all();

    auto state = std::make_shared<ResponseState>(this, route, generation);
    if (!known) {
        response.status = 404;
        response.set_content("no such path", "text/plain");
        state->finish();
        return;
    }
    if (route.delayMs > 0 && !pause(route.delayMs, &generation)) {
        response.status = 503;
        state->finish();
        return;
    }

    std::string contentType = DefaultContentType;
    bool unchanged = false; // the request's validators match the route's
    for (const auto &[name, value] : std::as_const(route.headers)) {
        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            contentType = value.toStdString();
        else
            response.set_header(name.toStdString(), value.toStdString());
        if (name.compare("ETag", Qt::CaseInsensitive) == 0 && request.has_header("If-None-Match"))
            unchanged = request.get_header_value("If-None-Match") == value.toStdString();
        else if (name.compare("Last-Modified", Qt::CaseInsensitive) == 0 && !request.has_header("If-None-Match") &&
                 request.has_header("If-Modified-Since"))
            unchanged = request.get_header_value("If-Modified-Since") == value.toStdString();
    }
    if (unchanged) {
        response.status = 304;
        state->finish();
        return;
    }
    if (!route.redirectTo.isEmpty()) {
        response.status = 302;
        response.set_header("Location", route.redirectTo.toStdString());
        state->finish();
        return;
    }
    response.status = route.status;

    const auto released = [state](bool) { state->finish(); };
    if (route.chunked) {
        response.set_chunked_content_provider(
            contentType,
            [state](size_t offset, httplib::DataSink &sink) {
                return state->provideChunk(qint64(offset), sink);
            },
            released);
        return;
    }
    const qint64 announced =
        route.contentLengthOverride >= 0 ? route.contentLengthOverride : route.body.size();
    if (announced == 0) {
        // A provider with length 0 would mean "no length" to the library.
        response.set_content(std::string(), contentType);
        state->finish();
        return;
    }
    response.set_content_provider(
        size_t(announced), contentType,
        [state, announced](size_t offset, size_t length, httplib::DataSink &sink) {
            return state->providePiece(qint64(offset), qint64(length), announced, sink);
        },
        released);
}

void TTestServer::Private::finishRequest()
{
    std::lock_guard lock(mutex);
    --concurrent;
}

bool TTestServer::Private::pause(int ms, const quint64 *generation)
{
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::milliseconds(ms),
                     [&] { return stopping || (generation && releaseGeneration != *generation); });
    return !stopping;
}

bool TTestServer::Private::waitForRelease(quint64 generation)
{
    std::unique_lock lock(mutex);
    ++stalled;
    changed.notify_all();
    changed.wait(lock, [&] { return stopping || releaseGeneration != generation; });
    --stalled;
    return !stopping;
}

TTestServer::TTestServer(int requestsPerConnection) : d(std::make_unique<Private>())
{
    d->server.new_task_queue = [] { return new httplib::ThreadPool(WorkerThreads); };
    d->server.set_keep_alive_max_count(size_t(std::max(requestsPerConnection, 1)));
    // An idle kept-alive connection holds a worker until this runs out, also
    // while the server stops.
    d->server.set_keep_alive_timeout(1);
    d->server.Get(".*", [this](const httplib::Request &request, httplib::Response &response) {
        d->handle(request, response);
    });
    d->port = d->server.bind_to_any_port("127.0.0.1");
    if (d->port <= 0)
        qFatal("TTestServer: cannot bind to 127.0.0.1");
    d->listener = std::thread([this] { d->server.listen_after_bind(); });
    // stop() only takes effect once the accept loop runs.
    while (!d->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TTestServer::~TTestServer()
{
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->changed.notify_all();
    d->server.stop();
    d->listener.join();
}

int TTestServer::port() const
{
    return d->port;
}

QString TTestServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port) + path;
}

void TTestServer::setRoute(const QString &path, const TRoute &route)
{
    std::lock_guard lock(d->mutex);
    d->routes.insert(path, route);
}

void TTestServer::removeRoute(const QString &path)
{
    std::lock_guard lock(d->mutex);
    d->routes.remove(path);
}

void TTestServer::releaseStalls()
{
    {
        std::lock_guard lock(d->mutex);
        ++d->releaseGeneration;
    }
    d->changed.notify_all();
}

QByteArray TTestServer::requestHeader(const QString &path, const QByteArray &name) const
{
    std::lock_guard lock(d->mutex);
    return d->lastHeaders.value(path).value(name.toLower());
}

int TTestServer::requestCount(const QString &path) const
{
    std::lock_guard lock(d->mutex);
    return d->counts.value(path);
}

int TTestServer::totalRequests() const
{
    std::lock_guard lock(d->mutex);
    return d->total;
}

int TTestServer::connectionCount() const
{
    std::lock_guard lock(d->mutex);
    return int(d->clientPorts.size());
}

int TTestServer::concurrentRequests() const
{
    std::lock_guard lock(d->mutex);
    return d->concurrent;
}

int TTestServer::maxConcurrentRequests() const
{
    std::lock_guard lock(d->mutex);
    return d->maxConcurrent;
}

void TTestServer::resetCounts()
{
    std::lock_guard lock(d->mutex);
    d->counts.clear();
    d->total = 0;
    d->clientPorts.clear();
    d->maxConcurrent = d->concurrent;
}

bool TTestServer::waitForRequest(const QString &path, int timeoutMs, int count) const
{
    std::unique_lock lock(d->mutex);
    return d->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return d->counts.value(path) >= count; });
}

bool TTestServer::waitForStall(int timeoutMs, int count) const
{
    std::unique_lock lock(d->mutex);
    return d->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return d->stalled >= count; });
}
