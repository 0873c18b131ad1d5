// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "app/LinkHandover.h"

#include <functional>
#include <optional>
#include <utility>

#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include "app/HandedLinks.h"
#include "app/Log.h"

namespace {

const QByteArray Magic = QByteArrayLiteral("QVXL");
// Magic's four bytes, then the length's four; read() takes the length from offset 4, so a Magic of
// another size needs both numbers changed.
constexpr qsizetype HeaderBytes = 4 + 4;
// A start holds the lock while it hands its links over or starts listening.
constexpr int StartLockWaitMs = HandoverAnswerWaitMs + 2000;
// What a connection's socket reads ahead of the message check at most.
constexpr qint64 ReadAheadBytes = 64 * 1024;

// An expired deadline gives 0, not a negative number, which Qt's wait functions would take as no
// time limit.
int remainingMs(const QDeadlineTimer &deadline)
{
    return int(deadline.remainingTime());
}

// The link "a:b" makes a payload of 4 bytes with its NUL, so the length bytes are 0, 0, 0, 4 and
// the whole message is 12 bytes.
QByteArray message(const QStringList &links)
{
    QByteArray payload;
    for (const QString &link : links) {
        payload += link.toUtf8();
        payload += '\0';
    }
    char length[4];
    qToBigEndian(quint32(payload.size()), length);
    return Magic + QByteArray(length, 4) + payload;
}

// The payload's links; none when a link is not ended or a bound is broken.
std::optional<QStringList> payloadLinks(QByteArrayView payload)
{
    // With the last byte known to be NUL, indexOf below finds an end for every link and never
    // gives -1.
    if (payload.isEmpty() || payload.back() != '\0')
        return std::nullopt;
    QStringList links;
    qsizetype begin = 0;
    while (begin < payload.size()) {
        const qsizetype end = payload.indexOf('\0', begin);
        // A UTF-16 unit takes at most 3 bytes in UTF-8, so a link over 3 * 2048 = 6144 bytes is
        // too long for certain and need not be decoded. One of 6000 ASCII bytes passes here and is
        // caught by CheckLinkBounds below.
        if (links.size() == MaxHandedLinks || end - begin > 3 * MaxHandedLinkLength)
            return std::nullopt;
        links.append(QString::fromUtf8(payload.sliced(begin, end - begin)));
        begin = end + 1;
    }
    if (CheckLinkBounds(links) != TLinkBound::Kept)
        return std::nullopt;
    return links;
}

// One connection to the socket: its message read within the bounds, then
// its links given to taken. It goes (deleteLater) once the connection ends.
class TIncomingLinks final : public QObject
{
public:
    // The socket's parent, the server, becomes this object's parent, and the socket then becomes
    // its child. Deleting this object thus deletes the socket, and the server deletes both if it
    // goes first. connections has to outlive the object, whose destructor counts it down.
    TIncomingLinks(QLocalSocket *socket, int &connections, std::function<void(const QStringList &)> taken)
        : QObject(socket->parent()), m_socket(socket), m_connections(connections), m_taken(std::move(taken))
    {
        ++m_connections;
        m_socket->setParent(this);
        m_socket->setReadBufferSize(ReadAheadBytes);
        connect(m_socket, &QLocalSocket::disconnected, this, &QObject::deleteLater);
        connect(m_socket, &QLocalSocket::readyRead, this, &TIncomingLinks::read);
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this] { refuse("not whole in time"); });
        m_deadline.start(HandoverMessageWaitMs);
        // This may already accept or refuse the message, so it comes after the timer and the
        // signals are set up. Both ways delete the object only later, from the event loop, never
        // inside its constructor.
        read(); // bytes may have come with the connection
    }
    ~TIncomingLinks() override { --m_connections; }
    Q_DISABLE_COPY_MOVE(TIncomingLinks)

private:
    // Runs for each batch of bytes and gathers them in m_message; it returns without a verdict
    // while the header or the payload is incomplete, and m_deadline limits that wait.
    void read()
    {
        // One byte past the bound tells a message too long.
        m_message += m_socket->read(HeaderBytes + MaxHandoverMessageBytes + 1 - m_message.size());
        if (m_message.size() < HeaderBytes)
            return;
        if (!m_message.startsWith(Magic))
            return refuse("not a message of links");
        const quint32 length = qFromBigEndian<quint32>(m_message.constData() + 4);
        // The announced length is tested as soon as the header is there, so a message too long is
        // refused without waiting for its payload.
        if (length > quint32(MaxHandoverMessageBytes))
            return refuse("longer than the bound");
        if (m_message.size() > HeaderBytes + qsizetype(length))
            return refuse("more bytes than it announced");
        if (m_message.size() < HeaderBytes + qsizetype(length))
            return;
        const std::optional<QStringList> links = payloadLinks(QByteArrayView(m_message).sliced(HeaderBytes));
        if (!links)
            return refuse("links not ended, too many or too long");

        // The verdict is reached: neither the timer nor further bytes may start another one. The
        // disconnected signal stays connected, as it deletes this object.
        m_deadline.stop();
        disconnect(m_socket, &QLocalSocket::readyRead, this, nullptr);
        m_socket->write("Y", 1);
        m_socket->disconnectFromServer(); // once the answer is written
        // Comes last, after the answer is queued, so the sender's answer does not depend on what
        // the receiver of the links does first.
        m_taken(*links);
    }

    // The sender finds the connection closed without a 'Y', so its handOver returns false and it
    // goes on as its own copy.
    void refuse(const char *why)
    {
        qCInfo(lcApp) << "links handed over refused:" << why;
        m_deadline.stop();
        // abort() can emit disconnected, so the socket's signals are cut first and the deletion is
        // asked for once, below.
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
        deleteLater();
    }

    QLocalSocket *m_socket;
    int &m_connections;
    std::function<void(const QStringList &)> m_taken;
    QTimer m_deadline;
    QByteArray m_message;
};

} // namespace

