// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>

#include "store/SavedSession.h"
#include "store/StoreChange.h"

struct sqlite3;
class TStatement;

// One SQLite connection to a session file: its checks, its schema, reading it
// back whole and writing changes in one transaction each. The session store
// (SessionStore.h) owns it and holds the file's lock meanwhile.
//
// The file is in WAL mode with synchronous=FULL: a commit is in the WAL and
// flushed to the disk when Write returns, so a kill loses nothing committed
// and a power cut nothing either.
//
// Threading: one thread at a time (the connection is opened without SQLite's
// own mutex); the store opens and reads on the owner's thread, then writes on
// its writer thread only, the thread's start and join between them.
class TSessionDatabase final
{
public:
    TSessionDatabase();
    ~TSessionDatabase();
    TSessionDatabase(const TSessionDatabase &) = delete;
    TSessionDatabase &operator=(const TSessionDatabase &) = delete;

    enum class TFault {
        None,
        Damaged,  // not a database, fails its check, not a session, past a bound, cannot be written
        Newer,    // a session of a newer schema
        Unusable, // the file cannot be opened or made (no room, no memory)
    };
    struct TResult
    {
        TFault fault = TFault::None;
        QString cause; // one line, for the log and the caller's message
    };

    // Opens the file at path (its bytes), making it when it is not there:
    // checks it (its schema version, PRAGMA quick_check), gives a new one
    // its schema, and reads it back whole into session. A fault closes it
    // again, and nothing has been written to a file that was there.
    TResult Open(const QByteArray &path, TSavedSession &session);

    // Writes changes in one transaction: all of them are on the disk when it
    // returns empty; else nothing of them is, and the cause is returned. A
    // change past the store's bounds (StoreLimits.h) is dropped or cut, with
    // a warning.
    QString Write(const std::vector<TStoreChange> &changes);

    // Closes the connection. With checkpoint, the WAL is written into the
    // file and removed (a clean close leaves the one file); without, the
    // files stay as they are.
    void Close(bool checkpoint);

private:
    struct TCounts
    {
        qsizetype threads = 0;
        qsizetype queue = 0;
        qsizetype previews = 0;
        qsizetype layoutKeys = 0;
    };
    struct TStatements;

    TResult openFile(const QByteArray &path);
    TResult checkFile(int &version);
    TResult configure();
    TResult makeSchema();
    TResult prepareStatements();
    TResult load(TSavedSession &session);
    TResult loadThreads(TSavedSession &session);
    TResult loadLinks(TSavedSession &session);
    TResult loadQueue(TSavedSession &session);
    TResult loadPreviews(TSavedSession &session);
    TResult loadLayout(TSavedSession &session);
    QString execute(const char *sql);
    QString lastError() const;
    TResult fault(TFault kind, const QString &cause);

    void apply(const StoreChange::TPutThread &change);
    void apply(const StoreChange::TSetThreadState &change);
    void apply(const StoreChange::TRemoveThread &change);
    void apply(const StoreChange::TAppendLinks &change);
    void apply(const StoreChange::TPutQueueEntry &change);
    void apply(const StoreChange::TRemoveQueueEntry &change);
    void apply(const StoreChange::TAppendPreview &change);
    void apply(const StoreChange::TRemovePreview &change);
    void apply(const StoreChange::TPutLayout &change);
    void appendLinks(quint64 threadId, qsizetype next, const QStringList &links);
    bool exists(TStatement &query, quint64 id);
    bool run(TStatement &statement);

    sqlite3 *m_db = nullptr;
    std::unique_ptr<TStatements> m_statements;
    TCounts m_counts;
    // The first failing step of the transaction being written.
    QString m_writeError;
};
