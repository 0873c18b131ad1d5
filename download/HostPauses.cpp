#include "download/HostPauses.h"

#include <QUrl>

#include "download/AttemptOutcome.h"

THostPauses HostPauses;

void THostPauses::Pause(const QString &host, quint32 until)
{
    if (host.isEmpty())
        return;
    const auto found = m_until.find(host);
    // A later pause never shortens an earlier, longer one.
    if (found == m_until.end())
        m_until.insert(host, until);
    else if (quint32(until - *found) <= MaxRetryAfterMs)
        *found = until;
}

std::optional<quint32> THostPauses::PausedUntil(const QString &host, quint32 now)
{
    const auto found = m_until.find(host);
    if (found == m_until.end())
        return std::nullopt;
    if (TickReached(*found, now)) {
        m_until.erase(found);
        return std::nullopt;
    }
    return *found;
}

QString HostOfUrl(const QString &url)
{
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    const QString host = parsed.host().toLower();
    if (host.isEmpty())
        return QString();
    const int port = parsed.port(scheme == QLatin1String("https") ? 443 : 80);
    return scheme + QStringLiteral("://") + host + QLatin1Char(':') + QString::number(port);
}
