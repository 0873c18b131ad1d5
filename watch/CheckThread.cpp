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
#include "watch/Log.h"
#include "watch/PageScan.h"
#include "watch/TchanThread.h"

namespace {

// Tells the window that record's row is to show what the record holds now.
// The posted call keeps the record alive, so its address cannot be taken by a
// new record before the row is looked up.
void reportRow(const std::shared_ptr<TchanThread> &record)
{
    PostToWindow([record](TWindowPort &port) { port.ThreadChanged(record.get()); });
}

// How the failure count sees a check's result: one cancelled tells nothing;
// no answer, an answer that is not the page (gone, unchanged and the page
// itself aside), or a page past its cap is a failed check.
TCheckEnd checkEndOf(const TCheckResult &result)
{
    if (result.cancelled)
        return TCheckEnd::Cancelled;
    if (result.gone || result.unchanged)
        return TCheckEnd::Answered;
    const bool failed = !result.opened || !result.PageCame() || result.failure == TNetFailure::TooLarge;
    return failed ? TCheckEnd::Failed : TCheckEnd::Answered;
}

// The end of a check: the status it leaves ("" or "404"), LastChecked
// stamped, from which the status timer counts down again, and the outcome in
// words, stamped with the time, for the row's tooltip; with showPictureCount
// the row shows the known picture count.
void finish(const std::shared_ptr<TchanThread> &record, const QString &status, bool showPictureCount,
            const TCheckResult &result, const TTickClock &clock)
{
    record->EndCheck(status, clock.Now(), TimedNote(QTime::currentTime(), CheckResultText(result)),
                     showPictureCount, checkEndOf(result));
    reportRow(record);
}

// What reading the page brought.
struct TPageRead
{
    TCheckResult result;
    QByteArray page;
    QByteArray address; // where the page came from, after redirects
    QByteArray etag;    // the page's validators, to send with the next check
    QByteArray lastModified;
};

// Opens the page, asking only for a change since the validators the last
// whole read brought, and reads it whole, unless reading is cancelled. Only
// a page that came is read: the body of an error answer is the server's page
// about the error, not the thread. A page that cannot be opened (no such
// host, refused, timed out) is a result that did not open; one refused only
// because reading is cancelled is an empty, cancelled one.
TPageRead readPage(const TchanThread::TCheckInputs &inputs, const TBoardSettings &board)
{
    TInternetClient client(&CancelRequested, board.Client);
    client.SetKind(TRequestKind::Page);
    client.SetBodyLimit(MaxPageBytes);
    client.SetConditions(inputs.etag, inputs.lastModified);
    TPageRead read;
    TCheckResult &result = read.result;
    if (!client.Open(inputs.pageUrl)) {
        result.failure = client.Failure();
        result.failureText = client.FailureText();
        result.cancelled = CancelRequested;
        return read;
    }
    result.opened = true;
    QString status;
    if (client.StatusCode(status))
        result.status = StatusCodeNumber(status).value_or(0);
    read.address = client.EffectiveUrl().toUtf8();
    read.etag = client.ETag();
    read.lastModified = client.LastModified();
    if (result.PageCame() && !CancelRequested)
        client.ReadAll(read.page);
    result.cancelled = CancelRequested;
    if (client.ReadFailed()) {
        result.failure = client.Failure();
        result.failureText = client.FailureText();
    }
    return read;
}

std::string_view textOf(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// A thread page answered 404 or 410, or the board's page that says so.
bool isGone(const TPageRead &read)
{
    const TCheckResult &result = read.result;
    return result.opened &&
           (IsGoneStatus(result.status) || (result.PageCame() && IsNotFoundPage(textOf(read.page))));
}

// 304: the page is as the last check read it, so nothing can be new. (Only a
// check that sent validators can get it; any other 304 is an answer that is
// not a page.)
bool isUnchanged(const TPageRead &read, const TchanThread::TCheckInputs &inputs)
{
    const bool askedConditionally = !inputs.etag.isEmpty() || !inputs.lastModified.isEmpty();
    return read.result.opened && read.result.status == 304 && askedConditionally;
}

// Any other answer that is not a page, and a page past the cap, is a failed
// check: nothing is scanned, and the thread is read again after its interval.
bool isFailed(const TPageRead &read)
{
    const TCheckResult &result = read.result;
    return (result.opened && !result.PageCame()) || result.failure == TNetFailure::TooLarge;
}

// The picture links of the page, which is freed. A cancel during the scan
// ends it early: the check is a cancelled one then, whatever it found.
QStringList scanPage(TPageRead &read, const TBoardSettings &board)
{
    const QByteArray base = board.ImageHostBaseUrl.toUtf8();
    bool cancelled = false;
    const QStringList found =
        ScanPageLinks(textOf(read.page), textOf(read.address), textOf(base), &CancelRequested, &cancelled);
    read.page = QByteArray();
    read.result.cancelled = read.result.cancelled || cancelled;
    return found;
}

// What queueing a page's new links came to.
struct TQueued
{
    qsizetype pictures = 0;  // links queued
    qsizetype heldBack = 0;  // new links left for a later check by the thread's bounds
    bool threadFull = false; // the thread holds MaxThreadPictures: none of them will come
};

// The queue entries for the oldest count links of newestFirst, oldest first,
// each to be asked for as client says. An entry parses its host.
QList<TDownloadQueueEntry> entriesFor(const QStringList &newestFirst, qsizetype count, const QString &folder,
                                      const TClientOptions &client, const TchanThread &record)
{
    QList<TDownloadQueueEntry> entries;
    entries.reserve(count);
    for (qsizetype n = newestFirst.size() - 1; n >= newestFirst.size() - count; --n)
        entries.append(
            {newestFirst[n], std::make_shared<Tpictodownload>(newestFirst[n], folder, record.PictureTrouble,
                                                              record.QueuedPictures, client, record.Id)});
    return entries;
}

// Decides which found links are new and queues as many of them as the
// thread's bounds allow, oldest first, appending them to Links; the
// dispatcher is woken once for all of them. The claim is one step with a last
// look at Links: another check of the same thread may have added links while
// the folder was being looked at, and then the decision is taken again, so
// no link is claimed twice. After shutdown nothing is queued.
TQueued queueNewLinks(TchanThread &record, const QStringList &found, const QString &folder,
                      const TClientOptions &client)
{
    for (;;) {
        const QStringList links = record.Links();
        // The folder is asked by its bytes: its name need not be UTF-8. An
        // empty file is no picture.
        const QStringList newestFirst = DecideNewLinks(found, links, IsNonEmptyFile);
        QList<TDownloadQueueEntry> entries =
            entriesFor(newestFirst, std::min(newestFirst.size(), MaxQueuedPerThread), folder, client, record);
        QStringList oldestFirst;
        oldestFirst.reserve(entries.size());
        for (const TDownloadQueueEntry &entry : std::as_const(entries))
            oldestFirst.append(entry.Url);

        const std::optional<TchanThread::TClaim> claim = record.ClaimLinks(links.size(), oldestFirst);
        if (!claim)
            continue;
        entries.resize(claim->taken);
        if (!entries.isEmpty() && !DownloadPort().Enqueue(entries))
            return {}; // shut down meanwhile
        return {claim->taken, newestFirst.size() - claim->taken, claim->full};
    }
}

// The phases of one check: announce, read, test for a gone thread or an
// unchanged page, scan, queue the new pictures, keep the page's validators,
// finish.
void runCheck(const std::shared_ptr<TchanThread> &record, const TBoardSettings &board,
              const TTickClock &clock)
{
    // A row deleted while its check waited for its turn needs no page.
    const TchanThread::TCheckInputs inputs = record->CheckInputs();
    if (inputs.markedForDeletion)
        return;
    record->SetStatus(StatusChecking);
    reportRow(record);
    // What a crash or a kill left in the folder goes when a run first uses it.
    DownloadPort().FolderInUse(inputs.folder);

    TPageRead read = readPage(inputs, board);
    TCheckResult &result = read.result;
    // A page that could not be opened ends the check as if nothing new had
    // been found, so the thread is tried again after its interval and can
    // still be deleted; the row's tooltip tells why.
    if (!result.opened && !result.cancelled)
        return finish(record, QString(), false, result, clock);
    if (isGone(read)) {
        result.gone = true;
        return finish(record, StatusGone, false, result, clock);
    }
    if (isUnchanged(read, inputs)) {
        result.unchanged = true;
        return finish(record, QString(), true, result, clock);
    }
    if (isFailed(read))
        return finish(record, QString(), false, result, clock);

    const QStringList found = scanPage(read, board);
    if (!found.isEmpty()) {
        const TQueued queued = queueNewLinks(*record, found, inputs.folder, board.Client);
        result.newPictures = queued.pictures;
        result.heldBack = queued.heldBack;
        result.threadFull = queued.threadFull;
    }

    // A page read whole, scanned whole and queued whole is the one the next
    // check asks about; after a page cut short, a cancelled read or scan, or
    // links left for later, the next check reads it all.
    const bool whole = result.failure == TNetFailure::None && !result.cancelled && result.heldBack == 0;
    record->SetValidators(whole ? read.etag : QByteArray(), whole ? read.lastModified : QByteArray());
    finish(record, QString(), true, result, clock);
}

} // namespace

void CheckThread(std::shared_ptr<TchanThread> record, const TBoardSettings &board, const TTickClock &clock)
{
    // A check reports nothing: whatever goes wrong ends it quietly.
    try {
        runCheck(record, board, clock);
    } catch (...) {
        TraceCaught(lcWatch(), "check ended by an error:", record->Url);
    }
    --record->ChecksRunning;
}

void StartCheckWorker(const std::shared_ptr<TchanThread> &record, const TBoardSettings &board,
                      const TClock &clock, TCheckPool::TAskedBy askedBy)
{
    const QString host = HostOfUrl(record->Url);
    ++record->ChecksRunning;
    try {
        CheckPool().Start(
            host, [record, board, clock] { CheckThread(record, board, *clock); }, askedBy);
    } catch (const std::system_error &error) {
        --record->ChecksRunning;
        throw TError(QString::fromLocal8Bit(error.what()));
    }
}
