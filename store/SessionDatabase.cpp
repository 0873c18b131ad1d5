// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "store/SessionDatabase.h"

#include <limits>

#include <unistd.h>

#include <QHash>

#include <sqlite3.h>

#include "store/StoreLimits.h"
#include "store/StoreLog.h"
#include "util/FileNames.h"

// One prepared statement, finalized with the object. Its bound bytes are not
// copied: they must live until the statement has run.
class TStatement final
{
public:
    TStatement() = default;
    // Finalizing a null handle does nothing, so an object that was never prepared, or whose
    // Prepare failed, can be destroyed like the others.
    ~TStatement() { sqlite3_finalize(m_statement); }
    // A copy would finalize the same handle a second time.
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;

    // Call it once per object: a second call would overwrite the handle without finalizing the
    // first. The flag tells SQLite that the statement is kept for a long time.
    int Prepare(sqlite3 *db, const char *sql)
    {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr);
    }
    // Parameters count from 1, as ?1 does in the SQL, while the result columns read by Int, Size
    // and Bytes count from 0.
    void BindInt(int at, qint64 value) { sqlite3_bind_int64(m_statement, at, value); }
    void BindText(int at, const QByteArray &bytes)
    {
        // The length is passed, so the bytes need no closing zero and may hold zeros themselves.
        sqlite3_bind_text(m_statement, at, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
    }
    void BindBlob(int at, const QByteArray &bytes)
    {
        // constData() is never null, so an empty value is a blob of no bytes, not NULL.
        sqlite3_bind_blob(m_statement, at, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
    }
    int Step() { return sqlite3_step(m_statement); }
    // Makes the statement ready to run again and ends a read that stopped at a row. The bindings
    // stay, pointers included, so each apply binds all the parameters anew before it steps.
    void Reset() { sqlite3_reset(m_statement); }

    qint64 Int(int column) const { return sqlite3_column_int64(m_statement, column); }
    qsizetype Size(int column) const { return sqlite3_column_bytes(m_statement, column); }
    // The value's bytes as stored (a text is not converted).
    QByteArray Bytes(int column) const
    {
        // The pointer is fetched before the length, the order SQLite advises, so that the length
        // belongs to the form just fetched. A value of no bytes gives a null pointer and length 0,
        // which makes an empty array.
        const void *data = sqlite3_column_blob(m_statement, column);
        return QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(m_statement, column));
    }

private:
    sqlite3_stmt *m_statement = nullptr;
};

// The statements that Write uses, prepared once per connection. They belong to the connection and
// must be gone before it is closed, which is why Close resets them first.
struct TSessionDatabase::TStatements
{
    TStatement threadExists, putThread, setThreadState, removeThread;
    TStatement nextLink, insertLink, removeLinks;
    TStatement queueEntryExists, putQueueEntry, removeQueueEntry;
    TStatement appendPreview, removePreview;
    TStatement layoutExists, putLayout;
};

namespace {

// Version 1. Threads and queue entries keep the place they were first put in
// (seq, the row id, which a new row gets past every other); a thread's links
// are rows of their own, so that appending one costs one row.
constexpr const char *SchemaSql = R"sql(
BEGIN;
CREATE TABLE threads (
    seq INTEGER PRIMARY KEY,
    id INTEGER NOT NULL UNIQUE,
    url TEXT NOT NULL,
    folder TEXT NOT NULL,
    interval INTEGER NOT NULL,
    status TEXT NOT NULL,
    etag BLOB NOT NULL,
    last_modified BLOB NOT NULL,
    last_checked_ms INTEGER NOT NULL);
CREATE TABLE links (
    thread_id INTEGER NOT NULL,
    seq INTEGER NOT NULL,
    url TEXT NOT NULL,
    PRIMARY KEY (thread_id, seq)) WITHOUT ROWID;
CREATE TABLE queue (
    seq INTEGER PRIMARY KEY,
    id INTEGER NOT NULL UNIQUE,
    thread_id INTEGER NOT NULL,
    url TEXT NOT NULL,
    folder TEXT NOT NULL,
    failures INTEGER NOT NULL,
    waiting INTEGER NOT NULL,
    retry_at_ms INTEGER NOT NULL);
CREATE TABLE previews (
    seq INTEGER PRIMARY KEY,
    path TEXT NOT NULL);
CREATE INDEX previews_by_path ON previews (path);
CREATE TABLE layout (
    key TEXT PRIMARY KEY,
    value BLOB NOT NULL) WITHOUT ROWID;
PRAGMA user_version = 1;
COMMIT;
)sql";
// The version is written as a literal inside SchemaSql, so raising the constant alone stops the
// build here until the SQL is looked at too.
static_assert(SessionSchemaVersion == 1, "SchemaSql makes version 1");

