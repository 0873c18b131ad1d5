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

    // Check workers started for this thread that have not ended yet. Raised by
    // the starter before the worker runs, so the deletion sweep spares a row
    // whose worker has been started but has not reached its first step.
    std::atomic<int> ChecksRunning{0};
};
