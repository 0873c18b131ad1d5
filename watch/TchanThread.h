// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/Tpictodownload.h"

class TThreadObserver;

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
// - MaxQueuedPerThread: the thread's entries in the download queue at once,
//   and so the most one check adds. The rest of the page's new links wait
//   for later checks, which read the page whole again and go on where this
//   one stopped (the oldest are queued first).
inline constexpr qsizetype MaxThreadPictures = 10000;
inline constexpr qsizetype MaxQueuedPerThread = 2500;

// A thread is failing once this many checks in a row have failed (no answer,
// an error status, a page past its cap): with the shortest interval, 30
// seconds, a minute and a half of trouble, so one refused connection or a
// server's busy moment does not make a row look broken.
inline constexpr int FailingAfterChecks = 3;

// How a check ended, as the failure count sees it: it read the page (or the
// page was unchanged, or gone), it failed, or it was cancelled, which says
// nothing about the thread and leaves the count as it was.
enum class TCheckEnd {
    Answered,
    Failed,
    Cancelled,
};

// One watched thread. The thread model (ThreadModel.h) owns it through a
// shared pointer, its row in the list refers to it, and every check worker
// started for it holds another, so a worker never outlives its record.
//
// Threading: any thread. Id, Url and Folder never change; every other field
// is read and written through the calls below, each one step under the
// record's own lock, which is never held while anything else is called but
// the observer's calls (TThreadObserver), which only hand the change on.
class TchanThread final
{
public:
    // folder is trimmed, without a trailing '/'. id: the model's (ThreadModel.h).
    TchanThread(QString url, QString folder, qint32 checkInterval, quint64 id = 0);
    TchanThread(const TchanThread &) = delete;
    TchanThread &operator=(const TchanThread &) = delete;

    const quint64 Id;     // unique among the threads of a session, kept across runs
    const QString Url;    // page URL as typed
    const QString Folder; // download folder as typed, trimmed, no trailing '/'

    // The latest trouble with the thread's pictures, which its queue entries
    // share, and how many of them are queued.
    const std::shared_ptr<TPictureTrouble> PictureTrouble = std::make_shared<TPictureTrouble>();
    const std::shared_ptr<TQueuedCount> QueuedPictures = std::make_shared<TQueuedCount>();

    // Check workers started for this thread that have not ended yet. Raised by
    // the starter before the worker runs, so the deletion sweep spares a row
    // whose worker has been started but has not reached its first step.
    std::atomic<int> ChecksRunning{0};

    // The fields that change, copied at once.
    struct TState
    {
        QString Status;              // "", "to check..", "checking..", "<n> secs", "404"
        qint32 CheckInterval = 30;   // seconds, never below 30
        quint32 LastChecked = 0;     // tick count at the end of the last check
        qint64 LastCheckedUtcMs = 0; // the same moment on the wall clock; 0: never checked
        bool MarkedForDeletion = false;
        // For the row's tooltip: the last check's outcome and time in words
        // ("12:04:40 — HTTP 503").
        QString LastCheckNote;
        // The validators of the last page read whole and scanned, sent with
        // the next check so that an unchanged page is answered 304 without a
        // body; empty before the first such read.
        QByteArray PageETag;
        QByteArray PageLastModified;
        // The picture count the row shows; none before a check showed it.
        std::optional<qsizetype> ShownPictures;
        // Checks in a row that failed, up to the latest; 0 after one that
        // answered.
        int FailedChecks = 0;

        // Not gone, and the last FailingAfterChecks checks or more failed.
        bool IsFailing() const { return FailedChecks >= FailingAfterChecks && Status != StatusGone; }
    };
    TState State() const;

    // What is kept of the changing fields across runs (app/SessionKeeper.h):
    // the status only where it means something at the next start ("404",
    // and "checking..", a check cut short), no countdown.
    struct TKept
    {
        QString Status; // "", "checking..", "404"
        qint32 CheckInterval = 30;
        QByteArray PageETag;
        QByteArray PageLastModified;
        qint64 LastCheckedUtcMs = 0;

        bool operator==(const TKept &) const = default;
    };
    static TKept KeptOf(const TState &state);

