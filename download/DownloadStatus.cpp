// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "download/DownloadStatus.h"

#include "core/SharedState.h"

namespace {

quint64 pack(quint32 high, quint32 low)
{
    return (quint64(high) << 32) | low;
}

} // namespace

void TDownloadStatus::changed()
{
    if (!m_watched.exchange(true))
        PostToWindow([](TWindowPort &port) { port.DownloadStatusChanged(); });
}

// One thread sets the values (the download worker's), so a value read back
// is the one it set last.
void TDownloadStatus::SetBar(int maximum, int position)
{
    const quint64 bar = pack(quint32(maximum), quint32(position));
    if (m_bar.exchange(bar) != bar)
        changed();
}

void TDownloadStatus::SetPosition(int position)
{
    const quint64 bar = m_bar.load();
    const quint64 moved = (bar & ~quint64(0xffffffffu)) | quint32(position);
    if (moved == bar)
        return;
    m_bar = moved;
    changed();
}

void TDownloadStatus::SetSpeed(quint32 bytes, quint32 elapsedMs)
{
    m_speed = pack(bytes, elapsedMs);
    changed();
}

void TDownloadStatus::ClearSpeed()
{
    if (m_speed.exchange(0) != 0)
        changed();
}

TDownloadStatus::TSnapshot TDownloadStatus::Read() const
{
    const quint64 bar = m_bar.load();
    const quint64 speed = m_speed.load();
    return {int(qint32(quint32(bar >> 32))), int(qint32(quint32(bar))), quint32(speed >> 32), quint32(speed)};
}

bool TDownloadStatus::Unwatched(const TSnapshot &shown)
{
    m_watched = false;
    // A change between the panel's last read and the line above woke no one.
    if (Read() == shown)
        return true;
    m_watched = true;
    return false;
}

TDownloadStatus &DownloadStatus()
{
    static TDownloadStatus status;
    return status;
}
