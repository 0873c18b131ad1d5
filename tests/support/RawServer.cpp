// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "RawServer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <QHash>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long the server waits for a request's head before it gives up on it.
constexpr int HeadTimeoutMs = 5000;
// How often the accept loop looks at the stop flag.
constexpr int PollMs = 50;

// The request's head, up to its empty line; empty when none came.
QByteArray ReadHead(int fd)
{
    QByteArray head;
    char buffer[4096];
    // The search covers all bytes received so far, so an empty line split between two reads is
    // still found.
    while (!head.contains("\r\n\r\n")) {
        pollfd wait{fd, POLLIN, 0};
        if (poll(&wait, 1, HeadTimeoutMs) <= 0)
            return QByteArray();
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return QByteArray();
        head.append(buffer, got);
    }
    return head;
}

// Writes bytes unless the client has gone or the server stops; false then.
bool WriteAll(int fd, const QByteArray &bytes, const std::atomic<bool> &stopping)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        if (stopping)
            return false;
        pollfd wait{fd, POLLOUT, 0};
        // The short wait brings the loop back to the stop flag even when the client reads nothing.
        // A timeout leaves revents at 0, which leads to the continue below.
        if (poll(&wait, 1, PollMs) < 0)
            return false;
        if (!(wait.revents & POLLOUT)) {
            if (wait.revents & (POLLERR | POLLHUP))
                return false;
            continue;
        }
        // MSG_NOSIGNAL makes a write to a closed connection an error instead of a SIGPIPE that
        // could end the test process. MSG_DONTWAIT keeps send from blocking past the stop flag. It
        // may take only some of the bytes, so done moves on by what was sent.
        const ssize_t sent =
            send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (sent <= 0)
            return false;
        done += sent;
    }
    return true;
}

// Waits ms, or less when the server stops; false then.
bool Pause(int ms, const std::atomic<bool> &stopping)
{
    // Sleeps in slices to notice a stop early: 120 ms becomes 50, 50 and 20. With ms at 0 it only
    // reports the flag.
    for (int left = ms; left > 0 && !stopping; left -= PollMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(PollMs, left)));
    return !stopping;
}

} // namespace

struct TRawServer::Private
{
    int listener = -1;
    int port = 0;
    std::thread thread;
    std::atomic<bool> stopping{false};

    // Guards answers, counts and connections, which the accept thread, the connection threads and
    // the test's calls share.
    mutable std::mutex mutex;
    QHash<QString, TScript> answers;
    QHash<QString, int> counts;
    std::vector<std::thread> connections;

    void serve(int fd)
    {
        const QByteArray head = ReadHead(fd);
        // "GET /path?query HTTP/1.1"
        const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
        // An empty head gives a single empty word, so such a connection is dropped without being
        // counted.
        if (words.size() < 2)
            return;
        QByteArray target = words[1];
        // "/a?x=1" is counted and looked up as "/a".
        if (const qsizetype query = target.indexOf('?'); query >= 0)
            target.truncate(query);
        const QString path = QString::fromLatin1(target);
        TScript answer;
        answer.bytes = QByteArrayLiteral("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        {
            // The script is copied under the lock and written after it, so an endless answer
            // blocks nobody and a later setScript affects only later requests. Counting comes
            // before writing: a client that has its answer finds its request counted.
            std::lock_guard lock(mutex);
            ++counts[path];
            answer = answers.value(path, answer);
        }
        if (!WriteAll(fd, answer.bytes, stopping))
            return;
        // repeat wins over hold when both are set.
        if (!answer.repeat.isEmpty()) {
            while (Pause(answer.gapMs, stopping) && WriteAll(fd, answer.repeat, stopping)) {
            }
        } else if (answer.hold) {
            while (Pause(PollMs, stopping)) {
            }
        }
    }

    void run()
    {
        while (!stopping) {
            pollfd wait{listener, POLLIN, 0};
            if (poll(&wait, 1, PollMs) <= 0)
                continue;
            const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // Finished threads stay in the list until the destructor joins them.
            std::lock_guard lock(mutex);
            connections.emplace_back([this, fd] {
                serve(fd);
                shutdown(fd, SHUT_RDWR);
                close(fd);
            });
        }
    }
};

TRawServer::TRawServer() : d(std::make_unique<Private>())
{
    d->listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which asks the system for a free one; getsockname then reads which it
    // gave.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (d->listener < 0 || bind(d->listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(d->listener, 16) != 0 ||
        getsockname(d->listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        qFatal("TRawServer: cannot listen on 127.0.0.1");
    d->port = ntohs(address.sin_port);
    // Started last, because run() uses the listener without a lock.
    d->thread = std::thread([this] { d->run(); });
}

TRawServer::~TRawServer()
{
    // The order matters: once the accept thread has ended, nothing adds to connections, so the
    // list can be walked without the lock. The listener closes after its last poll.
    d->stopping = true;
    d->thread.join();
    for (std::thread &connection : d->connections)
        connection.join();
    close(d->listener);
}

QString TRawServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port) + path;
}

void TRawServer::setAnswer(const QString &path, const QByteArray &bytes)
{
    // A fresh script also clears any repeat or hold set for the path before.
    TScript script;
    script.bytes = bytes;
    setScript(path, script);
}

void TRawServer::setScript(const QString &path, const TScript &script)
{
    std::lock_guard lock(d->mutex);
    d->answers.insert(path, script);
}

int TRawServer::requestCount(const QString &path) const
{
    std::lock_guard lock(d->mutex);
    // 0 for a path not requested yet. Requests are counted without their query, so path must not
    // carry one.
    return d->counts.value(path);
}
