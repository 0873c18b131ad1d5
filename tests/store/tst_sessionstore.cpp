// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The session store: a session written and read back whole; a writer killed
// mid-write (session_writer, a process of its own) leaves a file that opens
// and holds a prefix of its changes, none older than a second missing; bad
// files are set aside with a reason and a new session begun; a second copy is
// refused and changes nothing; Remove leaves nothing; the bounds hold on the
// way in and out.

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include "SessionWriterSteps.h"
#include "store/SessionStore.h"
#include "store/StoreLimits.h"
#include "util/FileNames.h"

namespace {

using TOpenStatus = TSessionStore::TOpenStatus;

// A missing or unreadable file reads as empty, the same as a file of no bytes. The tests lean on
// this: they poll for a log not made yet, and ask for a "-wal" that may not exist.
QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns nothing because QVERIFY and QCOMPARE leave a function with a bare return when they fail.
// The file is closed, and so fully written, when the QFile goes out of scope.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every name in folder, hidden ones too.
QStringList Entries(const QString &folder)
{
    // Sorted by name, so two listings of a folder compare equal whenever they hold the same names.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Everything but the status and the number of links follows from id, so the same arguments build
// an equal thread again and a test can compare against a fresh call. Thread(2, QString(), 1) has
// interval 32, etag "e2" with its quotes, and the one link src/2-0.jpg. Values that differ by id
// also show up fields swapped between threads.
TSavedThread Thread(quint64 id, const QString &status, int links)
{
    TSavedThread thread;
    thread.id = id;
    thread.url = QStringLiteral("http://127.0.0.1/res/%1.html").arg(id);
    thread.folder = QStringLiteral("/tmp/pictures/%1").arg(id);
    thread.state.interval = 30 + int(id);
    thread.state.status = status;
    thread.state.etag = "\"e" + QByteArray::number(id) + '"';
    thread.state.lastModified = "Mon, 02 Mar 2026 10:00:00 GMT";
    thread.state.lastCheckedUtcMs = 1772445600000 + qint64(id);
    for (int i = 0; i < links; ++i)
        thread.pictureLinks.append(QStringLiteral("http://127.0.0.1/src/%1-%2.jpg").arg(id).arg(i));
    return thread;
}

// The retry fields follow from failures: Entry(10, 1, 0) is not waiting and has retry time 0,
// while Entry(10, 1, 3) is waiting until 1772445660010.
TSavedQueueEntry Entry(quint64 id, quint64 threadId, int failures)
{
    TSavedQueueEntry entry;
    entry.id = id;
    entry.threadId = threadId;
    entry.url = QStringLiteral("http://127.0.0.1/src/q%1.jpg").arg(id);
    entry.folder = QStringLiteral("/tmp/pictures/%1/").arg(threadId);
    entry.failures = failures;
    entry.waiting = failures > 0;
    entry.retryAtUtcMs = failures > 0 ? 1772445660000 + qint64(id) : 0;
    return entry;
}

// A session of threads with links each, written and closed.
void WriteSession(const QString &path, int threads, int links)
{
    TSessionStore store(path);
    QCOMPARE(store.Open().status, TOpenStatus::Opened);
    // Ids run from 1 to threads, so a caller can count on thread 2 being there when it asks for
    // three.
    for (int id = 1; id <= threads; ++id)
        store.PutThread(Thread(quint64(id), QString(), links));
    store.PutLayout(QStringLiteral("geometry"), "abc");
    // Flushed before the close so that a failed write shows here, not later as a puzzling read.
    QVERIFY(store.Flush());
}

// Runs sql on the file at path with SQLite itself.
void Execute(const QString &path, const char *sql)
{
    // sqlite3_open makes the file when there is none, which the cases that start from no session
    // rely on.
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(EncodeFileName(path).constData(), &db), SQLITE_OK);
    char *message = nullptr;
    const int code = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    const QString error = QString::fromUtf8(message);
    sqlite3_free(message);
    sqlite3_close(db);
    // Checked last, after the message is freed and the handle closed, so a failing statement
    // leaves no open connection on the file. The message stays null on success; QString and
    // sqlite3_free both accept that.
    QVERIFY2(code == SQLITE_OK, qPrintable(error));
}

// session_writer with args, its standard output into output when one is
// given; killed and reaped with the object at the latest. posix_spawn, not
// fork (QProcess): this process has threads (the store's writer), and
// ThreadSanitizer refuses a child forked from it.
class TWriterProcess final
{
public:
    explicit TWriterProcess(const QStringList &args, const QString &output = QString())
    {
        // Owns the strings that argv points into. It must be complete before the pointers are
        // taken and stay untouched until posix_spawn has returned, since growing it could move
        // them.
        QList<QByteArray> bytes{SESSION_WRITER};
        for (const QString &arg : args)
            bytes.append(EncodeFileName(arg));
        std::vector<char *> argv;
        for (QByteArray &arg : bytes)
            argv.push_back(arg.data());
        // The null pointer that ends an argument list.
        argv.push_back(nullptr);
        const QByteArray outputPath = EncodeFileName(output);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!output.isEmpty())
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.constData(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // posix_spawn returns the error number and may leave the pid unspecified on failure, so
        // m_pid is put back to -1, the value that Started() and the destructor take for no
        // process.
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TWriterProcess()
    {
        // Nothing to do once Wait() has reaped the process. Otherwise the kill comes first, as a
        // bare wait would last as long as the child chose to run.
        if (m_pid > 0) {
            Kill();
            Wait();
        }
    }
    TWriterProcess(const TWriterProcess &) = delete;
    TWriterProcess &operator=(const TWriterProcess &) = delete;

    bool Started() const { return m_pid > 0; }
    // Only sends the signal; Wait() must follow to reap the process. Call it only while Started()
    // is true: with a pid of -1, kill() would signal every process this user may signal.
    void Kill() { kill(m_pid, SIGKILL); }
    // Waits for it to end: its exit status, or -signal when a signal ended it.
    int Wait()
    {
        int status = 0;
        // A signal handled in this process can interrupt the wait; that is no end of the child, so
        // it waits again.
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Once reaped, the pid may be given to another process, so it is forgotten here and the
        // destructor cannot signal a stranger.
        m_pid = -1;
        // An exit with status 1 gives 1 and a death by SIGKILL gives -9, so the sign alone tells
        // the two apart.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }

private:
    pid_t m_pid = -1;
};

// Set against the times in the writer's log, so both processes have to read the same clock. A
// steady clock does not jump when the system time is set.
qint64 MonotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How a bad file is made.
enum class TBad {
    NotADatabase,
    NotADatabaseWithLog, // and a write-ahead log beside it
    NewerSchema,
    OverwrittenPage,
    CutShort,
    // The user_version stays at 0 here, while NoSessionTables sets it to 1 over the same table.
    // The two rows expect different causes.
    ForeignTables,
    NoSessionTables,
    PastABound,
    FolderInItsPlace,
};

// Leaves a bad file at path with nothing holding it open. Where a real session is the start,
// WriteSession has closed its store before the file is altered, so the damage goes into the
// database file itself and no live writer can mend it.
void MakeBad(TBad kind, const QString &path)
{
    switch (kind) {
    case TBad::NotADatabase:
    case TBad::NotADatabaseWithLog:
        // 20 bytes 300 times over, 6000 in all: longer than a database header and a whole
        // 4096-byte page, so it is the content that gives the file away and not its length.
        WriteFile(path, QByteArray("[Session]\nthreads=3\n").repeated(300));
        if (kind == TBad::NotADatabaseWithLog)
            WriteFile(path + QLatin1String("-wal"), QByteArray(8192, 'w'));
        return;
    case TBad::NewerSchema:
        WriteSession(path, 3, 10);
        Execute(path, "PRAGMA user_version = 7");
        return;
    case TBad::OverwrittenPage: {
        // 40 threads of 300 links make 12,000 links, enough to spread the file over many pages.
        WriteSession(path, 40, 300);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Makes sure that the page at 10 * 4096 lies inside the file, so the write below replaces
        // data and does not just lengthen the file.
        QVERIFY(file.size() > 20 * 4096);
        // Offset 40960, well past the first page. The database header stays whole, so the file
        // still looks like a database from its start.
        QVERIFY(file.seek(10 * 4096));
        file.write(QByteArray(4096, '\x5a'));
        return;
    }
    case TBad::CutShort: {
        WriteSession(path, 40, 300);
        QFile file(path);
        // The header survives at the front while the later half of the pages is gone.
        QVERIFY(file.resize(file.size() / 2));
        return;
    }
    case TBad::ForeignTables:
        Execute(path, "CREATE TABLE accounts (name TEXT); INSERT INTO accounts VALUES ('x')");
        return;
    case TBad::NoSessionTables:
        Execute(path, "CREATE TABLE accounts (name TEXT); PRAGMA user_version = 1");
        return;
    case TBad::PastABound:
        // Begun as a good session and then altered through SQLite, because the store itself does
        // not keep a value this long, as boundsHoldOnTheWayIn() checks.
        WriteSession(path, 3, 10);
        // 20,000 characters, past MaxSavedTextBytes.
        Execute(path, "UPDATE threads SET url = hex(randomblob(10000)) WHERE id = 2");
        return;
    case TBad::FolderInItsPlace:
        QVERIFY(QDir().mkpath(path));
        // A file inside lets the test see that the folder was moved with its content.
        WriteFile(path + QLatin1String("/inside"), "kept");
        return;
    }
}

} // namespace

// Lets QTest carry a TBad in a data column and QFETCH take it out. The macro specialises a Qt
// template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(TBad)

class TestSessionStore : public QObject
{
    Q_OBJECT

private slots:
    void writtenAndReadBackWhole();
    // QTest calls a slot named with _data before its namesake, then runs the namesake once for
    // each row added.
    void killedWhileWriting_data();
    void killedWhileWriting();
    void badFileSetAside_data();
    void badFileSetAside();
    void secondCopyRefused_data();
    void secondCopyRefused();
    void removeLeavesNothing_data();
    void removeLeavesNothing();
    void boundsHoldOnTheWayIn();
    void burstPastThePendingBound();
    void failedWritesTriedAgain_data();
    void failedWritesTriedAgain();
};

void TestSessionStore::writtenAndReadBackWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("session/session.db")); // the folder is made
    TSavedSession expected;
    {
        // The store gets a mix of additions, replacements and removals while expected is put
        // together by hand beside it. The end of the block closes the store, so the second one can
        // know the session only from the file.
        TSessionStore store(path);
        const TSessionStore::TOpened opened = store.Open();
        QCOMPARE(opened.status, TOpenStatus::Opened);
        QVERIFY(opened.session.threads.isEmpty());

        TSavedThread gone = Thread(1, QStringLiteral("404"), 3);
        // A folder whose name is no UTF-8 comes back byte for byte.
        gone.folder = DecodeFileName("/tmp/\xc4rger/\xe4");
        TSavedThread counting = Thread(2, QStringLiteral("12 secs"), 0);
        counting.url = QStringLiteral("http://127.0.0.1/res/2.html?q=\u00e4\u6f22");
        TSavedThread dropped = Thread(3, QString(), 5);
        TSavedThread replaced = Thread(4, QString(), 2);
        for (const TSavedThread &thread : {gone, counting, dropped, replaced})
            store.PutThread(thread);
        store.AppendLinks(
            2, {QStringLiteral("http://127.0.0.1/src/a.jpg"), QStringLiteral("http://127.0.0.1/src/b.jpg")});
        // A second append has to go on after the first: thread 2 began with no links and must end
        // with a, b, c in that order.
        store.AppendLinks(2, {QStringLiteral("http://127.0.0.1/src/c.jpg")});
        store.AppendLinks(99, {QStringLiteral("http://127.0.0.1/src/nowhere.jpg")}); // no such thread
        counting.pictureLinks = {QStringLiteral("http://127.0.0.1/src/a.jpg"),
                                 QStringLiteral("http://127.0.0.1/src/b.jpg"),
                                 QStringLiteral("http://127.0.0.1/src/c.jpg")};
        // The whole state is handed over, so the fields not changed here, such as interval and
        // lastModified, must come back with their old values.
        TSavedThreadState checked = counting.state;
        checked.status = QStringLiteral("checking..");
        checked.etag = "\"new\"";
        checked.lastCheckedUtcMs = 1772449200000;
        store.SetThreadState(2, checked);
        counting.state = checked;
        store.RemoveThread(3);
        // Put again: the links are those given now, the place the first one.
        replaced.pictureLinks = {QStringLiteral("http://127.0.0.1/src/r.jpg")};
        replaced.state.status = QStringLiteral("to check..");
        store.PutThread(replaced);
        store.PutThread(Thread(5, QString(), 1));

        store.PutQueueEntry(Entry(10, 1, 0));
        store.PutQueueEntry(Entry(11, 2, 0));
        store.PutQueueEntry(Entry(12, 2, 0));
        store.PutQueueEntry(Entry(10, 1, 3)); // its retry state changes; its place stays
        store.RemoveQueueEntry(11);

        for (const char *name : {"a.jpg", "b.jpg", "a.jpg", "c.jpg"})
            store.AppendPreview(QStringLiteral("/tmp/pictures/") + QLatin1String(name));
        store.AppendPreview(DecodeFileName("/tmp/\xc4rger/\xe4.jpg"));
        // a.jpg was appended twice and this one call must remove both, so expected has no a.jpg at
        // all.
        store.RemovePreview(QStringLiteral("/tmp/pictures/a.jpg"));

        // The length is given because the value holds a zero byte, at which a plain string would
        // end after four of the six bytes.
        store.PutLayout(QStringLiteral("geometry"), QByteArray("\x01\xd9\xd0\xcb\0\x03", 6));
        store.PutLayout(QStringLiteral("splitter"), "first");
        store.PutLayout(QStringLiteral("splitter"), "second");
        store.PutLayout(QStringLiteral("background"), "#202020");
        store.PutLayout(QStringLiteral("empty"), QByteArray());

        expected.threads = {gone, counting, replaced, Thread(5, QString(), 1)};
        // Entry 10 was put again after 12. Had that moved it to the end, the order would be 12,
        // 10.
        expected.queue = {Entry(10, 1, 3), Entry(12, 2, 0)};
        expected.previews = {QStringLiteral("/tmp/pictures/b.jpg"), QStringLiteral("/tmp/pictures/c.jpg"),
                             DecodeFileName("/tmp/\xc4rger/\xe4.jpg")};
        expected.layout = {{QStringLiteral("geometry"), QByteArray("\x01\xd9\xd0\xcb\0\x03", 6)},
                           {QStringLiteral("splitter"), "second"},
                           {QStringLiteral("background"), "#202020"},
                           {QStringLiteral("empty"), QByteArray()}};
    } // closed

