// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// openssl's own test server (s_server -www) on 127.0.0.1 and a free port, with
// a certificate for 127.0.0.1 made when it starts. Each connection gets one
// answer, a page that tells about the TLS session: "New, TLSv1.3, ..." or
// "Reused, TLSv1.3, ..." when the client resumed an earlier session. Started
// with posix_spawn (the test process has threads); ended with the object.
// One thread uses it.
class TTlsServer final
{
public:
    TTlsServer();
    ~TTlsServer();
    TTlsServer(const TTlsServer &) = delete;
    TTlsServer &operator=(const TTlsServer &) = delete;

    // False when openssl is missing or did not start.
    bool isRunning() const { return m_port > 0; }
    // "https://127.0.0.1:<port>" followed by path.
    QString url(const QString &path) const;
    // The certificate, for the client to trust.
    QByteArray certificateFile() const;

private:
    QTemporaryDir m_dir;
    int m_pid = -1;
    int m_out = -1;
    int m_port = 0;
};
