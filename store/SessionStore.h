// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "store/SavedSession.h"
#include "store/StoreChange.h"
#include "util/FileLock.h"

class TSessionDatabase;

// The session kept across runs: the watched threads with their links, the
// unfinished downloads, the preview list and the window's layout, in one
// SQLite file (SessionDatabase.h) that is changed a little at a time.
//
// A change (PutThread, AppendLinks, ...) is queued and returns at once: no
// I/O on the caller's thread. The store's writer thread takes what is queued
// and writes it in one transaction, GatherChangesMs after the first change
// of the batch (StoreLimits.h), so every change is on the disk within about
// that; a kill at any moment leaves the file whole, holding every change up
// to some batch. What a change costs does not grow with the session: each is
// a few rows, found by their keys. Past MaxPendingChanges not yet taken by
// the writer, a change waits until the writer takes them (while writes fail,
// see Failure, the writer gives them up instead).
//
// The session belongs to the process that opened it: Open takes an exclusive
// lock (flock) on the file's path and ".lock" beside it, which the kernel lets
// go when the process ends, killed or not. A second copy finds it held
// without waiting, and then never opens the file.
//
// A file that is damaged, unreadable, not a session, past the store's bounds
// or of a newer schema is moved aside, never changed, and a new session is
// begun in its place.
//
// Threading: Open, Close and Remove on one thread (the owner's), never at once
// with one another. The changes and Flush on any thread, at once too, between
// Open and Close; changes made by one thread are written in the order made,
// those of different threads in the order they reach the store's lock, which
// is never held while anything else is done. A change made while the store is
// not open (before Open, after Close or after it gave up on failed writes, or
// in a copy that found the session held) is dropped. Failure and GaveUp any
// thread.
class TSessionStore final
{
public:
    // The file at path (a folder that is missing is made at Open).
    explicit TSessionStore(QString path);
    // Close.
    ~TSessionStore();
    TSessionStore(const TSessionStore &) = delete;
    TSessionStore &operator=(const TSessionStore &) = delete;

    enum class TOpenStatus {
        Opened,        // read back; a session new to the file is empty
        SetAside,      // the file was bad and moved aside (setAsideAs); a new, empty session is open
        HeldElsewhere, // another copy of the program holds it: not open, nothing touched
        Failed,        // the file cannot be had (cause): not open
    };
    struct TOpened
    {
        TOpenStatus status = TOpenStatus::Failed;
        QString cause;      // one line: why it was set aside, held or failed; empty when Opened
        QString setAsideAs; // where a bad file went
        bool newer = false; // set aside as a newer version's session, not a damaged file
        TSavedSession session;
    };
    // Takes the session's lock, opens the file (making it when it is not
    // there), checks it and reads it back whole. Once, or again after Close
    // or Remove.
    TOpened Open();

    // The thread whole: its fields, and its links in place of those the store
    // had under its id. A thread new to the store goes after every other.
    void PutThread(TSavedThread thread);
    // The fields of thread id that change; nothing when the store has no such thread.
    void SetThreadState(quint64 id, TSavedThreadState state);
    // The thread and its links; its queue entries stay until removed.
    void RemoveThread(quint64 id);
    // Links after those the thread has; nothing when the store has no such thread.
    void AppendLinks(quint64 threadId, QStringList links);
    // The entry whole; one new to the store goes after every other.
    void PutQueueEntry(TSavedQueueEntry entry);
    void RemoveQueueEntry(quint64 id);
    void AppendPreview(QString path);
    // Removes every entry of path: the file has gone, and restoring drops
    // the entries of missing files all the same.
    void RemovePreview(QString path);
    void PutLayout(QString key, QByteArray value);

    // Waits until every change queued before the call is on the disk. False
    // when the store is not open, or its writes fail (Failure).
    bool Flush();
    // Why the last write failed (the disk full, an I/O error), while the
    // writes fail; empty while all is well. The file then holds every change
    // up to the batch before, as after a kill. The writer keeps the failed
    // batch and what comes after it and tries again, after
    // FirstWriteRetryMs, then twice as long each time up to
    // LastWriteRetryMs (StoreLimits.h), so a disk that has room again gets
    // every change. Past MaxHeldChanges held meanwhile, or at Close while
    // it still fails, it gives them up (GaveUp), and later changes are
    // dropped.
    QString Failure() const;
    // The writer gave up after failed writes: the file misses changes of this
    // run, and takes no more of them.
    bool GaveUp() const;

    // Writes what is queued, closes the file (the WAL written into it) and
    // lets the session go. Changes made after it began are dropped.
    void Close();
    // Deletes the session's files (the file, its WAL, shared memory and
    // lock), dropping what is queued: the setting turned off. Closes the
    // store first when open; when not, takes the lock for the removal. True
    // when none of the files is left; false, with nothing touched, when
    // another copy holds the session.
    bool Remove();

private:
    void queue(TStoreChange &&change, qsizetype weight);
    void writeLoop();
    void writeBatches(std::unique_lock<std::mutex> &lock);
    void giveUp(const char *why);
    void startWriter();
    void stopWriter(bool writePending);
    int setAside(const QByteArray &path, const char *why, QString &setAsideAs);

    const QString m_path;
    // The owner's thread only.
    TFileLock m_fileLock;
    std::unique_ptr<TSessionDatabase> m_database; // the writer's while it runs
    std::thread m_writer;

    mutable std::mutex m_lock;
    std::condition_variable m_wakeWriter;
    std::condition_variable m_roomMade;
    std::condition_variable m_written;
    bool m_accepting = false; // changes are taken
    bool m_gaveUp = false;    // after failed writes: changes dropped
    bool m_writing = false;   // the writer runs
    bool m_stopping = false;  // the writer ends once nothing is pending
    int m_flushing = 0;       // Flush calls waiting
    std::vector<TStoreChange> m_pending;
    qsizetype m_pendingWeight = 0; // links and paths counted one each
    qsizetype m_heldWeight = 0;    // of the batch the writer tries again, counted so
    std::chrono::steady_clock::time_point m_firstPendingAt;
    quint64 m_queuedCount = 0;  // changes queued since Open
    quint64 m_writtenCount = 0; // of them, those on the disk
    QString m_failure;
};