    // A clean close leaves the file and nothing beside it.
    QCOMPARE(Entries(dir.filePath(QStringLiteral("session"))), QStringList{QStringLiteral("session.db")});
    TSessionStore store(path);
    const TSessionStore::TOpened opened = store.Open();
    QCOMPARE(opened.status, TOpenStatus::Opened);
    QVERIFY(opened.cause.isEmpty());
    QCOMPARE(opened.session.threads, expected.threads);
    QCOMPARE(opened.session.queue, expected.queue);
    QCOMPARE(opened.session.previews, expected.previews);
    QCOMPARE(opened.session.layout, expected.layout);
}

void TestSessionStore::killedWhileWriting_data()
{
    QTest::addColumn<int>("killAfterMs");
    // After 300 ms normally no step is a second old yet, so even a file without the thread can
    // pass. In the longer rows the first step, seen in the log before the sleep, is over a second
    // old and must be in the file.
    QTest::newRow("in the first batches") << 300;
    QTest::newRow("after a second") << 1200;
    QTest::newRow("after seconds") << 2500;
}

// Compares two records of the same run: the log, where each line holds a step number and the time
// in milliseconds, and the session file. The file may end earlier than the log, but by less than a
// second of steps.
void TestSessionStore::killedWhileWriting()
{
    QFETCH(int, killAfterMs);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("session.db"));
    const QString logPath = dir.filePath(QStringLiteral("steps.log"));
    TWriterProcess writer({QStringLiteral("write"), path, logPath});
    QVERIFY(writer.Started());
    QTRY_VERIFY_WITH_TIMEOUT(!Contents(logPath).isEmpty(), 30000);
    // The moment of the kill is what is tested, not something waited for.
    std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
    // Read before the kill, so a step counted as a second old really had at least that second to
    // reach the file. A reading taken afterwards would ask for younger steps too.
    const qint64 killedAt = MonotonicMs();
    writer.Kill();
    // Also shows that the writer was still running and had not ended by itself.
    QCOMPARE(writer.Wait(), -SIGKILL);

    // The last step queued a second or more before the kill.
    qint64 oldStep = -1;
    for (const QByteArray &line : Contents(logPath).split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // With killedAt at 5000, a step logged at 3990 counts and one at 4100 does not. The last
        // match wins. The empty piece after the final newline has one field and is skipped.
        if (fields.size() == 2 && fields[1].toLongLong() <= killedAt - 1000)
            oldStep = fields[0].toLongLong();
    }

    TSessionStore store(path);
    const TSessionStore::TOpened opened = store.Open();
    QCOMPARE(opened.status, TOpenStatus::Opened);
    const TSavedSession &session = opened.session;
    QVERIFY2(session.threads.size() <= 1, "one thread at most");
    if (session.threads.isEmpty()) {
        // A file without the thread is right only when no step was old enough to be required.
        QCOMPARE(oldStep, -1);
        return;
    }
    // A prefix of the changes: links 0..k-1 in order, then the status and
    // the layout value of a step at most one behind.
    const TSavedThread &thread = session.threads.first();
    QCOMPARE(thread.id, WriterThreadId);
    const qint64 links = thread.pictureLinks.size();
    for (qint64 i = 0; i < links; ++i)
        QCOMPARE(thread.pictureLinks[i], WriterLink(i));
    // No status yet counts as step -1, as does a missing layout value below, so the comparison
    // also holds before the first step is complete.
    const qint64 status = thread.state.status.isEmpty() ? -1 : thread.state.status.toLongLong();
    const qint64 layout = session.layout.contains(QStringLiteral("step"))
                              ? session.layout.value(QStringLiteral("step")).toLongLong()
                              : -1;
    // With links 0 to 7 in the file, links is 8, so status may be at most 7 and layout at least 6.
    // Status 7 with layout 6 is a cut inside step 7. Status 6 with layout 7 fails, as a later
    // change would have arrived without the one before it.
    QVERIFY2(layout <= status && status <= links - 1 && layout >= links - 2,
             qPrintable(QStringLiteral("links %1, status %2, layout %3").arg(links).arg(status).arg(layout)));
    // The layout value is the last change of a step, so its number is the last step that arrived
    // whole.
    QVERIFY2(layout >= oldStep, qPrintable(QStringLiteral("step %1 was queued a second before the kill, "
                                                          "the file ends at step %2")
                                               .arg(oldStep)
                                               .arg(layout)));
}

