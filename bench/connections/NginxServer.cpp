// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "NginxServer.h"

#include <algorithm>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QStandardPaths>

#include "Loopback.h"

namespace {

// Runs a private nginx as a child process and works out from its access log how long a run took
// and how many connections it used. The constructor picks two ports, writes the configuration,
// starts the process and returns once both ports accept connections or a step has failed. A caller
// then takes logMark() before a run and hands it to runSince() afterwards, which reads just the
// log lines added in between. The limit below applies separately to the process start and to the
// wait for the ports.
constexpr int StartLimitMs = 10000;

// A port nobody listens on right now.
int FreePort()
{
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Binding to port 0 lets the kernel choose a port, which getsockname then reports; 0 is
    // returned if any call fails.
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    int port = 0;
    if (probe >= 0 && bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (probe >= 0)
        close(probe);
    return port;
}

bool Accepts(int port)
{
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = LoopbackAddress(port);
    const bool connected =
        probe >= 0 && ::connect(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (probe >= 0)
        close(probe);
    return connected;
}

} // namespace

TNginxServer::TNginxServer(const QString &root, const QString &dir, const QString &certificate, const QString &key)
    : m_dir(dir)
{
    // The second lookup covers a user whose PATH lacks /usr/sbin, where Debian installs nginx.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("nginx")).isEmpty()
                                ? QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin")})
                                : QStandardPaths::findExecutable(QStringLiteral("nginx"));
    if (program.isEmpty()) {
        m_why = QStringLiteral("nginx not found; install it with: apt-get install nginx-light");
        return;
    }
    QDir().mkpath(dir + QStringLiteral("/temp"));
    const int httpPort = FreePort();
    const int httpsPort = FreePort();

    // One worker, in the foreground, as this user; every request logged with
    // its connection's serial number.
    QFile config(dir + QStringLiteral("/nginx.conf"));
    if (!config.open(QIODevice::WriteOnly)) {
        m_why = QStringLiteral("cannot write ") + config.fileName();
        return;
    }
    // With daemon and master process off, the QProcess child is the server itself, so its state
    // and the signals sent to it are the server's. The first three fields of log_format are read
    // by position in runSince() and must stay in this order.
    config.write(QStringLiteral(R"(daemon off;
master_process off;
worker_processes 1;
pid %1/nginx.pid;
error_log %1/error.log warn;
events { worker_connections 1024; }
http {
    log_format connections '$connection $msec $request_time $status $body_bytes_sent $request_uri';
    access_log %1/access.log connections;
    client_body_temp_path %1/temp/body;
    proxy_temp_path %1/temp/proxy;
    fastcgi_temp_path %1/temp/fastcgi;
    uwsgi_temp_path %1/temp/uwsgi;
    scgi_temp_path %1/temp/scgi;
    default_type application/octet-stream;
    sendfile on;
    keepalive_timeout 65s;
    keepalive_requests 1000;
    server {
        listen 127.0.0.1:%2;
        root %3;
    }
    server {
        listen 127.0.0.1:%4 ssl;
        ssl_certificate %5;
        ssl_certificate_key %6;
        ssl_session_cache shared:BENCH:1m;
        root %3;
    }
}
)")
                     .arg(dir)
                     .arg(httpPort)
                     .arg(root)
                     .arg(httpsPort)
                     .arg(certificate, key)
                     .toUtf8());
    config.close();

    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->start(program, {QStringLiteral("-p"), dir, QStringLiteral("-e"), dir + QStringLiteral("/error.log"),
                               QStringLiteral("-c"), config.fileName()});
    if (!m_process->waitForStarted(StartLimitMs)) {
        m_why = QStringLiteral("nginx did not start");
        return;
    }
    QElapsedTimer clock;
    clock.start();
    // A started process may not be listening yet, so both ports are tried every 10 ms; an nginx
    // that exits early, say over its configuration, ends the wait at once.
    while (!(Accepts(httpPort) && Accepts(httpsPort))) {
        if (clock.elapsed() > StartLimitMs || m_process->state() != QProcess::Running) {
            QFile log(dir + QStringLiteral("/error.log"));
            log.open(QIODevice::ReadOnly);
            m_why = QStringLiteral("nginx is not listening: ") + QString::fromUtf8(log.readAll()).trimmed();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Set only on success: after any earlier return both ports are still 0 and isRunning() is
    // false.
    m_httpPort = httpPort;
    m_httpsPort = httpsPort;
}

TNginxServer::~TNginxServer()
{
    // There is no process if the constructor gave up before creating one. Otherwise nginx gets 5 s
    // to end by itself before it is killed, and the last wait collects it.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000))
            m_process->kill();
        m_process->waitForFinished(5000);
    }
}

qint64 TNginxServer::logMark() const
{
    return QFile(m_dir + QStringLiteral("/access.log")).size();
}

TNginxServer::TRunLog TNginxServer::runSince(qint64 mark, int requests) const
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Each pass reads again from mark and counts from zero, since nginx logs a request when it
        // ends and the client may be done before the line is there.
        QFile log(m_dir + QStringLiteral("/access.log"));
        QList<QByteArray> lines;
        if (log.open(QIODevice::ReadOnly) && log.seek(mark))
            lines = log.readAll().split('\n');
        TRunLog run;
        QSet<QByteArray> connections;
        double first = 0, last = 0;
        for (const QByteArray &line : std::as_const(lines)) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() < 3)
                continue;
            // The line is stamped at the request's end, so its start is found by subtraction: an
            // end of 100.250 and a duration of 0.040 give 100.210.
            const double end = fields[1].toDouble();
            const double start = end - fields[2].toDouble();
            // Lines stand in order of completion, not arrival, hence the minimum; the first line
            // sets both bounds because the initial 0 would always win it.
            first = run.requests == 0 ? start : std::min(first, start);
            last = run.requests == 0 ? end : std::max(last, end);
            ++run.requests;
            connections.insert(fields[0]);
        }
        run.connections = int(connections.size());
        run.first = first;
        run.last = last;
        run.seconds = last - first;
        // After the time limit the result may hold fewer requests than asked for, so callers must
        // check the count.
        if (run.requests >= requests || clock.elapsed() > 2000)
            return run;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
