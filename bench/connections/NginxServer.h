// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <memory>

#include <QByteArray>
#include <QProcess>
#include <QString>

// nginx (Debian's nginx-light or nginx) serving one folder on 127.0.0.1 over
// plain HTTP and over HTTPS, each on a free port, with keep-alive as it comes
// (up to 1000 requests per connection). Its configuration, logs and
// temporary files live in a folder of the caller's; the access log names the
// connection of every request, so the connections a run used can be counted.
// Made, used and destroyed on one thread.
class TNginxServer final
{
public:
    // root: the folder served; dir: where nginx keeps its files;
    // certificate and key: PEM files for the HTTPS port.
    TNginxServer(const QString &root, const QString &dir, const QString &certificate, const QString &key);
    ~TNginxServer();
    TNginxServer(const TNginxServer &) = delete;
    TNginxServer &operator=(const TNginxServer &) = delete;

    // False when nginx is missing or did not start; why() tells.
    bool isRunning() const { return m_httpPort > 0; }
    QString why() const { return m_why; }
    int httpPort() const { return m_httpPort; }
    int httpsPort() const { return m_httpsPort; }

    // What the access log tells about the requests of one run.
    struct TRunLog
    {
        int requests = 0;
        int connections = 0;
        // The arrival of the first request and the end of the last answer,
        // by the server's clock (seconds since the epoch, to the
        // millisecond), and the span between them.
        double first = 0;
        double last = 0;
        double seconds = 0;
    };

    // Where the access log ends now; the start of a run.
    qint64 logMark() const;
    // The requests logged since mark, once at least requests of them are in
    // the log (or 2 s have passed).
    TRunLog runSince(qint64 mark, int requests) const;

private:
    QString m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_httpPort = 0;
    int m_httpsPort = 0;
    QString m_why;
};