// After a checkpoint the WAL is cut back to this, so a burst does not leave
// it at its largest.
constexpr const char *WalLimitSql = "PRAGMA journal_size_limit = 4194304";

// Texts are kept as the bytes of EncodeFileName, so a folder or path that is
// no UTF-8 comes back byte for byte.
QByteArray TextBytes(const QString &text)
{
    return EncodeFileName(text);
}

// The text in column, unless it is longer than maxBytes.
bool ReadText(const TStatement &row, int column, qsizetype maxBytes, QString &text)
{
    // The length is compared before the bytes are copied, so an oversized value costs no copy
    // here. On false, text is left as it was.
    if (row.Size(column) > maxBytes)
        return false;
    text = DecodeFileName(row.Bytes(column));
    return true;
}

// Like ReadText, but with no decoding, for the columns whose bytes are opaque.
bool ReadBytes(const TStatement &row, int column, qsizetype maxBytes, QByteArray &bytes)
{
    if (row.Size(column) > maxBytes)
        return false;
    bytes = row.Bytes(column);
    return true;
}

// SQLite integers have 64 bits, so the value is checked before it is narrowed: 2147483647 passes,
// while 2147483648 and -1 return false and leave value alone.
bool ReadInt32(const TStatement &row, int column, qint32 &value)
{
    const qint64 read = row.Int(column);
    if (read < 0 || read > std::numeric_limits<qint32>::max())
        return false;
    value = qint32(read);
    return true;
}

} // namespace

TSessionDatabase::TSessionDatabase() = default;

TSessionDatabase::~TSessionDatabase()
{
    // Does nothing when Close has already run or Open ended in a fault, as m_db is null then.
    Close(true);
}

// Keeps only the first line of cause, as TResult promises one line: "a\nb" becomes "a".
TSessionDatabase::TResult TSessionDatabase::fault(TFault kind, const QString &cause)
{
    return TResult{kind, cause.section(QLatin1Char('\n'), 0, 0)};
}

// SQLite keeps one message per connection and later calls replace it, so read it before anything
// else is run on m_db.
QString TSessionDatabase::lastError() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

// Runs one or more statements and drops any rows. An empty string means success, so the callers
// test isEmpty() on what comes back.
QString TSessionDatabase::execute(const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return QString();
    // The message can be missing even though the call failed. The connection's own text stands in
    // for it, and the fixed word below makes sure that a failure never comes back as an empty
    // string.
    const QString error = message ? QString::fromUtf8(message) : lastError();
    sqlite3_free(message);
    return error.isEmpty() ? QStringLiteral("error") : error;
}

// Each step runs only if those before it succeeded. A version of 0 means a new file, which goes
// through configure and makeSchema; a version above 0 goes through prepareStatements and load, and
// only then configure, since switching to WAL can write to the file. Expects that no connection is
// open, as openFile sets m_db anew.
TSessionDatabase::TResult TSessionDatabase::Open(const QByteArray &path, TSavedSession &session)
{
    session = TSavedSession();
    int version = 0;
    TResult result = openFile(path);
    if (result.fault == TFault::None)
        result = checkFile(version);
    // A file that is there is read whole before anything is written to it.
    if (result.fault == TFault::None && version > 0)
        result = prepareStatements();
    if (result.fault == TFault::None && version > 0)
        result = load(session);
    if (result.fault == TFault::None)
        result = configure();
    if (result.fault == TFault::None && version == 0)
        result = makeSchema();
    if (result.fault != TFault::None) {
        // A load that failed halfway has already filled part of session, so it is emptied again:
        // the caller gets a whole session or none.
        session = TSavedSession();
        // Needed even when opening failed, since SQLite can hand out a connection along with the
        // error. Passing false leaves a WAL that was there unmerged.
        Close(false);
        return result;
    }
    // Checked: from now on a clean close writes the WAL into the file.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return result;
}

TSessionDatabase::TResult TSessionDatabase::openFile(const QByteArray &path)
{
    // Asked before the open, which would create the file. It decides whether a failure means a
    // damaged file or a place where none can be made.
    const bool wasThere = access(path.constData(), F_OK) == 0;
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    const int code = sqlite3_open_v2(path.constData(), &m_db, flags, nullptr);
    if (code != SQLITE_OK) {
        const QString cause = m_db ? lastError() : QString::fromUtf8(sqlite3_errstr(code));
        return fault(wasThere ? TFault::Damaged : TFault::Unusable, cause);
    }
    // Until the file is known to be ours, closing it writes nothing into it.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Only this process writes; a reader (the sqlite3 shell) may hold a checkpoint back for a moment.
    sqlite3_busy_timeout(m_db, 2000);
    return TResult();
}

