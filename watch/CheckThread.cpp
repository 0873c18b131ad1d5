// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "watch/CheckThread.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include <QByteArray>
#include <QTime>

#include "core/DownloadPort.h"
#include "core/SharedState.h"
#include "core/TchanThread.h"
#include "core/Tpictodownload.h"
#include "net/InternetClient.h"
#include "net/ResponseRules.h"
#include "util/Errors.h"
#include "util/FileNames.h"
#include "util/HostOfUrl.h"
#include "util/TickCount.h"
#include "util/TimedNote.h"
#include "watch/CheckNote.h"
#include "watch/CheckPool.h"
#include "watch/PageScan.h"

namespace {

// Hands a row text to the window. The posted call keeps the record alive, so
// its address cannot be taken by a new record before the row is looked up.
void reportRowText(const std::shared_ptr<TchanThread> &record, int subItem, const QString &text)
{
    PostToWindow(
        [record, subItem, text](TWindowPort &port) { port.SetThreadRowText(record.get(), subItem, text); });
}

void setStatus(const std::shared_ptr<TchanThread> &record, const QString &status)
{
    {
        std::lock_guard lock(StateLock);
        record->Status = status;
    }
    reportRowText(record, StatusSubItem, status);
}

// The outcome of a check in words, stamped with the time it ended.
QString checkNote(const TCheckResult &result)
{
    return TimedNote(QTime::currentTime(), CheckResultText(result));
}

// Normal end of a check: status emptied, the known picture count shown,
// LastChecked stamped, from which the status timer counts down again; the
// outcome noted for the row's tooltip.
void finish(const std::shared_ptr<TchanThread> &record, bool showPictureCount, const TCheckResult &result)
{
    const QString note = checkNote(result);
    qsizetype pictures;
    {
        std::lock_guard lock(StateLock);
        record->Status.clear();
        record->LastChecked = GetTickCount();
        record->LastCheckNote = note;
        pictures = record->Links.size() - 2;
    }
    reportRowText(record, StatusSubItem, QString());
    if (showPictureCount)
        reportRowText(record, PicsSubItem, QString::number(pictures));
}

// A copy of list with storage of its own. Links is changed in place under the
// lock; a shallow copy released later outside the lock would share its
// reference count with that change.
QStringList ownCopy(const QStringList &list)
{
    QStringList copy;
    copy.reserve(list.size());
    for (const QString &entry : list)
        copy.append(entry);
    return copy;
}

// What queueing a page's new links came to.
struct TQueued
{
    qsizetype pictures = 0; // links queued
    qsizetype heldBack = 0; // new links left for a later check by the thread's bounds
    bool threadFull = false; // the thread holds MaxThreadPictures: none of them will come
};

// The queue entries for the oldest count links of newestFirst, oldest first,
// each to be asked for with userAgent. Made outside the lock: an entry parses
// its host.
QList<TDownloadQueueEntry> entriesFor(const QStringList &newestFirst, qsizetype count, const QString &folder,
                                      const QString &userAgent, const TchanThread &record)
{
    QList<TDownloadQueueEntry> entries;
    entries.reserve(count);
    for (qsizetype n = newestFirst.size() - 1; n >= newestFirst.size() - count; --n)
        entries.append({newestFirst[n],
                        std::make_shared<Tpictodownload>(newestFirst[n], folder, record.PictureTrouble,
                                                         record.QueuedPictures, userAgent)});
    return entries;
}

// Decides which found links are new and queues as many of them as the
// thread's bounds allow, oldest first, appending them to Links. The claim is
// one step with a last look at Links: another check of the same thread may
// have added links while the folder was being looked at, and then the
// decision is taken again, so no link is claimed twice. After shutdown
// nothing is queued.
TQueued queueNewLinks(TchanThread &record, const QStringList &found, const QString &folder,
                      const QString &userAgent)
{
    for (;;) {
        QStringList links;
        {
            std::lock_guard lock(StateLock);
            if (!SharedStateAlive())
                return {};
            links = ownCopy(record.Links);
        }
        // The folder is asked by its bytes: its name need not be UTF-8. An
        // empty file is no picture.
        const QStringList newestFirst = DecideNewLinks(found, links, IsNonEmptyFile);
        QList<TDownloadQueueEntry> entries =
            entriesFor(newestFirst, std::min(newestFirst.size(), MaxQueuedPerThread), folder, userAgent, record);

        TQueued queued;
        {
            std::lock_guard lock(StateLock);
            if (!SharedStateAlive())
                return {};
            if (record.Links.size() != links.size())
                continue; // Links only grows, so an equal size means unchanged
            // Only a claim raises the count, and claims are one at a time.
            const qsizetype known = std::max<qsizetype>(0, record.Links.size() - 2);
            const qsizetype room = std::max<qsizetype>(
                0, std::min(MaxThreadPictures - known, MaxQueuedPerThread - record.QueuedPictures->Entries.load()));
            queued.pictures = std::min(room, entries.size());
            queued.heldBack = newestFirst.size() - queued.pictures;
            queued.threadFull = queued.heldBack > 0 && known + queued.pictures >= MaxThreadPictures;
            for (qsizetype n = 0; n < queued.pictures; ++n)
                record.Links.append(entries[n].Url);
            record.QueuedPictures->Entries += queued.pictures;
        }
        entries.resize(queued.pictures);
        if (!entries.isEmpty() && !DownloadPort().Enqueue(entries))
            return {}; // shut down meanwhile
        return queued;
    }
}

void runCheck(const std::shared_ptr<TchanThread> &record, const TBoardSettings &board)
{
    // A row deleted while its check waited for its turn needs no page.
    {
        std::lock_guard lock(StateLock);
        if (record->MarkedForDeletion)
            return;
    }

    // 1. Announce.
    setStatus(record, StatusChecking);

    // 2. The page and the folder.
    QString pageUrl;
    QString folder;
    const QByteArray base = board.ImageHostBaseUrl.toUtf8();
    QByteArray sentETag;
    QByteArray sentLastModified;
    {
        // After shutdown even the settings may be on their way out with the
        // process: a worker that finds the state released stops here.
        std::lock_guard lock(StateLock);
        if (!SharedStateAlive())
            return;
        pageUrl = record->Links.value(0);
        folder = record->Links.value(1);
        sentETag = record->PageETag;
        sentLastModified = record->PageLastModified;
    }
    // What a crash or a kill left in the folder goes when a run first uses it.
    DownloadPort().FolderInUse(folder);

    // 3. Open. A page that cannot be opened (no such host, refused, timed out)
    // ends the check as if nothing new had been found, so the thread is tried
    // again after its interval and can still be deleted; the row's tooltip
    // tells why. A check refused only because reading is cancelled goes on
    // with an empty page.
    TInternetClient client(&CancelRequested, board.UserAgent);
    client.SetKind(TRequestKind::Page);
    client.SetBodyLimit(MaxPageBytes);
    client.SetConditions(sentETag, sentLastModified);
    TCheckResult result;
    QByteArray page;
    QByteArray pageAddress; // where the page came from, after redirects
    QByteArray etag;        // the page's validators, to send with the next check
    QByteArray lastModified;
    if (!client.Open(pageUrl)) {
        result.failure = client.Failure();
        result.failureText = client.FailureText();
        if (!CancelRequested) {
            finish(record, false, result);
            return;
        }
        result.cancelled = true;
    } else {
        result.opened = true;
        QString status;
        if (client.StatusCode(status))
            result.status = StatusCodeNumber(status).value_or(0);
        pageAddress = client.EffectiveUrl().toUtf8();
        etag = client.ETag();
        lastModified = client.LastModified();
        // 4. Read the page whole, unless reading is cancelled. Only a page
        // that came is read: the body of an error answer is the server's page
        // about the error, not the thread.
        if (result.PageCame() && !CancelRequested)
            client.ReadAll(page);
        result.cancelled = CancelRequested;
        if (client.ReadFailed()) {
            result.failure = client.Failure();
            result.failureText = client.FailureText();
        }
    }
    client.Close();

    // 5. Gone test: a thread page answered 404 or 410, or the board's page
    // that says so.
    const std::string_view text(page.constData(), size_t(page.size()));
    if (result.opened && (IsGoneStatus(result.status) || (result.PageCame() && IsNotFoundPage(text)))) {
        result.gone = true;
        const QString note = checkNote(result);
        {
            std::lock_guard lock(StateLock);
            record->Status = StatusGone;
            record->LastChecked = GetTickCount();
            record->LastCheckNote = note;
        }
        reportRowText(record, StatusSubItem, StatusGone);
        return;
    }

    // 304: the page is as the last check read it, so nothing can be new.
    // (Only a check that sent validators can get it; any other 304 is an
    // answer that is not a page.)
    const bool askedConditionally = !sentETag.isEmpty() || !sentLastModified.isEmpty();
    if (result.opened && result.status == 304 && askedConditionally) {
        result.unchanged = true;
        finish(record, true, result);
        return;
    }

    // Any other answer that is not a page, and a page past the cap, is a
    // failed check: nothing is scanned, and the thread is read again after
    // its interval.
    if ((result.opened && !result.PageCame()) || result.failure == TNetFailure::TooLarge) {
        page = QByteArray();
        finish(record, false, result);
        return;
    }

    // 6. Scan. A cancel during the scan ends it early: the check is a
    // cancelled one, whatever it found.
    bool scanCancelled = false;
    const QStringList found =
        ScanPageLinks(text, std::string_view(pageAddress.constData(), size_t(pageAddress.size())),
                      std::string_view(base.constData(), size_t(base.size())), &CancelRequested, &scanCancelled);
    page = QByteArray();
    result.cancelled = result.cancelled || scanCancelled;

    // 7 and 8. Decide, then queue the new links oldest first, and wake the
    // dispatcher once for all of them.
    if (!found.isEmpty()) {
        const TQueued queued = queueNewLinks(*record, found, folder, board.UserAgent);
        result.newPictures = queued.pictures;
        result.heldBack = queued.heldBack;
        result.threadFull = queued.threadFull;
    }

    // A page read whole, scanned whole and queued whole is the one the next
    // check asks about; after a page cut short, a cancelled read or scan, or
    // links left for later, the next check reads it all.
    {
        const bool whole = result.failure == TNetFailure::None && !result.cancelled && result.heldBack == 0;
        std::lock_guard lock(StateLock);
        record->PageETag = whole ? etag : QByteArray();
        record->PageLastModified = whole ? lastModified : QByteArray();
    }

    // 9. Finish.
    finish(record, true, result);
}

} // namespace

void CheckThread(std::shared_ptr<TchanThread> record, const TBoardSettings &board)
{
    // A check reports nothing: whatever goes wrong ends it quietly.
    try {
        runCheck(record, board);
    } catch (...) {
    }
    --record->ChecksRunning;
}

void StartCheckWorker(const std::shared_ptr<TchanThread> &record, const TBoardSettings &board,
                      TCheckPool::TTurn turn)
{
    QString page;
    {
        std::lock_guard lock(StateLock);
        page = record->Links.value(0);
    }
    const QString host = HostOfUrl(page); // parsed outside the lock the workers share
    ++record->ChecksRunning;
    try {
        CheckPool().Start(host, [record, board] { CheckThread(record, board); }, turn);
    } catch (const std::system_error &error) {
        --record->ChecksRunning;
        throw TError(QString::fromLocal8Bit(error.what()));
    }
}
