#include "RawServer.h"

#include <atomic>
#include <mutex>
#include <thread>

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

void WriteAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        done += sent;
    }
}

} // namespace

struct TRawServer::Private
{
    int listener = -1;
    int port = 0;
    std::thread thread;
    std::atomic<bool> stopping{false};

    mutable std::mutex mutex;
    QHash<QString, QByteArray> answers;
    QHash<QString, int> counts;

    void serve(int fd)
    {
        const QByteArray head = ReadHead(fd);
        // "GET /path?query HTTP/1.1"
        const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
        if (words.size() < 2)
            return;
        QByteArray target = words[1];
        if (const qsizetype query = target.indexOf('?'); query >= 0)
            target.truncate(query);
        const QString path = QString::fromLatin1(target);
        QByteArray answer = QByteArrayLiteral("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        {
            std::lock_guard lock(mutex);
            ++counts[path];
            answer = answers.value(path, answer);
        }
        WriteAll(fd, answer);
    }

    void run()
    {
        while (!stopping) {
            pollfd wait{listener, POLLIN, 0};
            if (poll(&wait, 1, PollMs) <= 0)
                continue;
            const int fd = accept(listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            serve(fd);
            shutdown(fd, SHUT_RDWR);
            close(fd);
        }
    }
};

TRawServer::TRawServer() : d(std::make_unique<Private>())
{
    d->listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (d->listener < 0 || bind(d->listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(d->listener, 16) != 0 ||
        getsockname(d->listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        qFatal("TRawServer: cannot listen on 127.0.0.1");
    d->port = ntohs(address.sin_port);
    d->thread = std::thread([this] { d->run(); });
}

TRawServer::~TRawServer()
{
    d->stopping = true;
    d->thread.join();
    close(d->listener);
}

QString TRawServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port) + path;
}

void TRawServer::setAnswer(const QString &path, const QByteArray &bytes)
{
    std::lock_guard lock(d->mutex);
    d->answers.insert(path, bytes);
}

int TRawServer::requestCount(const QString &path) const
{
    std::lock_guard lock(d->mutex);
    return d->counts.value(path);
}
