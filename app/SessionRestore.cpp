// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "app/SessionRestore.h"

#include <algorithm>

#include <QDateTime>
#include <QHash>
#include <QSet>

#include "app/Log.h"
#include "util/FileNames.h"
#include "util/myUtils.h"
#include "watch/RestoredChecks.h"
#include "watch/ThreadInput.h"

namespace {

// Why the add dialog would refuse url and folder (trimmed in place); empty
// when it would take them.
const char *RefusalOf(QString &url, QString &folder)
{
    switch (CheckThreadInput(url, folder)) {
    case TThreadInputFault::None:
        return nullptr;
    case TThreadInputFault::Missing:
        return "no address or no folder";
    case TThreadInputFault::FolderLineBreak:
        return "a line break in the folder";
    case TThreadInputFault::NotThreadUrl:
        return "no http or https address";
    }
    return "refused";
}

void RestoreThreads(QList<TSavedThread> &saved, TSessionStore &store, const TRestoreContext &context,
                    qint64 nowUtcMs, quint32 now, TSessionRestore &restore)
{
    QList<TSavedThread> kept;
    QList<TRestoredCheck> checks;
    kept.reserve(saved.size());
    checks.reserve(saved.size());
    for (TSavedThread &thread : saved) {
        if (const char *refusal = RefusalOf(thread.url, thread.folder)) {
            qCInfo(lcApp) << "a kept thread is left out:" << refusal << thread.url.left(200)
                          << thread.folder.left(200);
            store.RemoveThread(thread.id);
            continue;
        }
        // As the add dialog would take it: a stored interval out of its range
        // (bad data) would check too often or never.
        thread.state.interval =
            std::clamp(thread.state.interval, MinCheckIntervalSeconds, MaxCheckIntervalSeconds);
        checks.append({thread.state.interval, thread.state.lastCheckedUtcMs,
                       thread.state.status == StatusChecking, thread.state.status == StatusGone});
        kept.append(std::move(thread));
    }
    const QList<quint32> ticks = RestoredCheckTicks(checks, nowUtcMs, now);
    restore.Threads.reserve(size_t(kept.size()));
    for (qsizetype i = 0; i < kept.size(); ++i) {
        TSavedThread &thread = kept[i];
        TchanThread::TRestored restored;
        restored.Id = thread.id;
        restored.Url = std::move(thread.url);
        restored.Folder = std::move(thread.folder);
        restored.Kept = {thread.state.status, thread.state.interval, thread.state.etag,
                         thread.state.lastModified, thread.state.lastCheckedUtcMs};
        restored.LastChecked = ticks[i];
        restored.PictureLinks = std::move(thread.pictureLinks);
        restore.Threads.push_back(std::make_shared<TchanThread>(std::move(restored), context.Observer));
    }
}

void RestoreQueue(const QList<TSavedQueueEntry> &saved, TSessionStore &store, const TRestoreContext &context,
                  qint64 nowUtcMs, quint32 now, TSessionRestore &restore)
{
    QHash<quint64, const TchanThread *> threads;
    for (const std::shared_ptr<TchanThread> &record : restore.Threads)
        threads.insert(record->Id, record.get());
    restore.Queue.reserve(saved.size());
    for (const TSavedQueueEntry &entry : saved) {
        QString url = entry.url;
        QString folder = entry.folder;
        if (const char *refusal = RefusalOf(url, folder)) {
            qCInfo(lcApp) << "a kept picture is left out:" << refusal << url.left(200) << folder.left(200);
            store.RemoveQueueEntry(entry.id);
            continue;
        }
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        // Stored just before the end of that run, its end not yet written:
        // the file under its address's name is there, as the first check of
        // a thread takes it (watch/PageScan.h).
        if (IsRegularFile(folder + FileNameFromUrl(url))) {
            qCInfo(lcApp) << "a kept picture is there already:" << url.left(200);
            store.RemoveQueueEntry(entry.id);
            continue;
        }
        // A picture whose thread is no longer watched still comes; its row
        // is gone, so no trouble is noted.
        const TchanThread *thread = threads.value(entry.threadId);
        auto item = std::make_shared<Tpictodownload>(url, folder, thread ? thread->PictureTrouble : nullptr,
                                                     thread ? thread->QueuedPictures : nullptr,
                                                     context.Client, entry.threadId);
        item->Id = entry.id;
        item->Failures = std::max(entry.failures, 0);
        item->Waiting = entry.waiting;
        if (entry.waiting) {
            // Back-offs and pauses last an hour at most.
            const qint64 waitMs = std::clamp<qint64>(entry.retryAtUtcMs - nowUtcMs, 0, MaxTickWaitMs);
            item->RetryAt = now + quint32(waitMs);
        }
        if (thread)
            ++thread->QueuedPictures->Entries;
        restore.Queue.append({url, std::move(item)});
    }
}

// The previews whose files are there; the viewer's place moves with the
// entries before it that are left out.
void RestorePreviews(const QStringList &saved, TSessionStore &store, TSessionRestore &restore)
{
    bool placed = false;
    const qsizetype index = restore.Layout.value(QLatin1String(ViewerIndexKey)).toLongLong(&placed);
    qsizetype newIndex = -1;
    QSet<QString> gone;
    for (qsizetype i = 0; i < saved.size(); ++i) {
        const QString &path = saved[i];
        if (i == index)
            newIndex = restore.Previews.size();
        if (gone.contains(path))
            continue;
        if (IsRegularFile(path)) {
            restore.Previews.append(path);
            continue;
        }
        qCInfo(lcApp) << "a kept preview is left out: its file is gone:" << path;
        store.RemovePreview(path);
        gone.insert(path);
    }
    if (placed)
        restore.Layout.insert(QLatin1String(ViewerIndexKey),
                              QByteArray::number(std::min(newIndex, restore.Previews.size() - 1)));
}

} // namespace

TSessionRestore PrepareRestore(TSessionStore::TOpened opened, TSessionStore &store,
                               const TRestoreContext &context)
{
    TSessionRestore restore;
    restore.Status = opened.status;
    restore.Cause = opened.cause;
    restore.SetAsideAs = opened.setAsideAs;
    restore.Newer = opened.newer;
    if (opened.status != TSessionStore::TOpenStatus::Opened &&
        opened.status != TSessionStore::TOpenStatus::SetAside)
        return restore;
    const qint64 nowUtcMs = QDateTime::currentMSecsSinceEpoch();
    const quint32 now = context.Clock->Now();
    TSavedSession &saved = opened.session;
    restore.Layout = std::move(saved.layout);
    RestoreThreads(saved.threads, store, context, nowUtcMs, now, restore);
    RestoreQueue(saved.queue, store, context, nowUtcMs, now, restore);
    RestorePreviews(saved.previews, store, restore);
    return restore;
}
