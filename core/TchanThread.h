// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>
#include <memory>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/Tpictodownload.h"

// The status words of a watched thread besides the empty one and the
// countdown ("<n> secs"); every decision compares them exactly.
inline constexpr QLatin1String StatusToCheck("to check..");
inline constexpr QLatin1String StatusChecking("checking..");
inline constexpr QLatin1String StatusGone("404");

// What one watched thread may hold, whatever its page says. Real boards cap
// a thread at a few hundred pictures (4chan at 150 images; engines that allow
// 750 posts of five files each, 3,750), so these never bind on a real
// thread; they keep a page that names new links at every check (up to
// MaxPageLinks each time) from growing the program without end.
// - MaxThreadPictures: picture links a thread keeps in Links. Past it a
//   check queues nothing more and says so; at most about 40 MiB of links of
//   the longest kind (MaxLinkBytes), 1-2 MiB of real ones.
// - MaxQueuedPerThread: the thread's entries in DownloadQueue at once, and so
//   the most one check adds. The rest of the page's new links wait for later
//   checks, which read the page whole again and go on where this one
//   stopped (the oldest are queued first).
inline constexpr qsizetype MaxThreadPictures = 10000;
inline constexpr qsizetype MaxQueuedPerThread = 2500;

// The cells of a thread's row that a check reports to, as sub-items (sub-item
// n is the list's column n + 1): the known picture count and the status.
inline constexpr int PicsSubItem = 1;
inline constexpr int StatusSubItem = 2;

// One watched thread. Its row in the thread list owns it through a shared
// pointer, and every check worker started for it holds another, so a worker
// never outlives its record. All fields except ChecksRunning are read and
// written under StateLock.
class TchanThread final
{
public:
    QString Url;               // page URL as typed
    QString Folder;            // download folder as typed, trimmed, no trailing '/'
    QStringList Links;         // [0] page URL, [1] folder with '/', [2..] picture URLs in page order
    QString Status;            // "", "to check..", "checking..", "<n> secs", "404"
    qint32 CheckInterval = 30; // seconds, never below 30
    quint32 LastChecked = 0;   // tick count at the end of the last check
    bool MarkedForDeletion = false;
    // For the row's tooltip: the last check's outcome and time in words
    // ("12:04:40 — HTTP 503"), and the latest trouble with the thread's
    // pictures, which its queue entries share.
    QString LastCheckNote;
    // The validators of the last page read whole and scanned, sent with the
    // next check so that an unchanged page is answered 304 without a body;
    // empty before the first such read.
    QByteArray PageETag;
    QByteArray PageLastModified;
    const std::shared_ptr<TPictureTrouble> PictureTrouble = std::make_shared<TPictureTrouble>();
    // How many of its pictures are queued (shared with their entries).
    const std::shared_ptr<TQueuedCount> QueuedPictures = std::make_shared<TQueuedCount>();

    // Check workers started for this thread that have not ended yet. Raised by
    // the starter before the worker runs, so the deletion sweep spares a row
    // whose worker has been started but has not reached its first step.
    std::atomic<int> ChecksRunning{0};
};