TSessionDatabase::TResult TSessionDatabase::checkFile(int &version)
{
    // SQLite falls back to a read-only connection when the file is write-protected, and the open
    // still succeeds, so this has to be asked for.
    if (sqlite3_db_readonly(m_db, "main") == 1)
        return fault(TFault::Damaged, QStringLiteral("it cannot be written"));
    // Opening does not read the file yet. This query is the first to do so, and a file that is no
    // database fails here.
    TStatement query;
    if (query.Prepare(m_db, "PRAGMA user_version") != SQLITE_OK || query.Step() != SQLITE_ROW)
        return fault(TFault::Damaged, lastError());
    const qint64 read = query.Int(0);
    // Tested before quick_check, so a newer session is reported as Newer without a pass over the
    // whole file.
    if (read > SessionSchemaVersion)
        return fault(TFault::Newer, QStringLiteral("its schema version %1 is newer than this program's %2")
                                        .arg(read)
                                        .arg(SessionSchemaVersion));
    // SQLite stores this number as a signed 32-bit value, so a file can hold a negative one.
    if (read < 0)
        return fault(TFault::Damaged, QStringLiteral("its schema version %1 is none").arg(read));
    // The narrowing loses nothing: the value now lies between 0 and SessionSchemaVersion.
    version = int(read);

    // The structure of every page and record, in one pass over the file.
    TStatement check;
    // The argument 1 stops the check at the first problem. A sound file gives the single row "ok";
    // otherwise the row describes the problem, which goes into the cause.
    if (check.Prepare(m_db, "PRAGMA quick_check(1)") != SQLITE_OK || check.Step() != SQLITE_ROW)
        return fault(TFault::Damaged, lastError());
    const QByteArray verdict = check.Bytes(0);
    if (verdict != "ok")
        return fault(TFault::Damaged, QStringLiteral("quick_check: ") + QString::fromUtf8(verdict));

    // 0 is what SQLite reports for any database whose version was never set, so it does not prove
    // the file new. Only one with an empty schema is taken as new; otherwise our tables would be
    // added to somebody else's.
    if (version == 0) {
        TStatement tables;
        if (tables.Prepare(m_db, "SELECT count(*) FROM sqlite_schema") != SQLITE_OK ||
            tables.Step() != SQLITE_ROW)
            return fault(TFault::Damaged, lastError());
        if (tables.Int(0) > 0)
            return fault(TFault::Damaged, QStringLiteral("it holds tables of another program"));
    }
    return TResult();
}

TSessionDatabase::TResult TSessionDatabase::configure()
{
    {
        TStatement mode;
        if (mode.Prepare(m_db, "PRAGMA journal_mode = WAL") != SQLITE_OK || mode.Step() != SQLITE_ROW)
            return fault(TFault::Unusable, lastError());
        if (mode.Bytes(0) != "wal")
            return fault(TFault::Unusable, QStringLiteral("its file system allows no write-ahead log"));
    }
    // FULL: each commit flushes the WAL, so what Write committed survives a
    // power cut too; NORMAL would lose commits since the last checkpoint then.
    // The writer commits a few times a second at most, so the flush costs
    // little (bench/session).
    for (const char *sql : {"PRAGMA synchronous = FULL", WalLimitSql}) {
        if (const QString error = execute(sql); !error.isEmpty())
            return fault(TFault::Unusable, error);
    }
    return TResult();
}

TSessionDatabase::TResult TSessionDatabase::makeSchema()
{
    // The tables and the version number are committed together, so a file left by a broken attempt
    // still has version 0 and no tables, and the next Open treats it as new.
    if (const QString error = execute(SchemaSql); !error.isEmpty()) {
        // execute stops at the first statement that fails, which may leave the transaction open.
        // If none was open, this fails too, and its result is ignored on purpose.
        execute("ROLLBACK");
        return fault(TFault::Unusable, error);
    }
    // Only possible now, as preparing needs the tables to exist.
    return prepareStatements();
}