void TestSessionStore::badFileSetAside_data()
{
    QTest::addColumn<TBad>("kind");
    QTest::addColumn<QString>("because");   // in the cause
    QTest::addColumn<QString>("asideWord"); // in the new name
    QTest::newRow("not a database") << TBad::NotADatabase << "not a database"
                                    << ".damaged-";
    QTest::newRow("not a database, a log beside") << TBad::NotADatabaseWithLog << "not a database"
                                                  << ".damaged-";
    // The name keeps a sound file of a later schema apart from the damaged ones.
    QTest::newRow("newer schema") << TBad::NewerSchema << "schema version 7 is newer"
                                  << ".newer-";
    QTest::newRow("a page overwritten") << TBad::OverwrittenPage << ""
                                        << ".damaged-";
    QTest::newRow("cut short") << TBad::CutShort << ""
                               << ".damaged-";
    QTest::newRow("another program's tables") << TBad::ForeignTables << "another program"
                                              << ".damaged-";
    QTest::newRow("no session tables") << TBad::NoSessionTables << "not a session"
                                       << ".damaged-";
    QTest::newRow("a value past its bound") << TBad::PastABound << "thread 2 holds a value past its bound"
                                            << ".damaged-";
    QTest::newRow("a folder in its place") << TBad::FolderInItsPlace << ""
                                           << ".damaged-";
}

