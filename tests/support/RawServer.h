// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

// A server on 127.0.0.1 and a free port that answers each request with the
// bytes the test gave for its path, exactly as they are: for answers no HTTP
// library would send (a NUL byte in a header, a negative Content-Length, more
// body than announced, no status line), or that never end (a trickle, an
// endless body, a body that stops). It reads a request's head, writes the
// answer and closes the connection; each connection on a thread of its own. A
// path without an answer gets a 404 with an empty body. Every method may be
// called from any thread; the destructor ends every answer still going.
class TRawServer final
{
public:
    // An answer in two parts: bytes at once, then repeat again and again,
    // waiting gapMs before each, until the client goes or the server ends.
    // With hold (and no repeat), the connection stays open and silent after
    // bytes until the server ends.
    struct TScript
    {
        QByteArray bytes;
        QByteArray repeat;
        int gapMs = 0;
        bool hold = false;
    };

    TRawServer();
    ~TRawServer();
    TRawServer(const TRawServer &) = delete;
    TRawServer &operator=(const TRawServer &) = delete;

    // "http://127.0.0.1:<port>" followed by path.
    QString url(const QString &path) const;

    // The answer for path (its query is ignored).
    void setAnswer(const QString &path, const QByteArray &bytes);
    void setScript(const QString &path, const TScript &script);

    int requestCount(const QString &path) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