// Preparing resolves each table and column name against the file, so this also tests that a file
// with the right version really has the session's tables.
TSessionDatabase::TResult TSessionDatabase::prepareStatements()
{
    m_statements = std::make_unique<TStatements>();
    TStatements &s = *m_statements;
    // Pairs each statement with its SQL by reference, so the order of the fields does not matter.
    // The puts update on conflict rather than replace the row, since a replacement would get a new
    // seq and lose its place. nextLink gives 0 for a thread without links and 3 after links 0, 1
    // and 2.
    const struct
    {
        TStatement &statement;
        const char *sql;
    } all[] = {
        {s.threadExists, "SELECT 1 FROM threads WHERE id = ?1"},
        {s.putThread,
         "INSERT INTO threads (id, url, folder, interval, status, etag, last_modified, last_checked_ms)"
         " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT (id) DO UPDATE SET"
         " url = excluded.url, folder = excluded.folder, interval = excluded.interval,"
         " status = excluded.status, etag = excluded.etag, last_modified = excluded.last_modified,"
         " last_checked_ms = excluded.last_checked_ms"},
        {s.setThreadState, "UPDATE threads SET interval = ?2, status = ?3, etag = ?4, last_modified = ?5,"
                           " last_checked_ms = ?6 WHERE id = ?1"},
        {s.removeThread, "DELETE FROM threads WHERE id = ?1"},
        {s.nextLink, "SELECT coalesce(max(seq) + 1, 0) FROM links WHERE thread_id = ?1"},
        {s.insertLink, "INSERT INTO links (thread_id, seq, url) VALUES (?1, ?2, ?3)"},
        {s.removeLinks, "DELETE FROM links WHERE thread_id = ?1"},
        {s.queueEntryExists, "SELECT 1 FROM queue WHERE id = ?1"},
        {s.putQueueEntry, "INSERT INTO queue (id, thread_id, url, folder, failures, waiting, retry_at_ms)"
                          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (id) DO UPDATE SET"
                          " thread_id = excluded.thread_id, url = excluded.url, folder = excluded.folder,"
                          " failures = excluded.failures, waiting = excluded.waiting,"
                          " retry_at_ms = excluded.retry_at_ms"},
        {s.removeQueueEntry, "DELETE FROM queue WHERE id = ?1"},
        {s.appendPreview, "INSERT INTO previews (path) VALUES (?1)"},
        {s.removePreview, "DELETE FROM previews WHERE path = ?1"},
        {s.layoutExists, "SELECT 1 FROM layout WHERE key = ?1"},
        {s.putLayout, "INSERT INTO layout (key, value) VALUES (?1, ?2)"
                      " ON CONFLICT (key) DO UPDATE SET value = excluded.value"},
    };
    for (const auto &[statement, sql] : all) {
        if (statement.Prepare(m_db, sql) != SQLITE_OK)
            return fault(TFault::Damaged, QStringLiteral("not a session: ") + lastError());
    }
    return TResult();
}

TSessionDatabase::TResult TSessionDatabase::load(TSavedSession &session)
{
    // loadThreads must come before loadLinks, which hangs the links on the threads already in
    // session. The first fault ends the run.
    for (TResult (TSessionDatabase::*step)(TSavedSession &) :
         {&TSessionDatabase::loadThreads, &TSessionDatabase::loadLinks, &TSessionDatabase::loadQueue,
          &TSessionDatabase::loadPreviews, &TSessionDatabase::loadLayout}) {
        if (TResult result = (this->*step)(session); result.fault != TFault::None)
            return result;
    }
    // The starting point for the limits that the apply methods enforce. From here on they adjust
    // the counts themselves instead of counting rows again. A new file skips load and starts from
    // zeros.
    m_counts =
        TCounts{session.threads.size(), session.queue.size(), session.previews.size(), session.layout.size()};
    return TResult();
}

TSessionDatabase::TResult TSessionDatabase::loadThreads(TSavedSession &session)
{
    TStatement row;
    if (row.Prepare(m_db, "SELECT id, url, folder, interval, status, etag, last_modified, last_checked_ms"
                          " FROM threads ORDER BY seq") != SQLITE_OK)
        return fault(TFault::Damaged, lastError());
    int code;
    while ((code = row.Step()) == SQLITE_ROW) {
        // Tested when a further row has arrived, so a file with exactly MaxSavedThreads threads
        // loads and one more is a fault.
        if (session.threads.size() == MaxSavedThreads)
            return fault(TFault::Damaged,
                         QStringLiteral("it holds more than %1 threads").arg(MaxSavedThreads));
        TSavedThread thread;
        // Ids use all 64 bits unsigned, while SQLite's integers are signed. The casts both ways
        // keep the bits: the largest id is stored as -1 and comes back unchanged.
        thread.id = quint64(row.Int(0));
        TSavedThreadState &state = thread.state;
        state.lastCheckedUtcMs = row.Int(7);
        if (!ReadText(row, 1, MaxSavedTextBytes, thread.url) ||
            !ReadText(row, 2, MaxSavedTextBytes, thread.folder) || !ReadInt32(row, 3, state.interval) ||
            !ReadText(row, 4, MaxSavedStatusBytes, state.status) ||
            !ReadBytes(row, 5, MaxSavedValidatorBytes, state.etag) ||
            !ReadBytes(row, 6, MaxSavedValidatorBytes, state.lastModified))
            return fault(TFault::Damaged,
                         QStringLiteral("thread %1 holds a value past its bound").arg(thread.id));
        session.threads.append(std::move(thread));
    }
    // The loop also ends on a read error. Without this test a file that fails halfway would pass
    // for a shorter session.
    if (code != SQLITE_DONE)
        return fault(TFault::Damaged, lastError());
    return TResult();
}