void TestSessionStore::badFileSetAside()
{
    QFETCH(TBad, kind);
    QFETCH(QString, because);
    QFETCH(QString, asideWord);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("session.db"));
    MakeBad(kind, path);
    // Read before the store sees the file, to compare with what was moved. A folder cannot be read
    // this way, so that case looks at the file inside it.
    const QByteArray bad = Contents(path);
    const QByteArray badLog = Contents(path + QLatin1String("-wal"));
    {
        TSessionStore store(path);
        const TSessionStore::TOpened opened = store.Open();
        QCOMPARE(opened.status, TOpenStatus::SetAside);
        QVERIFY2(!opened.cause.isEmpty() && !opened.cause.contains(QLatin1Char('\n')),
                 qPrintable(opened.cause));
        QVERIFY2(opened.cause.contains(because), qPrintable(opened.cause));
        // Only the start of the new name is checked, as what follows the word is not fixed.
        QVERIFY2(opened.setAsideAs.startsWith(path + asideWord), qPrintable(opened.setAsideAs));
        // Moved, never changed.
        if (kind == TBad::FolderInItsPlace)
            QCOMPARE(Contents(opened.setAsideAs + QLatin1String("/inside")), QByteArray("kept"));
        else
            QCOMPARE(Contents(opened.setAsideAs), bad);
        if (kind == TBad::NotADatabaseWithLog)
            QCOMPARE(Contents(opened.setAsideAs + QLatin1String("-wal")), badLog);
        // A new session in its place, empty, that keeps what it is given.
        QCOMPARE(opened.session, TSavedSession());
        // No Flush() here: closing at the end of the block has to write it out. The next open must
        // then be a plain one, with no bad file met again.
        store.PutThread(Thread(1, QStringLiteral("404"), 2));
    }
    TSessionStore store(path);
    const TSessionStore::TOpened opened = store.Open();
    QCOMPARE(opened.status, TOpenStatus::Opened);
    QCOMPARE(opened.session.threads, QList<TSavedThread>{Thread(1, QStringLiteral("404"), 2)});
}

