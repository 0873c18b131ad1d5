// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "download/DownloadPicture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <QDateTime>

#include "core/PreviewList.h"
#include "core/SharedState.h"
#include "core/Tpictodownload.h"
#include "download/AttemptOutcome.h"
#include "download/Backoff.h"
#include "download/DownloadQueue.h"
#include "download/DownloadStatus.h"
#include "download/Log.h"
#include "download/PartFile.h"
#include "download/PictureFinisher.h"
#include "download/PictureNames.h"
#include "net/InternetClient.h"
#include "net/ResponseRules.h"
#include "util/FileNames.h"
#include "util/TickCount.h"
#include "util/TimedNote.h"
#include "util/Translated.h"
#include "util/myUtils.h"

namespace {

using Kind = TAttemptOutcome::Kind;

// ---- Outcomes --------------------------------------------------------------

TAttemptOutcome OutcomeOf(Kind kind)
{
    TAttemptOutcome outcome;
    outcome.kind = kind;
    return outcome;
}

TAttemptOutcome ServerAnswered(int status)
{
    TAttemptOutcome outcome = OutcomeOf(Kind::Answered);
    outcome.status = status;
    return outcome;
}

// Why the client gave up: cancelled, cut short, or any other network failure.
TAttemptOutcome NetworkOutcome(const TInternetClient &client)
{
    switch (client.Failure()) {
    case TNetFailure::Cancelled:
        return OutcomeOf(Kind::Cancelled);
    case TNetFailure::BodyCutShort:
        return OutcomeOf(Kind::BodyCutShort);
    default:
        break;
    }
    TAttemptOutcome outcome = OutcomeOf(Kind::NetFailure);
    outcome.failure = client.Failure();
    outcome.detail = client.FailureText();
    return outcome;
}

TAttemptOutcome FileOutcome(TFileFault fault, int error)
{
    switch (fault) {
    case TFileFault::Name:
        return OutcomeOf(Kind::NameUnusable);
    case TFileFault::DiskFull:
        return OutcomeOf(Kind::DiskFull);
    case TFileFault::Exists:
    case TFileFault::Folder:
    case TFileFault::None:
        break;
    }
    TAttemptOutcome outcome = OutcomeOf(Kind::FolderUnwritable);
    outcome.detail = QString::fromLocal8Bit(strerrordesc_np(error)).toLower();
    return outcome;
}

// ---- One attempt ---------------------------------------------------------

// The picture's file name: the server's, when it gives a plain one, else the
// URL's. The box that shows the server's name comes once per picture.
QString ChooseName(const TInternetClient &client, Tpictodownload &item, const QString &urlName)
{
    QString disposition;
    if (!client.ContentDisposition(disposition))
        return urlName;
    const std::optional<QString> serverName = ContentDispositionName(disposition);
    if (!serverName)
        return urlName;
    if (!item.NameShown.exchange(true))
        RunOnWindowAndWait([shown = *serverName](TWindowPort &port) { port.ShowServerFileName(shown); });
    return IsPlainServerName(*serverName) ? *serverName : urlName;
}

// What the server asks in its Retry-After, in seconds.
std::optional<qint64> AskedWait(const TInternetClient &client)
{
    qint64 seconds = 0;
    if (!client.RetryAfter(seconds))
        return std::nullopt;
    return seconds;
}

// Where a finished body went.
struct TPlacement
{
    TFileFault fault = TFileFault::None;
    QString name;
    bool sameBytes = false; // a file with these bytes holds name: the picture is there
};

// The most numbered names tried beside a picture's name before the attempt
// gives up for now (and is tried again later).
constexpr int MaxNumberedNames = 1000;

// Gives the finished file a name, and never drops it for a name taken by
// other bytes: the chosen name, else the URL's, else a numbered name beside
// the URL's ("123 (2).jpg", "123 (3).jpg", ...). A name under which the same
// bytes are found already ends the search: the picture is there.
TPlacement PlacePicture(TPartFile &file, const QString &chosen, const QString &urlName)
{
    const QStringList names = PlainNames(chosen, urlName);
    const QString base = names.last();
    const int plain = int(names.size());
    TFileFault fault = TFileFault::Exists;
    for (int i = 0; i < plain + MaxNumberedNames; ++i) {
        // A numbered name is made only once the names before it are taken.
        const QString name = i < plain ? names[i] : NumberedName(base, i - plain + 2);
        fault = file.Place(name);
        if (fault == TFileFault::None)
            return {fault, name, false};
        if (fault == TFileFault::Exists && file.SameBytesAs(name)) {
            file.Discard();
            return {TFileFault::None, name, true};
        }
        if (fault != TFileFault::Exists && fault != TFileFault::Name)
            return {fault, name, false};
    }
    return {fault == TFileFault::Name ? fault : TFileFault::Exists, QString(), false};
}

// An attempt's steps end it with an outcome, or none to go on.
using TStep = std::optional<TAttemptOutcome>;

// Before any request: a file under the picture's name stands for a finished
// picture, unless it is empty (the folder is asked by its bytes: its name need
// not be UTF-8); a folder that has gone takes no picture, so no request is
// made until it is back.
TStep LookBeforeAsking(Tpictodownload &item, const QString &urlName)
{
    if (IsSavableName(urlName) && IsNonEmptyFile(item.Folder + urlName))
        return OutcomeOf(Kind::FileThere);
    // Every attempt counts from zero.
    item.TotalSize = 0;
    item.BytesDone = 0;
    if (CancelRequested)
        return OutcomeOf(Kind::Cancelled);
    if (!IsFolder(item.Folder))
        return FileOutcome(TFileFault::Folder, ENOENT);
    RemoveOrphanPartFilesOnce(item.Folder);
    return std::nullopt;
}

// The request and its answer: only a picture's status goes on to the body,
// and only a size the entry's counters can hold. length: the announced size,
// -1 when none was announced.
TStep Ask(TInternetClient &client, const Tpictodownload &item, std::optional<qint64> &retryAfter,
          qint64 &length)
{
    if (!client.Open(item.Url))
        return NetworkOutcome(client);
    QString statusText;
    const int status = client.StatusCode(statusText) ? StatusCodeNumber(statusText).value_or(0) : 0;
    if (!IsPictureStatus(status)) {
        retryAfter = AskedWait(client);
        return ServerAnswered(status);
    }
    if (!client.ContentLength(length) || length < 0)
        length = -1;
    if (length > MaxPictureBytes)
        return OutcomeOf(Kind::TooLarge);
    return std::nullopt;
}

// The temporary file, under the name the picture is to take (a spare the
// finisher made ahead, when it has one); a server's name the file system
// refuses gives way to the URL's (name tells which).
TStep CreateFile(std::unique_ptr<TPartFile> &file, const Tpictodownload &item, QString &name,
                 const QString &urlName, TPictureFinisher *finisher)
{
    if (CancelRequested)
        return OutcomeOf(Kind::Cancelled);
    if (!IsSavableName(name))
        return OutcomeOf(Kind::NameUnusable);
    file = finisher ? finisher->TakeSpare(item.Folder) : nullptr;
    const bool spare = file != nullptr;
    if (!spare)
        file = std::make_unique<TPartFile>();
    const auto create = [&] { return spare ? file->TakeFor(name) : file->Create(item.Folder, name); };
    TFileFault fault = create();
    if (fault == TFileFault::Name && name != urlName && IsSavableName(urlName)) {
        name = urlName;
        fault = create();
    }
    if (fault != TFileFault::None)
        return FileOutcome(fault, file->Error());
    return std::nullopt;
}

// The body into the file, block by block as it comes, with the progress
// bar and the speed; then whether it came whole: with a Content-Length the
// count decides, without one an end of the body that was no failure.
TStep ReceiveBody(TInternetClient &client, TPartFile &file, Tpictodownload &item, qint64 length,
                  TAttemptStatus &progress, quint32 &written)
{
    TStep refused;
    const bool bodyEnded = client.ReadInto([&](const char *data, qint64 size) {
        if (CancelRequested)
            return false;
        if (quint64(written) + quint64(size) > quint64(MaxPictureBytes)) {
            refused = OutcomeOf(Kind::TooLarge); // an unsized body too big for the counters
            return false;
        }
        if (const TFileFault fault = file.Write(data, size); fault != TFileFault::None) {
            refused = FileOutcome(fault, file.Error());
            return false;
        }
        written += quint32(size);
        item.BytesDone = qint32(written);
        progress.Show(written);
        return true;
    });
    client.Close();
    if (refused)
        return refused;
    if (length >= 0 && written > quint64(length))
        return OutcomeOf(Kind::BodyTooLong);
    const bool complete = length >= 0 ? written == quint64(length) : bodyEnded;
    if (complete)
        return std::nullopt;
    if (CancelRequested)
        return OutcomeOf(Kind::Cancelled);
    return client.ReadFailed() ? NetworkOutcome(client) : OutcomeOf(Kind::BodyCutShort);
}

// The road of one picture up to its whole body in its temporary file, which
// then goes to fetched; an outcome when it ends before. A picture that waits
// for its name may take the URL's name of this one: the file test waits for it.
TStep Fetch(Tpictodownload &item, const TTickClock &clock, TPictureFinisher *finisher,
            std::optional<qint64> &retryAfter, TFetchedPicture &fetched)
{
    const QString urlName = FileNameFromUrl(item.Url);
    if (finisher)
        finisher->WaitUntilNoneMayTake(item.Folder, urlName);
    if (TStep ended = LookBeforeAsking(item, urlName))
        return ended;

    // The speed counts from the request, connection time included.
    const quint32 askedAt = clock.Now();
    TInternetClient client(&CancelRequested, item.Client);
    qint64 length = -1;
    if (TStep ended = Ask(client, item, retryAfter, length))
        return ended;
    QString name = ChooseName(client, item, urlName);
    // An unknown size stays -1 until the picture has its name.
    item.TotalSize = qint32(length);

    std::unique_ptr<TPartFile> file;
    if (TStep ended = CreateFile(file, item, name, urlName, finisher))
        return ended;
    TAttemptStatus progress(length >= 0 ? int(length / 1024) : -1, clock, askedAt);
    quint32 written = 0;
    if (TStep ended = ReceiveBody(client, *file, item, length, progress, written))
        return ended;
    if (const TFileFault fault = file->Complete(); fault != TFileFault::None)
        return FileOutcome(fault, file->Error());
    if (length < 0 && written > 0)
        progress.Complete(int(written / 1024));
    fetched.file = std::move(file);
    fetched.name = name;
    fetched.urlName = urlName;
    fetched.sized = length >= 0;
    fetched.written = written;
    return std::nullopt;
}

TAttemptOutcome InternalError()
{
    // A worker reports nothing to the user directly; try again later.
    TAttemptOutcome outcome = OutcomeOf(Kind::NetFailure);
    outcome.failure = TNetFailure::Other;
    outcome.detail = Translated("DownloadPicture", "internal error");
    return outcome;
}

// ---- Storing -------------------------------------------------------------

// How each picture of StorePictures ended; none while it goes on.
using TStoreEnds = std::vector<std::optional<TAttemptOutcome>>;

// Every file on the disk. Their bytes are on their way already (Complete),
// so the waits one after the other share the disk's work.
void FlushFiles(std::vector<TFetchedPicture> &pictures, TStoreEnds &ends)
{
    for (size_t i = 0; i < pictures.size(); ++i) {
        TPartFile &file = *pictures[i].file;
        if (const TFileFault fault = file.Finish(); fault != TFileFault::None)
            ends[i] = FileOutcome(fault, file.Error());
    }
}

// Each picture under its name, in their order, as PlacePicture finds it; the
// names given (empty where none was).
QStringList NamePictures(std::vector<TFetchedPicture> &pictures, TStoreEnds &ends)
{
    QStringList names;
    for (size_t i = 0; i < pictures.size(); ++i) {
        names.append(QString());
        if (ends[i])
            continue;
        TFetchedPicture &picture = pictures[i];
        const TPlacement placed = PlacePicture(*picture.file, picture.name, picture.urlName);
        if (placed.fault == TFileFault::Exists) {
            TAttemptOutcome outcome = OutcomeOf(Kind::FolderUnwritable);
            outcome.detail = Translated("DownloadPicture", "no free name beside %1").arg(picture.urlName);
            ends[i] = outcome;
        } else if (placed.fault != TFileFault::None) {
            ends[i] = FileOutcome(placed.fault, picture.file->Error());
        } else if (placed.sameBytes) {
            ends[i] = OutcomeOf(Kind::SameBytesThere);
        } else {
            names.last() = placed.name;
        }
    }
    return names;
}

// The names given on the disk: one flush of each folder after all of its
// names, while their files are still locked; then the files are closed.
void FlushNames(std::vector<TFetchedPicture> &pictures, const QStringList &names, TStoreEnds &ends)
{
    // Each folder flushed, and how its flush ended (none: it took its names).
    std::vector<std::pair<QString, std::optional<TAttemptOutcome>>> folders;
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (names[qsizetype(i)].isEmpty())
            continue;
        TPartFile &file = *pictures[i].file;
        const QString &folder = pictures[i].item->Folder;
        auto flushed = std::find_if(folders.begin(), folders.end(),
                                    [&](const auto &done) { return done.first == folder; });
        if (flushed == folders.end()) {
            std::optional<TAttemptOutcome> failed;
            if (const TFileFault fault = file.FlushName(); fault != TFileFault::None)
                failed = FileOutcome(fault, file.Error());
            flushed = folders.insert(folders.end(), {folder, failed});
        } else {
            file.Discard(); // its name went to the disk with the folder's flush
        }
        ends[i] = flushed->second;
    }
}