TSessionDatabase::TResult TSessionDatabase::loadLinks(TSavedSession &session)
{
    // Maps a thread's id to its index in session.threads, so that finding the owner of a run of
    // links needs no search through the list.
    QHash<quint64, qsizetype> indexOf;
    indexOf.reserve(session.threads.size());
    for (qsizetype i = 0; i < session.threads.size(); ++i)
        indexOf.insert(session.threads[i].id, i);

    TStatement row;
    if (row.Prepare(m_db, "SELECT thread_id, url FROM links ORDER BY thread_id, seq") != SQLITE_OK)
        return fault(TFault::Damaged, lastError());
    // The rows come thread by thread: the thread is looked up once for its run.
    quint64 runOf = 0;
    // Points into session.threads and stays valid because that list neither grows nor shrinks in
    // this method. Null means that the run's thread is not in the session.
    QStringList *links = nullptr;
    // Tells the first row apart, as runOf starts at 0 and 0 could also be a stored id.
    bool inRun = false;
    int code;
    while ((code = row.Step()) == SQLITE_ROW) {
        const quint64 threadId = quint64(row.Int(0));
        // For rows of threads 7, 7, 9 the lookup happens at the first 7 and at the 9.
        if (!inRun || threadId != runOf) {
            const auto found = indexOf.constFind(threadId);
            links = found == indexOf.cend() ? nullptr : &session.threads[*found].pictureLinks;
            runOf = threadId;
            inRun = true;
        }
        if (!links)
            continue; // of a thread not kept: nothing refers to them
        if (links->size() == MaxSavedLinksPerThread)
            return fault(TFault::Damaged, QStringLiteral("thread %1 holds more than %2 links")
                                              .arg(threadId)
                                              .arg(MaxSavedLinksPerThread));
        QString link;
        if (!ReadText(row, 1, MaxSavedTextBytes, link))
            return fault(TFault::Damaged,
                         QStringLiteral("thread %1 holds a link past its bound").arg(threadId));
        links->append(std::move(link));
    }
    if (code != SQLITE_DONE)
        return fault(TFault::Damaged, lastError());
    return TResult();
}

// An entry is kept even when its threadId matches none of the loaded threads; nothing here
// compares the two.
TSessionDatabase::TResult TSessionDatabase::loadQueue(TSavedSession &session)
{
    TStatement row;
    if (row.Prepare(m_db, "SELECT id, thread_id, url, folder, failures, waiting, retry_at_ms"
                          " FROM queue ORDER BY seq") != SQLITE_OK)
        return fault(TFault::Damaged, lastError());
    int code;
    while ((code = row.Step()) == SQLITE_ROW) {
        if (session.queue.size() == MaxSavedQueueEntries)
            return fault(TFault::Damaged,
                         QStringLiteral("it holds more than %1 queue entries").arg(MaxSavedQueueEntries));
        TSavedQueueEntry entry;
        entry.id = quint64(row.Int(0));
        entry.threadId = quint64(row.Int(1));
        // Written as 0 or 1, but any value other than 0 reads as true.
        entry.waiting = row.Int(5) != 0;
        entry.retryAtUtcMs = row.Int(6);
        if (!ReadText(row, 2, MaxSavedTextBytes, entry.url) ||
            !ReadText(row, 3, MaxSavedTextBytes, entry.folder) || !ReadInt32(row, 4, entry.failures))
            return fault(TFault::Damaged,
                         QStringLiteral("queue entry %1 holds a value past its bound").arg(entry.id));
        session.queue.append(std::move(entry));
    }
    if (code != SQLITE_DONE)
        return fault(TFault::Damaged, lastError());
    return TResult();
}

// A path stored twice comes back twice, as the table does not require paths to be unique.
TSessionDatabase::TResult TSessionDatabase::loadPreviews(TSavedSession &session)
{
    TStatement row;
    if (row.Prepare(m_db, "SELECT path FROM previews ORDER BY seq") != SQLITE_OK)
        return fault(TFault::Damaged, lastError());
    int code;
    while ((code = row.Step()) == SQLITE_ROW) {
        if (session.previews.size() == MaxSavedPreviews)
            return fault(TFault::Damaged,
                         QStringLiteral("it holds more than %1 previews").arg(MaxSavedPreviews));
        QString path;
        if (!ReadText(row, 0, MaxSavedTextBytes, path))
            return fault(TFault::Damaged, QStringLiteral("a preview's path is past its bound"));
        session.previews.append(std::move(path));
    }
    if (code != SQLITE_DONE)
        return fault(TFault::Damaged, lastError());
    return TResult();
}