    // A thread kept from an earlier run, as the session gives it back: its
    // status "" or "404", the tick its next check counts from, the picture
    // links it knows.
    struct TRestored
    {
        quint64 Id = 0;
        QString Url;
        QString Folder;
        TKept Kept;
        quint32 LastChecked = 0;
        QStringList PictureLinks;
    };
    // The thread restored; its changes from now on go to observer (none:
    // nowhere), which already holds what it is restored from.
    TchanThread(TRestored restored, std::shared_ptr<TThreadObserver> observer);

    // Every change of what is kept goes to observer from now on (none: the
    // changes go nowhere); it is told the thread whole first.
    void Observe(std::shared_ptr<TThreadObserver> observer);
    // [0] page URL, [1] folder with '/', [2..] picture URLs in page order, in
    // a list of its own.
    QStringList Links() const;

    QString Status() const;
    void SetStatus(const QString &status);
    bool IsGone() const;
    // TState::IsFailing, now.
    bool IsFailing() const;
    QString LastCheckNote() const;

    // The edit dialog's interval (never below 30 seconds).
    qint32 CheckInterval() const;
    void SetCheckInterval(qint32 seconds);

    // The row is to go; the status tick removes it once no check holds it.
    // The observer is told at once: the thread is not kept from now on.
    void MarkForDeletion();
    // Marked for deletion, and no check holds it: not "checking..", none
    // asked for that has not ended.
    bool Removable() const;

    // The status tick: a thread whose interval has run out by now is due:
    // it shows "to check.." and the seconds past its interval are returned;
    // any other counts down ("<n> secs"). One being checked, asked for, or
    // gone is left as it is. Across a wrap of the tick count.
    std::optional<quint32> CountDown(quint32 now);
    // "Check thread": the status becomes "to check..", unless the thread is
    // being checked or gone (false then).
    bool AskForCheck();

    // What a check sends: the page's address, the folder (with '/'), the
    // validators; and whether the row was marked for deletion meanwhile.
    struct TCheckInputs
    {
        QString pageUrl;
        QString folder;
        QByteArray etag;
        QByteArray lastModified;
        bool markedForDeletion = false;
    };
    TCheckInputs CheckInputs() const;
    // Claims new picture links for the download queue: appends the first of
    // links (oldest first) to Links, as many as the thread's bounds allow
    // (MaxThreadPictures kept, MaxQueuedPerThread queued), and counts them
    // in QueuedPictures. Unless Links is no longer of size seenSize: another
    // check added links meanwhile, nothing is claimed and none is returned.
    struct TClaim
    {
        qsizetype taken = 0;
        bool full = false; // the thread holds MaxThreadPictures: the rest never comes
    };
    std::optional<TClaim> ClaimLinks(qsizetype seenSize, const QStringList &links);
    // The page's validators for the next check.
    void SetValidators(const QByteArray &etag, const QByteArray &lastModified);
    // The end of a check at tick now: its status ("" or "404"), its note;
    // with showPictures the row shows the picture links Links holds; how it
    // ended counts its failure, or none. Returns the picture count. The wall
    // clock's time is noted beside the tick.
    qsizetype EndCheck(const QString &status, quint32 now, const QString &note, bool showPictures,
                       TCheckEnd end = TCheckEnd::Answered);

private:
    // Tells the observer what is kept, where it changed since it was last told.
    void tellKept();

    mutable std::mutex m_lock;
    QStringList m_links;
    TState m_state;
    std::shared_ptr<TThreadObserver> m_observer;
    TKept m_told; // what the observer was last told
};

// What the changes of the watched threads are told to: the session kept
// across runs (app/SessionKeeper.h). Called on the thread that made the
// change, with the record's lock held, so that each record's changes arrive
// in the order they were made: a call only hands the change on (it never
// calls the record, and waits for nothing but a lock of its own).
class TThreadObserver
{
public:
    virtual ~TThreadObserver() = default;
    // The thread whole: what is kept and its picture links (Links without
    // the page and the folder). Window's thread.
    virtual void ThreadPut(const TchanThread &record, const TchanThread::TKept &kept,
                           const QStringList &pictureLinks) = 0;
    // What is kept changed. Any thread.
    virtual void ThreadChanged(const TchanThread &record, const TchanThread::TKept &kept) = 0;
    // Picture links claimed after those it had. Any thread.
    virtual void LinksAppended(const TchanThread &record, const QStringList &pictureLinks) = 0;
    // The thread is deleted. Window's thread.
    virtual void ThreadRemoved(const TchanThread &record) = 0;
};