// A picture under its name is finished, and in the preview list.
TAttemptOutcome Stored(Tpictodownload &item, const TFetchedPicture &picture, const QString &name)
{
    if (picture.written == 0)
        item.markFinished(); // an empty body is a stored picture too
    else if (!picture.sized)
        item.TotalSize = qint32(picture.written);
    PreviewList.Append(item.Folder + name);
    return OutcomeOf(Kind::Stored);
}

// ---- The end of an attempt ----------------------------------------------

// The picture named in a trouble note: "picture 5.jpg: ".
QString PictureLabel(const Tpictodownload &item)
{
    const QString name = FileNameFromUrl(item.Url);
    return Translated("DownloadPicture", "picture %1: ").arg(name.isEmpty() ? item.Url : name);
}

// Marks the entry as its end says: finished, or waiting for its back-off
// (its host paused when it asked); and leaves a note on its thread's row
// when it gave trouble.
void RecordEnd(Tpictodownload &item, const TAttemptOutcome &outcome, TAttemptEnd end,
               std::optional<qint64> retryAfter, quint32 heldMs, quint32 tick)
{
    const QString trouble = AttemptOutcomeText(outcome);
    const QTime now = QTime::currentTime();
    switch (end) {
    case TAttemptEnd::Finished:
        if (!item.finished())
            item.markFinished();
        DownloadQueue.Finished(item);
        if (item.Trouble && !trouble.isEmpty())
            item.Trouble->Set(
                TimedNote(now, PictureLabel(item) + trouble + Translated("DownloadPicture", ", given up")),
                item.Url);
        else if (item.Trouble)
            item.Trouble->ClearFor(item.Url);
        return;
    case TAttemptEnd::RetryLater: {
        // Never counted finished without its file.
        if (item.finished())
            item.BytesDone = 0;
        // An attempt that held the worker long waits at least as long, so
        // that the pictures behind it get their turn first.
        const TDownloadQueue::TRetry retry =
            DownloadQueue.RetryLater(item, tick, [&](int failures) -> TDownloadQueue::TRetry {
                return {std::max(RetryDelayMs(failures, retryAfter), std::min(heldMs, MaxRetryAfterMs)),
                        HostPauseMs(outcome, failures, retryAfter)};
            });
        const QString at = now.addMSecs(int(retry.delayMs)).toString(QStringLiteral("HH:mm:ss"));
        QString next = Translated("DownloadPicture", ", next try at %1").arg(at);
        if (retry.pauseMs)
            next =
                Translated("DownloadPicture", ", host %1 paused until %2")
                    .arg(item.Host, now.addMSecs(int(*retry.pauseMs)).toString(QStringLiteral("HH:mm:ss")));
        if (item.Trouble)
            item.Trouble->Set(TimedNote(now, PictureLabel(item) + trouble + next), item.Url);
        return;
    }
    case TAttemptEnd::Cancelled:
        if (item.finished())
            item.BytesDone = 0;
        DownloadQueue.Cancelled(item);
        return;
    }
}

} // namespace