TSessionDatabase::TResult TSessionDatabase::loadLayout(TSavedSession &session)
{
    TStatement row;
    // No ORDER BY is needed, as the QMap sorts by key itself.
    if (row.Prepare(m_db, "SELECT key, value FROM layout") != SQLITE_OK)
        return fault(TFault::Damaged, lastError());
    int code;
    while ((code = row.Step()) == SQLITE_ROW) {
        if (session.layout.size() == MaxSavedLayoutKeys)
            return fault(TFault::Damaged,
                         QStringLiteral("it holds more than %1 layout keys").arg(MaxSavedLayoutKeys));
        QString key;
        QByteArray value;
        if (!ReadText(row, 0, MaxSavedLayoutKeyBytes, key) ||
            !ReadBytes(row, 1, MaxSavedLayoutValueBytes, value))
            return fault(TFault::Damaged, QStringLiteral("a layout value is past its bound"));
        session.layout.insert(key, value);
    }
    if (code != SQLITE_DONE)
        return fault(TFault::Damaged, lastError());
    return TResult();
}

void TSessionDatabase::Close(bool checkpoint)
{
    if (!m_db)
        return;
    // sqlite3_close refuses to close a connection that still has unfinalized statements, so they
    // go first.
    m_statements.reset();
    // Sets the choice for this close, whatever openFile or Open left in force.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, checkpoint ? 0 : 1, nullptr);
    if (sqlite3_close(m_db) != SQLITE_OK)
        qCWarning(StoreLog) << "closing the session:" << lastError();
    // From here a second Close returns at once and Write reports that the session is closed.
    m_db = nullptr;
    m_counts = TCounts();
}

QString TSessionDatabase::Write(const std::vector<TStoreChange> &changes)
{
    if (!m_db)
        return QStringLiteral("the session is closed");
    // The apply methods change m_counts as they go, while a rollback takes back only the rows.
    // This copy lets the counts follow.
    const TCounts before = m_counts;
    // IMMEDIATE takes the write lock at once, so a wait or a refusal comes here, before any change
    // is applied. The assignment also clears the error of an earlier Write.
    m_writeError = execute("BEGIN IMMEDIATE");
    if (!m_writeError.isEmpty())
        return m_writeError;
    for (const TStoreChange &change : changes) {
        // std::visit picks the apply overload for the change's type. These return nothing: a
        // database failure shows in m_writeError, while a change dropped for its bounds leaves it
        // empty and the transaction goes on.
        std::visit([this](const auto &each) { apply(each); }, change);
        if (!m_writeError.isEmpty())
            break;
    }
    if (m_writeError.isEmpty())
        m_writeError = execute("COMMIT");
    if (!m_writeError.isEmpty()) {
        // A failed COMMIT can leave the transaction open, so it is rolled back as well. Some
        // errors make SQLite roll back by itself; this then fails, and its result is ignored so
        // that m_writeError keeps the first cause.
        execute("ROLLBACK");
        m_counts = before;
    }
    return m_writeError;
}

// Runs a bound statement once and resets it for the next use. On failure it records the cause and
// returns false, and the caller then stops, so that Write can roll back.
bool TSessionDatabase::run(TStatement &statement)
{
    const int code = statement.Step();
    const bool ran = code == SQLITE_DONE || code == SQLITE_ROW;
    // Read before Reset, while the message still belongs to the failed step.
    if (!ran)
        m_writeError = lastError();
    statement.Reset();
    return ran;
}

// False means either that there is no such row or that the query failed, so callers must look at
// m_writeError before they take it as absent.
bool TSessionDatabase::exists(TStatement &query, quint64 id)
{
    query.BindInt(1, qint64(id));
    const int code = query.Step();
    query.Reset();
    if (code != SQLITE_ROW && code != SQLITE_DONE)
        m_writeError = lastError();
    return code == SQLITE_ROW;
}