void TestSessionStore::secondCopyRefused_data()
{
    QTest::addColumn<QString>("asks");
    QTest::newRow("to open it") << "open";
    QTest::newRow("to remove it") << "remove";
}

void TestSessionStore::secondCopyRefused()
{
    QFETCH(QString, asks);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("session.db"));
    TSessionStore store(path);
    QCOMPARE(store.Open().status, TOpenStatus::Opened);
    store.PutThread(Thread(1, QString(), 20));
    QVERIFY(store.Flush());
    // Names and bytes as the first copy left them after its flush, compared again once the second
    // copy has been turned away.
    const QStringList files = Entries(dir.path());
    const QByteArray file = Contents(path), log = Contents(path + QLatin1String("-wal"));
    QVERIFY(!log.isEmpty()); // the change is in the log, not yet in the file

    // A folder of its own, so the output file does not appear among the names compared in dir.
    QTemporaryDir outputDir;
    const QString output = outputDir.filePath(QStringLiteral("output"));
    TWriterProcess second({asks, path}, output);
    QVERIFY(second.Started());
    // An ordinary exit with status 1; a crash would give a negative number.
    QCOMPARE(second.Wait(), 1);
    if (asks == QLatin1String("open"))
        QCOMPARE(Contents(output).trimmed(), QByteArray::number(int(TOpenStatus::HeldElsewhere)) +
                                                 " the session is held by another copy of the program");
    QCOMPARE(Entries(dir.path()), files);
    QCOMPARE(Contents(path), file);
    QCOMPARE(Contents(path + QLatin1String("-wal")), log);

    // The first copy goes on as before.
    store.AppendLinks(1, {QStringLiteral("http://127.0.0.1/src/after.jpg")});
    store.Close();
    TSavedThread expected = Thread(1, QString(), 20);
    expected.pictureLinks.append(QStringLiteral("http://127.0.0.1/src/after.jpg"));
    // The same object is opened again after its close, and the link appended without a flush must
    // be there.
    QCOMPARE(store.Open().session.threads, QList<TSavedThread>{expected});
}

