// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalSocket;

// The copy of the program that takes the links of a later start, and how
// that start hands its links over: a local socket in the user's runtime
// folder (XDG_RUNTIME_DIR, which only the user may enter; the socket itself
// only the user may reach), one for each settings file (HandoverSocketPath),
// so that copies run with other settings stay apart.
//
// A message is "QVXL", the payload's length in 4 bytes (big-endian), and the
// payload: each link in UTF-8, ended by a NUL byte (no argument of a command
// line holds one). The listening copy reads at most the bounds of
// app/HandedLinks.h, answers one byte 'Y' once it has taken the links and
// closes the connection; anything else, or a message not whole in time, is
// refused by closing the connection without an answer.
//
// Main's thread (the window's): Start before the event loop, the rest from it.
class TLinkHandover final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TLinkHandover)

public:
    enum class TStart {
        HandedOver, // a running copy took the links: this start ends
        Listening,  // this copy takes the links of later starts
        OwnCopy,    // another copy listens, or the socket cannot be made
    };

    explicit TLinkHandover(QString socketPath, QObject *parent = nullptr);
    ~TLinkHandover() override;

    // At start: with links, hands them to the copy that listens on the socket
    // when one does and answers within HandoverAnswerWaitMs. Else this copy
    // listens, unless a live one does; a socket left by a copy that ended
    // without removing it is taken over. Two starts at once take turns under
    // a lock file beside the socket.
    TStart Start(const QStringList &links);

    // No more links are taken (the event loop ends).
    void StopListening();

signals:
    // A later start's links, as it gave them.
    void linksArrived(const QStringList &links);

private:
    bool handOver(QLocalSocket &socket, const QStringList &links);
    bool listen();
    void takeConnections();

    const QString m_socketPath;
    // The connections being read; before the server, whose children they are.
    int m_connections = 0;
    QLocalServer m_server;
};

// The socket for the copies that use settingsFile: a name made from the
// user's id and the file's absolute path, in the user's runtime folder.
QString HandoverSocketPath(const QString &settingsFile);
