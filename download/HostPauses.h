// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <optional>

#include <QHash>
#include <QString>

// Hosts that asked for a pause: a 429, or a 503 with Retry-After, pauses
// every picture of that host, not only the one that was answered, so a board
// that limits its rate sees one request when the pause ends instead of the
// whole queue at once. A host is a scheme, a host name and a port
// ("http://i.varnel.org:80").
//
// Threading: the download queue's instance (DownloadQueue.h) is guarded by
// the queue's lock; the download worker pauses a host at the end of an
// attempt, the queue asks while it looks for the next picture, "Start
// Checking!" clears it.
class THostPauses final
{
public:
    // No picture of host is asked for pauseMs from the tick now.
    void Pause(const QString &host, quint32 now, quint32 pauseMs);

    // The tick until which host is paused; none when it is not (a pause that
    // has run out by now is forgotten).
    std::optional<quint32> PausedUntil(const QString &host, quint32 now);

    bool IsEmpty() const { return m_until.isEmpty(); }
    void Clear() { m_until.clear(); }

private:
    QHash<QString, quint32> m_until;
};
