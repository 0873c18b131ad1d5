// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "download/HostPauses.h"

#include "util/TickCount.h"

void THostPauses::Pause(const QString &host, quint32 now, quint32 pauseMs)
{
    if (host.isEmpty())
        return;
    const quint32 until = now + pauseMs;
    const auto found = m_until.find(host);
    if (found == m_until.end())
        m_until.insert(host, until);
    else if (TickReached(*found, now) || quint32(*found - now) < pauseMs)
        *found = until; // a new pause never shortens a running, longer one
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