void TestSessionStore::removeLeavesNothing_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("open, with changes queued") << "open";
    QTest::newRow("closed") << "closed";
    QTest::newRow("left by a killed writer") << "killed";
    QTest::newRow("never made, nor its folder") << "never";
}

void TestSessionStore::removeLeavesNothing()
{
    QFETCH(QString, state);
    QTemporaryDir dir;
    const bool never = state == QLatin1String("never");
    const QString path =
        dir.filePath(never ? QStringLiteral("none/session.db") : QStringLiteral("session.db"));
    TSessionStore store(path);
    if (never) {
        // Succeeds with nothing to remove, and must not make the missing folder on the way.
        QVERIFY(store.Remove());
        QCOMPARE(Entries(dir.path()), QStringList());
        return;
    }
    if (state == QLatin1String("killed")) {
        // The log goes elsewhere, since dir must be quite empty at the end.
        QTemporaryDir logDir;
        TWriterProcess writer({QStringLiteral("write"), path, logDir.filePath(QStringLiteral("steps.log"))});
        QVERIFY(writer.Started());
        // The "-wal" file shows that the writer has the database open, so the kill leaves real
        // remains.
        QTRY_VERIFY_WITH_TIMEOUT(Entries(dir.path()).contains(QStringLiteral("session.db-wal")), 30000);
        writer.Kill();
        QCOMPARE(writer.Wait(), -SIGKILL);
        QVERIFY(Entries(dir.path()).contains(QStringLiteral("session.db.lock")));
    } else {
        QCOMPARE(store.Open().status, TOpenStatus::Opened);
        store.PutThread(Thread(1, QString(), 20));
        QVERIFY(store.Flush());
        // Put after the flush, so in the open row a change may still be waiting when Remove()
        // runs. It must not bring the file back.
        store.PutThread(Thread(2, QString(), 20));
        if (state == QLatin1String("closed"))
            store.Close();
    }
    // Without this, a store that had written nothing would pass the check for an empty folder.
    QVERIFY(!Entries(dir.path()).isEmpty());
    QVERIFY(store.Remove());
    QCOMPARE(Entries(dir.path()), QStringList());
    QVERIFY(!store.Flush()); // not open
}

