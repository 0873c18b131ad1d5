// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>

#include <QtGlobal>

#include "util/TickCount.h"

// What the running download shows the user: the progress bar's range and
// position, in KiB (a maximum below 0 is an unknown size: a busy bar), and
// the bytes written and the time taken since the body began, of which the
// speed is made. The download worker sets the values as it goes; the
// download panel reads them on a timer of the window's thread while they
// change. A change while the panel is not watching wakes it once (through the
// window's mailbox); a burst of pieces or of small pictures wakes it no more.
//
// Threading: the setters, the download worker (and the dispatcher on its
// thread); Read, any thread; Unwatched, the window's thread. Every value is
// an atomic; the bar's range and position are one, so a read never pairs a
// new range with an old position.
class TDownloadStatus final
{
public:
    struct TSnapshot
    {
        int maximum = 0;  // KiB; below 0: unknown
        int position = 0; // KiB
        // Of the body coming in now; elapsedMs 0: no download, no speed.
        quint32 bytes = 0;
        quint32 elapsedMs = 0;

        bool operator==(const TSnapshot &) const = default;
    };

    void SetBar(int maximum, int position);
    void SetPosition(int position);
    // The speed of the body coming in; Clear: none comes.
    void SetSpeed(quint32 bytes, quint32 elapsedMs);
    void ClearSpeed();

    TSnapshot Read() const;

    // The panel stops watching: the next change wakes it. Returns false, and
    // goes on watching, when the values are no longer shown.
    bool Unwatched(const TSnapshot &shown);
    // A new window's panel watches nothing yet.
    void Forget() { m_watched = false; }

private:
    void changed();

    std::atomic<quint64> m_bar{0};   // maximum (high 32 bits), position (low 32 bits)
    std::atomic<quint64> m_speed{0}; // bytes (high 32 bits), elapsed ms (low 32 bits)
    std::atomic<bool> m_watched{false};
};

// The status of the program's download worker.
TDownloadStatus &DownloadStatus();

// The progress bar and the speed for one attempt of the download worker,
// the bar's range in KiB. A body of unknown size shows a busy bar while it
// comes in; every end of such an attempt gives the bar a range again so that
// it stops its busy animation: the size once the download is complete,
// otherwise an empty bar. The speed counts from the tick the request was
// made at (by clock), and goes when the attempt ends.
class TAttemptStatus final
{
public:
    TAttemptStatus(int maximum, const TTickClock &clock, quint32 askedAt)
        : m_maximum(maximum), m_clock(clock), m_askedAt(askedAt)
    {
        DownloadStatus().SetBar(maximum, 0);
    }
    ~TAttemptStatus()
    {
        DownloadStatus().ClearSpeed();
        if (m_maximum < 0)
            DownloadStatus().SetBar(0, 0);
    }
    Q_DISABLE_COPY_MOVE(TAttemptStatus)

    // written bytes of the body have come by now.
    void Show(quint32 written)
    {
        DownloadStatus().SetBar(m_maximum, int(written / 1024));
        DownloadStatus().SetSpeed(written, m_clock.Now() - m_askedAt);
    }
    // A download of unknown size is complete: the bar is full at its size.
    void Complete(int size)
    {
        m_maximum = size;
        DownloadStatus().SetBar(size, size);
    }

private:
    int m_maximum;
    const TTickClock &m_clock;
    const quint32 m_askedAt;
};
