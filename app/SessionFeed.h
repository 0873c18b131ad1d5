// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <memory>

#include "core/PreviewList.h"
#include "download/DownloadQueue.h"
#include "store/SessionStore.h"
#include "util/TickCount.h"
#include "watch/TchanThread.h"

// What the models tell of their changes, handed to the session store as its
// own records, one small change each (SessionStore.h): the watched threads'
// (TThreadObserver), the download queue's (TQueueObserver) and the preview
// list's (TPreviewObserver). The session keeper (SessionKeeper.h) installs
// it on the models once the store is open. A change returns at once: the
// store writes on its own thread; one made once the store is closed is
// dropped there.
//
// Threading: any thread, as the models call it (with their locks held);
// nothing here waits but for the store's lock.
class TSessionFeed final : public TThreadObserver, public TQueueObserver, public TPreviewObserver
{
public:
    // clock: the run's, which the queue's retry ticks count by.
    TSessionFeed(std::shared_ptr<TSessionStore> store, TClock clock);

    void ThreadPut(const TchanThread &record, const TchanThread::TKept &kept,
                   const QStringList &pictureLinks) override;
    void ThreadChanged(const TchanThread &record, const TchanThread::TKept &kept) override;
    void LinksAppended(const TchanThread &record, const QStringList &pictureLinks) override;
    void ThreadRemoved(const TchanThread &record) override;

    void EntryPut(const Tpictodownload &item) override;
    void EntryFinished(const Tpictodownload &item) override;

    void PreviewAppended(const QString &path) override;
    void PreviewRemoved(const QString &path) override;

    // A thread's kept fields as the store keeps them.
    static TSavedThreadState SavedState(const TchanThread::TKept &kept);

private:
    const std::shared_ptr<TSessionStore> m_store;
    const TClock m_clock;
};
