// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <memory>
#include <vector>

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include "core/Tpictodownload.h"
#include "net/InternetClient.h"
#include "store/SessionStore.h"
#include "util/TickCount.h"
#include "watch/TchanThread.h"

// A session read back from the store, made into the program's own records
// off the window's thread, for the window to take in (SessionKeeper.h).
//
// Whatever could not have come in by the program's own way is left out and
// removed from the store, with its cause in the trace (quorvex.app): a
// thread or a queued picture whose address or folder the add dialog would
// refuse (watch/ThreadInput.h), a stored picture whose file is gone, a
// queued picture whose file is there already.
struct TSessionRestore
{
    TSessionStore::TOpenStatus Status = TSessionStore::TOpenStatus::Failed;
    QString Cause;      // one line, from the store
    QString SetAsideAs; // where a bad store went
    bool Newer = false; // it was set aside as a newer version's
    // The watched threads in their order, their next checks spread out
    // (watch/RestoredChecks.h), each telling its changes to the observer.
    std::vector<std::shared_ptr<TchanThread>> Threads;
    // The unfinished downloads with their ids and retry state (RetryAt a
    // tick of this run), tied to their threads' records, whose queued counts
    // are raised for them.
    QList<TDownloadQueueEntry> Queue;
    QStringList Previews;
    // The window's layout by key (SessionKeeper.h); the viewer's place
    // counts only the previews kept.
    QMap<QString, QByteArray> Layout;
};

struct TRestoreContext
{
    std::shared_ptr<TThreadObserver> Observer; // what the records tell their changes to
    TClientOptions Client;                     // how the board is asked (the run's settings)
    TClock Clock;                              // the run's
};

// The layout key of the viewer's place in the preview list (a number).
inline constexpr const char *ViewerIndexKey = "viewerIndex";

// Makes opened's session into records, removing from store what is left
// out. Any thread; the store open.
TSessionRestore PrepareRestore(TSessionStore::TOpened opened, TSessionStore &store,
                               const TRestoreContext &context);