TLinkHandover::TLinkHandover(QString socketPath, QObject *parent)
    : QObject(parent), m_socketPath(std::move(socketPath))
{
    // The option takes effect when the socket is made, so it has to be set before listen().
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &TLinkHandover::takeConnections);
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &TLinkHandover::StopListening);
}

// Closing a second time, after aboutToQuit has done so, does nothing.
TLinkHandover::~TLinkHandover()
{
    StopListening();
}

// Tries to connect first and listens only when that fails. The lock is held until the return, so
// of two starts at once the second finds the first already listening.
TLinkHandover::TStart TLinkHandover::Start(const QStringList &links)
{
    // HandoverSocketPath gives an empty path when there is no runtime folder; this copy then runs
    // without taking links.
    if (m_socketPath.isEmpty())
        return TStart::OwnCopy;
    QLockFile lock(m_socketPath + QStringLiteral(".lock"));
    if (!lock.tryLock(StartLockWaitMs))
        qCInfo(lcApp) << "the hand-over's lock" << lock.error() << "; going on without it";

    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (socket.waitForConnected(HandoverAnswerWaitMs)) {
        // A live copy listens; it takes this start's links, if any.
        if (!links.isEmpty() && handOver(socket, links))
            return TStart::HandedOver;
        // Reached without links to hand over, or when the other copy did not take them; this start
        // then keeps them. It does not listen, as the socket belongs to the live copy.
        socket.abort();
        return TStart::OwnCopy;
    }
    return listen() ? TStart::Listening : TStart::OwnCopy;
}

void TLinkHandover::StopListening()
{
    m_server.close(); // removes the socket
}

bool TLinkHandover::handOver(QLocalSocket &socket, const QStringList &links)
{
    // One deadline covers both loops, so writing and waiting together take at most
    // HandoverAnswerWaitMs. The waits block, as Start runs before the event loop.
    const QDeadlineTimer deadline(HandoverAnswerWaitMs);
    socket.write(message(links));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(remainingMs(deadline)))
            break;
    // Skipped when the message could not be written whole: no answer can come then, and getChar
    // below fails.
    while (socket.bytesAvailable() < 1 && socket.bytesToWrite() == 0)
        if (!socket.waitForReadyRead(remainingMs(deadline)))
            break;
    char answer = 0;
    if (socket.getChar(&answer) && answer == 'Y')
        return true;
    qCWarning(lcApp) << "the copy on" << m_socketPath << "took no links:" << socket.errorString();
    return false;
}

// Only for Start, after its connection attempt failed: removing the socket of a live copy would
// cut it off from later starts.
bool TLinkHandover::listen()
{
    // Nothing answered: a socket there is one a copy left when it ended.
    QLocalServer::removeServer(m_socketPath);
    if (m_server.listen(m_socketPath))
        return true;
    qCWarning(lcApp) << "links of later starts are not taken: no socket" << m_socketPath
                     << m_server.errorString();
    return false;
}

void TLinkHandover::takeConnections()
{
    // One newConnection signal may stand for several connections, so all that are pending are
    // taken.
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        if (m_connections >= MaxHandoverConnections) {
            qCInfo(lcApp) << "links handed over refused: over" << MaxHandoverConnections
                          << "connections at once";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // No pointer is kept: the object belongs to the server and deletes itself when its
        // connection ends. The server is a member of this class, so the captured this outlives it.
        new TIncomingLinks(socket, m_connections,
                           [this](const QStringList &links) { emit linksArrived(links); });
    }
}

QString HandoverSocketPath(const QString &settingsFile)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    const QFileInfo file(settingsFile);
    // The canonical path makes a symbolic link and its target share one socket. It is empty for a
    // file that does not exist yet, hence the absolute path then.
    const QString path = file.exists() ? file.canonicalFilePath() : file.absoluteFilePath();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(qulonglong(getuid())));
    hash.addData(QByteArrayView("\n", 1));
    hash.addData(path.toUtf8());
    // 16 hex digits of the hash keep the name at 32 characters with its slash, however long the
    // settings path is; the system allows a socket's path only about a hundred bytes.
    return folder + QStringLiteral("/quorvex-") + QString::fromLatin1(hash.result().toHex().left(16)) +
           QStringLiteral(".socket");
}