void TestSessionStore::boundsHoldOnTheWayIn()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("session.db"));
    const QString tooLong(MaxSavedTextBytes + 1, QLatin1Char('a'));
    // Two links short of the bound. Of the four appended below, x and y take the last two places,
    // the long one is left out without using a place, and z is cut.
    TSavedThread full = Thread(2, QString(), int(MaxSavedLinksPerThread) - 2);
    {
        TSessionStore store(path);
        QCOMPARE(store.Open().status, TOpenStatus::Opened);
        TSavedThread longAddress = Thread(1, QString(), 1);
        longAddress.url = tooLong;
        store.PutThread(longAddress); // not kept
        store.PutThread(full);
        // A link too long is left out; past the bound the rest are cut.
        store.AppendLinks(2, {QStringLiteral("http://127.0.0.1/src/x.jpg"), tooLong,
                              QStringLiteral("http://127.0.0.1/src/y.jpg"),
                              QStringLiteral("http://127.0.0.1/src/z.jpg")});
        store.PutLayout(QStringLiteral("splitter"),
                        QByteArray(MaxSavedLayoutValueBytes + 1, 'v')); // not kept
        // A good value after a refused one shows that a refusal touches only its own call.
        store.PutLayout(QStringLiteral("background"), "#000000");
        store.AppendPreview(tooLong); // not kept
        store.AppendPreview(QStringLiteral("/tmp/p.jpg"));
        TSavedQueueEntry entry = Entry(5, 2, 0);
        entry.folder = tooLong;
        store.PutQueueEntry(entry); // not kept
    }
    full.pictureLinks << QStringLiteral("http://127.0.0.1/src/x.jpg")
                      << QStringLiteral("http://127.0.0.1/src/y.jpg");
    TSessionStore store(path);
    const TSessionStore::TOpened opened = store.Open();
    // What the store wrote, it reads back: the file is no bad one.
    QCOMPARE(opened.status, TOpenStatus::Opened);
    QCOMPARE(opened.session.threads, QList<TSavedThread>{full});
    QCOMPARE(opened.session.layout, (QMap<QString, QByteArray>{{QStringLiteral("background"), "#000000"}}));
    QCOMPARE(opened.session.previews, QStringList{QStringLiteral("/tmp/p.jpg")});
    QVERIFY(opened.session.queue.isEmpty());
}