void StorePictures(std::vector<TFetchedPicture> &pictures)
{
    TStoreEnds ends(pictures.size());
    size_t recorded = 0;
    try {
        FlushFiles(pictures, ends);
        const QStringList names = NamePictures(pictures, ends);
        FlushNames(pictures, names, ends);
        for (; recorded < pictures.size(); ++recorded) {
            TFetchedPicture &picture = pictures[recorded];
            const TAttemptOutcome outcome =
                ends[recorded] ? *ends[recorded] : Stored(*picture.item, picture, names[qsizetype(recorded)]);
            RecordEnd(*picture.item, outcome, DecideAttemptEnd(outcome), std::nullopt, picture.heldMs,
                      picture.clock->Now());
        }
    } catch (...) {
        TraceCaught(lcDownload(), "internal error while storing pictures:");
        for (; recorded < pictures.size(); ++recorded)
            RecordEnd(*pictures[recorded].item, InternalError(), TAttemptEnd::RetryLater, std::nullopt,
                      pictures[recorded].heldMs, pictures[recorded].clock->Now());
    }
}

bool DownloadPicture(std::shared_ptr<Tpictodownload> item, const TClock &clock, TPictureFinisher *finisher)
{
    const quint32 startTick = clock->Now();
    TAttemptOutcome outcome;
    std::optional<qint64> retryAfter;
    try {
        TFetchedPicture fetched;
        TStep ended = Fetch(*item, *clock, finisher, retryAfter, fetched);
        if (!ended) {
            fetched.item = item;
            fetched.heldMs = clock->Now() - startTick;
            fetched.clock = clock;
            if (!finisher || !finisher->Take(fetched)) {
                std::vector<TFetchedPicture> one;
                one.push_back(std::move(fetched));
                StorePictures(one);
            }
            return true;
        }
        outcome = *ended;
    } catch (...) {
        TraceCaught(lcDownload(), "internal error in the download of", item->Url);
        outcome = InternalError();
    }
    const TAttemptEnd end = DecideAttemptEnd(outcome);
    const quint32 endTick = clock->Now();
    RecordEnd(*item, outcome, end, retryAfter, endTick - startTick, endTick);
    return end != TAttemptEnd::Cancelled;
}

bool MayTakeName(const TFetchedPicture &picture, const QString &folder, const QString &name)
{
    if (picture.item->Folder != folder)
        return false;
    const QStringList names = PlainNames(picture.name, picture.urlName);
    return names.contains(name) || IsNumberedName(name, names.last());
}

std::optional<QString> DownloadSpeedText(quint32 bytesWritten, quint32 elapsedMs)
{
    if (elapsedMs == 0)
        return std::nullopt;
    const quint32 kibibytes = bytesWritten / 1024;
    return ShortDecimalText(double(kibibytes) / double(elapsedMs) * 1000.0);
}