void TSessionDatabase::apply(const StoreChange::TPutThread &change)
{
    const TSavedThread &thread = change.thread;
    const TSavedThreadState &state = thread.state;
    // Named variables, because the statement keeps pointers to these bytes until run returns. The
    // bounds below are also in bytes, not characters.
    const QByteArray url = TextBytes(thread.url), folder = TextBytes(thread.folder),
                     status = TextBytes(state.status);
    // One value past its bound drops the whole thread. load treats such a value as damage, so
    // writing it would make the session fail to open next time.
    if (url.size() > MaxSavedTextBytes || folder.size() > MaxSavedTextBytes ||
        status.size() > MaxSavedStatusBytes || state.etag.size() > MaxSavedValidatorBytes ||
        state.lastModified.size() > MaxSavedValidatorBytes || state.interval < 0) {
        qCWarning(StoreLog) << "thread" << thread.id << "not kept: a value past its bound";
        return;
    }
    const bool known = exists(m_statements->threadExists, thread.id);
    if (!m_writeError.isEmpty())
        return;
    // Only a new thread needs room; one already stored can still be updated when the session is
    // full.
    if (!known && m_counts.threads >= MaxSavedThreads) {
        qCWarning(StoreLog) << "thread" << thread.id << "not kept: the session holds" << MaxSavedThreads
                            << "threads";
        return;
    }
    TStatement &put = m_statements->putThread;
    put.BindInt(1, qint64(thread.id));
    put.BindText(2, url);
    put.BindText(3, folder);
    put.BindInt(4, state.interval);
    put.BindText(5, status);
    put.BindBlob(6, state.etag);
    put.BindBlob(7, state.lastModified);
    put.BindInt(8, state.lastCheckedUtcMs);
    if (!run(put))
        return;
    if (!known)
        ++m_counts.threads;
    // A put replaces the list of links as a whole. Without the delete, the new links, numbered
    // from 0 again, would collide with the old rows on (thread_id, seq).
    if (known) {
        TStatement &removeLinks = m_statements->removeLinks;
        removeLinks.BindInt(1, qint64(thread.id));
        if (!run(removeLinks))
            return;
    }
    appendLinks(thread.id, 0, thread.pictureLinks);
}

void TSessionDatabase::apply(const StoreChange::TSetThreadState &change)
{
    const TSavedThreadState &state = change.state;
    const QByteArray status = TextBytes(state.status);
    if (status.size() > MaxSavedStatusBytes || state.etag.size() > MaxSavedValidatorBytes ||
        state.lastModified.size() > MaxSavedValidatorBytes || state.interval < 0) {
        qCWarning(StoreLog) << "thread" << change.id << "state not kept: a value past its bound";
        return;
    }
    TStatement &set = m_statements->setThreadState;
    set.BindInt(1, qint64(change.id));
    set.BindInt(2, state.interval);
    set.BindText(3, status);
    set.BindBlob(4, state.etag);
    set.BindBlob(5, state.lastModified);
    set.BindInt(6, state.lastCheckedUtcMs);
    // For a thread that is not stored the UPDATE matches no row, which is no error: the change has
    // no effect.
    run(set);
}

void TSessionDatabase::apply(const StoreChange::TRemoveThread &change)
{
    TStatement &remove = m_statements->removeThread;
    remove.BindInt(1, qint64(change.id));
    if (!run(remove))
        return;
    // Takes off 1, or 0 when there was no such thread. It must be read before removeLinks runs,
    // since sqlite3_changes tells only of the latest statement.
    m_counts.threads -= sqlite3_changes(m_db);
    TStatement &removeLinks = m_statements->removeLinks;
    removeLinks.BindInt(1, qint64(change.id));
    run(removeLinks);
}

void TSessionDatabase::apply(const StoreChange::TAppendLinks &change)
{
    // Links of a thread removed meanwhile (or never put) go nowhere.
    if (!exists(m_statements->threadExists, change.threadId) || !m_writeError.isEmpty())
        return;
    TStatement &next = m_statements->nextLink;
    next.BindInt(1, qint64(change.threadId));
    // An aggregate without GROUP BY gives one row even for a thread without links, so anything
    // else is an error.
    if (next.Step() != SQLITE_ROW) {
        m_writeError = lastError();
        next.Reset();
        return;
    }
    // Taken before Reset, after which the row can no longer be read.
    const qsizetype at = next.Int(0);
    next.Reset();
    appendLinks(change.threadId, at, change.links);
}

// Stores links from place next on. As places are given out without gaps, next is also the number
// of links the thread has, which is why it can be compared with the limit. Past the limit the rest
// is dropped with a warning, and the transaction goes on.
void TSessionDatabase::appendLinks(quint64 threadId, qsizetype next, const QStringList &links)
{
    TStatement &insert = m_statements->insertLink;
    for (const QString &link : links) {
        if (next >= MaxSavedLinksPerThread) {
            qCWarning(StoreLog) << "thread" << threadId << "links past" << MaxSavedLinksPerThread
                                << "not kept";
            return;
        }
        const QByteArray bytes = TextBytes(link);
        if (bytes.size() > MaxSavedTextBytes) {
            qCWarning(StoreLog) << "thread" << threadId << "a link past its bound not kept";
            // next stays as it is, so no gap arises: of three links from place 0, the middle one
            // too long, the others get 0 and 1.
            continue;
        }
        insert.BindInt(1, qint64(threadId));
        insert.BindInt(2, next);
        insert.BindText(3, bytes);
        if (!run(insert))
            return;
        ++next;
    }
}