void TestSessionStore::burstPastThePendingBound()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("session.db"));
    // Two threads at once, each more than the bound: callers wait for room
    // now and then, and nothing is lost or reordered.
    const qsizetype each = MaxPendingChanges + 1000;
    {
        TSessionStore store(path);
        QCOMPARE(store.Open().status, TOpenStatus::Opened);
        auto append = [&store, each](QChar which) {
            for (qsizetype i = 0; i < each; ++i)
                store.AppendPreview(QStringLiteral("/tmp/%1/%2.jpg").arg(which).arg(i));
        };
        std::thread first(append, QLatin1Char('a'));
        std::thread second(append, QLatin1Char('b'));
        // Both threads end before the flush, so it covers all their changes, and before the store
        // they refer to is destroyed.
        first.join();
        second.join();
        QVERIFY(store.Flush());
    }
    TSessionStore store(path);
    const TSessionStore::TOpened opened = store.Open();
    QCOMPARE(opened.status, TOpenStatus::Opened);
    QCOMPARE(opened.session.previews.size(), 2 * each);
    // The next number due from each thread. The two may interleave in any way, so a/0, b/0, a/1
    // passes, but a/1 before a/0 fails, as does a gap.
    qsizetype next[2] = {0, 0};
    for (const QString &preview : opened.session.previews) {
        // Index 5 is the character just after "/tmp/", the letter of the thread that wrote the
        // path.
        const int which = preview.at(5) == QLatin1Char('a') ? 0 : 1;
        QCOMPARE(preview,
                 QStringLiteral("/tmp/%1/%2.jpg").arg(QLatin1Char(which == 0 ? 'a' : 'b')).arg(next[which]));
        ++next[which];
    }
}

// Writes that fail (here: a file size limit, as a full disk fails them) are
// tried again with the changes after them: once the disk has room again
// every change arrives; where it never has, the close gives them up and the
// file holds what it held before, whole.
void TestSessionStore::failedWritesTriedAgain_data()
{
    QTest::addColumn<bool>("roomAgain");
    QTest::newRow("room again") << true;
    QTest::newRow("full to the close") << false;
}

void TestSessionStore::failedWritesTriedAgain()
{
    QFETCH(bool, roomAgain);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("session.db"));
    {
        TSessionStore store(path);
        QCOMPARE(store.Open().status, TOpenStatus::Opened);
        store.PutThread(Thread(1, QString(), 3));
        // Safely in the file before writes begin to fail; this thread must survive in both rows.
        QVERIFY(store.Flush());

        rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = signal(SIGXFSZ, SIG_IGN); // EFBIG instead
        // Only the soft limit is lowered. The hard one stays, so the process may raise the limit
        // again without privileges.
        rlimit full = saved;
        full.rlim_cur = 4096; // below the log's size: any write past its end fails
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &full), 0);
        store.PutThread(Thread(2, QString(), 2000));
        QVERIFY(!store.Flush());
        QVERIFY(!store.Failure().isEmpty());
        store.AppendPreview(QStringLiteral("/tmp/after.jpg")); // held with the failed batch
        if (roomAgain) {
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);
            // Nothing asks for a flush while this waits, so the store has to try again by itself.
            QTRY_VERIFY_WITH_TIMEOUT(store.Failure().isEmpty(), 5000);
            QVERIFY(store.Flush());
            QVERIFY(!store.GaveUp());
        } else {
            // Closed with the limit still in force; lifting it first would let the last attempt
            // succeed.
            store.Close();
            QVERIFY(store.GaveUp());
            // The limit holds for the whole process, so it is lifted before the file is opened
            // again below.
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);
        }
        signal(SIGXFSZ, oldHandler);
    }
    TSessionStore store(path);
    const TSessionStore::TOpened opened = store.Open();
    QCOMPARE(opened.status, TOpenStatus::Opened);
    // Thread 2 arrives whole or not at all: a half-written batch must not show.
    QCOMPARE(opened.session.threads.size(), roomAgain ? 2 : 1);
    QCOMPARE(opened.session.threads.front(), Thread(1, QString(), 3));
    if (roomAgain) {
        QCOMPARE(opened.session.threads.back(), Thread(2, QString(), 2000));
        QCOMPARE(opened.session.previews, QStringList{QStringLiteral("/tmp/after.jpg")});
    } else {
        QVERIFY(opened.session.previews.isEmpty());
    }
}

// Runs on a QCoreApplication, so no display is needed. The moc output is included after it because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSessionStore)
#include "tst_sessionstore.moc"
