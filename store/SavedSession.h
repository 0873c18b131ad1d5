// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// What the session store keeps, as plain values of its own: the callers copy
// their records into these and back. Times are wall-clock milliseconds since
// the epoch (UTC), as they mean something across a restart, where ticks do
// not. Ids are the callers' own, unique among the threads and among the
// queue entries; the store only keys its rows by them.

// The fields of a watched thread that change while it is watched.
struct TSavedThreadState
{
    qint32 interval = 30; // seconds between checks
    QString status;       // as the row shows it: "", "404", "12 secs", ...
    QByteArray etag;      // the page's validators of the last read
    QByteArray lastModified;
    qint64 lastCheckedUtcMs = 0; // the end of the last check; 0: never checked

    bool operator==(const TSavedThreadState &) const = default;
};

// One watched thread.
struct TSavedThread
{
    quint64 id = 0;
    QString url;    // the page's address as typed
    QString folder; // the download folder as typed
    TSavedThreadState state;
    QStringList pictureLinks; // the picture links it knows, in page order

    bool operator==(const TSavedThread &) const = default;
};

// One unfinished download and its retry state.
struct TSavedQueueEntry
{
    quint64 id = 0;
    quint64 threadId = 0; // the thread it came from
    QString url;
    QString folder;
    int failures = 0;     // attempts in a row that ended "retry later"
    bool waiting = false; // waits for retryAtUtcMs
    qint64 retryAtUtcMs = 0;

    bool operator==(const TSavedQueueEntry &) const = default;
};

// A whole session, as read back at start.
struct TSavedSession
{
    QList<TSavedThread> threads;      // in the order each was first put
    QList<TSavedQueueEntry> queue;    // in the order each was first put
    QStringList previews;             // the stored pictures' paths, in the order appended
    QMap<QString, QByteArray> layout; // the window's layout: opaque values by key

    bool operator==(const TSavedSession &) const = default;
};