// Follows the same path as putting a thread: bounds, then whether the id is known, then room for a
// new one. Putting a known entry again, say with a new retry time, keeps its place in the queue.
void TSessionDatabase::apply(const StoreChange::TPutQueueEntry &change)
{
    const TSavedQueueEntry &entry = change.entry;
    const QByteArray url = TextBytes(entry.url), folder = TextBytes(entry.folder);
    if (url.size() > MaxSavedTextBytes || folder.size() > MaxSavedTextBytes || entry.failures < 0) {
        qCWarning(StoreLog) << "queue entry" << entry.id << "not kept: a value past its bound";
        return;
    }
    const bool known = exists(m_statements->queueEntryExists, entry.id);
    if (!m_writeError.isEmpty())
        return;
    if (!known && m_counts.queue >= MaxSavedQueueEntries) {
        qCWarning(StoreLog) << "queue entry" << entry.id << "not kept: the session holds"
                            << MaxSavedQueueEntries << "entries";
        return;
    }
    TStatement &put = m_statements->putQueueEntry;
    put.BindInt(1, qint64(entry.id));
    put.BindInt(2, qint64(entry.threadId));
    put.BindText(3, url);
    put.BindText(4, folder);
    put.BindInt(5, entry.failures);
    put.BindInt(6, entry.waiting ? 1 : 0);
    put.BindInt(7, entry.retryAtUtcMs);
    if (!run(put))
        return;
    if (!known)
        ++m_counts.queue;
}

void TSessionDatabase::apply(const StoreChange::TRemoveQueueEntry &change)
{
    TStatement &remove = m_statements->removeQueueEntry;
    remove.BindInt(1, qint64(change.id));
    if (!run(remove))
        return;
    // 0 when the entry was not stored, so removing it twice does not put the count off.
    m_counts.queue -= sqlite3_changes(m_db);
}

void TSessionDatabase::apply(const StoreChange::TAppendPreview &change)
{
    const QByteArray path = TextBytes(change.path);
    // There is no lookup here as there is for threads: each append adds a row, even for a path
    // already stored, so the limit applies to all of them.
    if (path.size() > MaxSavedTextBytes || m_counts.previews >= MaxSavedPreviews) {
        qCWarning(StoreLog) << "a preview not kept: past the bounds";
        return;
    }
    TStatement &append = m_statements->appendPreview;
    append.BindText(1, path);
    if (!run(append))
        return;
    ++m_counts.previews;
}

void TSessionDatabase::apply(const StoreChange::TRemovePreview &change)
{
    const QByteArray path = TextBytes(change.path);
    TStatement &remove = m_statements->removePreview;
    remove.BindText(1, path);
    if (!run(remove))
        return;
    // Deletes all rows with this path, so the count can drop by more than one: a path appended
    // twice takes off 2.
    m_counts.previews -= sqlite3_changes(m_db);
}

void TSessionDatabase::apply(const StoreChange::TPutLayout &change)
{
    const QByteArray key = TextBytes(change.key);
    if (key.size() > MaxSavedLayoutKeyBytes || change.value.size() > MaxSavedLayoutValueBytes) {
        qCWarning(StoreLog) << "layout" << change.key << "not kept: past its bound";
        return;
    }
    // The exists method binds a number, and this key is text, so the same steps are written out
    // here. The local name hides the method within this function.
    TStatement &exists = m_statements->layoutExists;
    exists.BindText(1, key);
    // The code is kept because it is used twice after the reset: SQLITE_DONE means a new key,
    // which needs room below and raises the count once it is stored.
    const int found = exists.Step();
    exists.Reset();
    if (found != SQLITE_ROW && found != SQLITE_DONE) {
        m_writeError = lastError();
        return;
    }
    if (found == SQLITE_DONE && m_counts.layoutKeys >= MaxSavedLayoutKeys) {
        qCWarning(StoreLog) << "layout" << change.key << "not kept: the session holds" << MaxSavedLayoutKeys
                            << "keys";
        return;
    }
    TStatement &put = m_statements->putLayout;
    put.BindText(1, key);
    put.BindBlob(2, change.value);
    if (!run(put))
        return;
    if (found == SQLITE_DONE)
        ++m_counts.layoutKeys;
}
