// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "store/SessionStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

#include <QDateTime>

#include "store/SessionDatabase.h"
#include "store/StoreLimits.h"
#include "store/StoreLog.h"
#include "util/ExclusiveRename.h"
#include "util/FileNames.h"

namespace {

// What SQLite keeps beside the file: the write-ahead log, its index in shared
// memory, and a rollback journal (none in WAL mode, but a file that came in
// another mode may have one).
constexpr const char *CompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// Keeps a session file under an exclusive lock and carries changes to it from callers through a
// queue and one writer thread. Open locks the path, opens the database, setting a damaged or newer
// file aside, and starts the writer last. The change methods wrap their arguments and hand them to
// queue; the writer takes what is pending as a batch and writes it. m_lock guards the queue, its
// counters and flags, and three condition variables signal work, room and results. Close and
// Remove join the writer before closing the database, because it writes without holding m_lock.
QString ErrorText(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

} // namespace

TSessionStore::TSessionStore(QString path) : m_path(std::move(path)) {}

TSessionStore::~TSessionStore()
{
    Close();
}

TSessionStore::TOpened TSessionStore::Open()
{
    // Open may be called again, so an earlier writer is ended and its file lock dropped before
    // anything below runs.
    Close();
    TOpened opened;
    const QByteArray path = EncodeFileName(m_path);
    const qsizetype slash = m_path.lastIndexOf(QLatin1Char('/'));
    // A bare name (-1) and a file directly under the root (0) need no folder made. For "x/y/a" the
    // slash is at 3 and "x/y" is made.
    if (slash > 0 && !MakeFolders(m_path.left(slash))) {
        opened.cause = QStringLiteral("its folder cannot be made: ") + ErrorText(errno);
        return opened;
    }
    // The lock comes before any look at the file, so a session held elsewhere is neither opened
    // nor renamed.
    switch (m_fileLock.Lock(path, std::chrono::milliseconds(0))) {
    case TFileLock::TResult::Locked:
        break;
    case TFileLock::TResult::Busy:
        opened.status = TOpenStatus::HeldElsewhere;
        opened.cause = QStringLiteral("the session is held by another copy of the program");
        return opened;
    case TFileLock::TResult::Failed:
        opened.cause = QStringLiteral("the session cannot be locked: ") + ErrorText(m_fileLock.Error());
        return opened;
    }

    // A local owner until the open has succeeded: an early return leaves m_database null, which
    // Remove reads as not open.
    auto database = std::make_unique<TSessionDatabase>();
    TSessionDatabase::TResult result = database->Open(path, opened.session);
    // Just these two faults move the file away. Any other goes to the check after this branch,
    // with the file left in place.
    if (result.fault == TSessionDatabase::TFault::Damaged ||
        result.fault == TSessionDatabase::TFault::Newer) {
        const char *why = result.fault == TSessionDatabase::TFault::Newer ? "newer" : "damaged";
        qCWarning(StoreLog) << "the session" << m_path << "is set aside:" << result.cause;
        // A nonzero result means the bad file still stands at path, so opening again would only
        // meet it once more.
        if (const int error = setAside(path, why, opened.setAsideAs)) {
            opened.cause = result.cause + QStringLiteral("; it cannot be set aside: ") + ErrorText(error);
            m_fileLock.Unlock();
            return opened;
        }
        opened.status = TOpenStatus::SetAside;
        opened.cause = result.cause;
        opened.newer = result.fault == TSessionDatabase::TFault::Newer;
        // Opens the path that is now free. If this fails too, the status turns from SetAside to
        // Failed, while setAsideAs still tells where the old file went.
        result = database->Open(path, opened.session);
    } else {
        opened.status = TOpenStatus::Opened;
    }
    if (result.fault != TSessionDatabase::TFault::None) {
        qCWarning(StoreLog) << "the session" << m_path << "cannot be opened:" << result.cause;
        opened.status = TOpenStatus::Failed;
        opened.cause = result.cause;
        m_fileLock.Unlock();
        return opened;
    }
    // The database must be in place before the thread starts, as the writer reads this pointer
    // without the mutex.
    m_database = std::move(database);
    startWriter();
    return opened;
}

// Renames the file to its own name plus the reason and the local time, and returns 0 or the errno
// of the failed rename. setAsideAs is written on success alone.
int TSessionStore::setAside(const QByteArray &path, const char *why, QString &setAsideAs)
{
    const QByteArray stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1();
    const QByteArray stem = path + '.' + why + '-' + stamp;
    QByteArray aside;
    // Another set aside within the same second takes the next number.
    for (int n = 1;; ++n) {
        // The first try has no number, the second ends in "-2", and a name still taken at 100
        // returns the error.
        aside = n == 1 ? stem : stem + '-' + QByteArray::number(n);
        int error = RenameNoReplace(path, aside);
        // Plain rename would replace an existing target, so this fallback is tried only when
        // nothing is found under the new name; otherwise the loop takes the next number.
        if ((error == EINVAL || error == ENOSYS) && access(aside.constData(), F_OK) != 0)
            error = rename(path.constData(), aside.constData()) == 0 ? 0 : errno;
        if (error == 0)
            break;
        if ((error != EEXIST && error != EINVAL && error != ENOSYS) || n == 100)
            return error;
    }
    // The log and journal go with the file: a new file would take their
    // pages for its own. The shared memory is only an index of the log.
    for (const char *suffix : CompanionSuffixes) {
        const QByteArray companion = path + suffix;
        // A log or journal that cannot be moved is deleted, so that it does not stay beside the
        // new file. For a companion that does not exist both calls fail, and that is ignored.
        if (qstrcmp(suffix, "-shm") == 0 || rename(companion.constData(), (aside + suffix).constData()) != 0)
            unlink(companion.constData());
    }
    setAsideAs = DecodeFileName(aside);
    return 0;
}

// Clears what an earlier run left before the thread exists. m_writing is set here, not by the
// thread, so a Flush right after Open does not take the writer for ended.
void TSessionStore::startWriter()
{
    {
        std::lock_guard lock(m_lock);
        m_accepting = true;
        m_writing = true;
        m_stopping = false;
        m_pending.clear();
        m_pendingWeight = 0;
        m_queuedCount = 0;
        m_writtenCount = 0;
        m_failure.clear();
        m_heldWeight = 0;
        m_gaveUp = false;
    }
    m_writer = std::thread(&TSessionStore::writeLoop, this);
}

// Ends the writer and waits for it. With writePending false the queue is dropped, but a batch the
// writer has already taken may still be written.
void TSessionStore::stopWriter(bool writePending)
{
    if (!m_writer.joinable())
        return;
    {
        std::lock_guard lock(m_lock);
        m_accepting = false;
        m_stopping = true;
        if (!writePending) {
            m_pending.clear();
            m_pendingWeight = 0;
        }
    }
    m_wakeWriter.notify_one();
    m_roomMade.notify_all();
    // Joined with the mutex free, since the writer needs it to finish.
    m_writer.join();
    std::lock_guard lock(m_lock);
    m_stopping = false;
}

// The file lock goes last, so no other copy can take the session while the queue is written and
// the database closed.
void TSessionStore::Close()
{
    stopWriter(true);
    if (m_database) {
        m_database->Close(true);
        m_database.reset();
    }
    m_fileLock.Unlock();
}

bool TSessionStore::Remove()
{
    const QByteArray path = EncodeFileName(m_path);
    const QByteArray files[] = {path, path + CompanionSuffixes[0], path + CompanionSuffixes[1],
                                path + CompanionSuffixes[2]};
    // An open store already holds the file lock, so only the other branch has to take it.
    if (m_database) {
        stopWriter(false);
        m_database->Close(false);
        m_database.reset();
    } else if (const TFileLock::TResult locked = m_fileLock.Lock(path, std::chrono::milliseconds(0));
               locked != TFileLock::TResult::Locked) {
        // Where no lock can be had (no folder), there may be no session either.
        return locked == TFileLock::TResult::Failed &&
               std::none_of(std::begin(files), std::end(files),
                            [](const QByteArray &file) { return access(file.constData(), F_OK) == 0; });
    }
    bool gone = true;
    for (const QByteArray &file : files) {
        // A missing file counts as gone. After any other error the loop still tries the rest.
        if (unlink(file.constData()) != 0 && errno != ENOENT) {
            qCWarning(StoreLog) << "the session's file" << DecodeFileName(file)
                                << "stays:" << ErrorText(errno);
            gone = false;
        }
    }
    m_fileLock.Unlock();
    return gone;
}

void TSessionStore::queue(TStoreChange &&change, qsizetype weight)
{
    std::unique_lock lock(m_lock);
    // While writes fail the writer takes nothing until its next try: no
    // waiting for room then, and no more held than MaxHeldChanges.
    if (!m_failure.isEmpty() && m_heldWeight + m_pendingWeight >= MaxHeldChanges)
        giveUp("too many changes held while the writes fail");
    // The weight is tested before the change is added, so one change may pass the bound: at 10
    // below it, a change of 100 is taken whole and leaves 90 above.
    m_roomMade.wait(
        lock, [this] { return !m_accepting || !m_failure.isEmpty() || m_pendingWeight < MaxPendingChanges; });
    if (!m_accepting)
        return;
    // The first change of a batch sets its deadline and wakes the writer; later ones join without
    // moving the deadline.
    if (m_pending.empty()) {
        m_firstPendingAt = std::chrono::steady_clock::now();
        m_wakeWriter.notify_one();
    }
    m_pending.push_back(std::move(change));
    // An empty list of links weighs 0 and is counted as 1, so such changes fill the bound too.
    m_pendingWeight += std::max<qsizetype>(weight, 1);
    ++m_queuedCount;
    if (m_pendingWeight >= MaxPendingChanges)
        m_wakeWriter.notify_one();
}

// m_writing turns false however writeBatches ended, which releases any Flush still waiting.
void TSessionStore::writeLoop()
{
    std::unique_lock lock(m_lock);
    writeBatches(lock);
    m_writing = false;
    m_written.notify_all();
}

// Called with the lock held, which is let go only in the waits and around Write.
void TSessionStore::writeBatches(std::unique_lock<std::mutex> &lock)
{
    // What failed to be written, with the changes after it: tried again.
    std::vector<TStoreChange> batch;
    std::chrono::milliseconds retry(FirstWriteRetryMs);
    quint64 upTo = 0;
    for (;;) {
        if (batch.empty()) {
            m_wakeWriter.wait(lock, [this] { return !m_pending.empty() || m_stopping; });
            // Awake with nothing pending means stopping, and the batch is empty too, so nothing
            // taken is lost.
            if (m_pending.empty())
                return;
            // Changes that come together go in one transaction.
            m_wakeWriter.wait_until(
                lock, m_firstPendingAt + std::chrono::milliseconds(GatherChangesMs),
                [this] { return m_flushing > 0 || m_stopping || m_pendingWeight >= MaxPendingChanges; });
        } else {
            // New changes do not cut this wait short; a stop or giving up does.
            m_wakeWriter.wait_for(lock, retry, [this] { return m_stopping || m_gaveUp; });
            if (m_gaveUp)
                return;
            // The waits run 1, 2, 4, 8, 16 and then 30 seconds.
            retry = std::min(retry * 2, std::chrono::milliseconds(LastWriteRetryMs));
        }
        // New changes go behind the failed ones, which keeps the order they were queued in.
        batch.insert(batch.end(), std::make_move_iterator(m_pending.begin()),
                     std::make_move_iterator(m_pending.end()));
        m_pending.clear();
        m_heldWeight += m_pendingWeight;
        m_pendingWeight = 0;
        // Read under the same lock as the take, so changes queued during Write are not counted as
        // written.
        upTo = m_queuedCount;
        m_roomMade.notify_all();
        lock.unlock();
        const QString failure = m_database->Write(batch);
        lock.lock();
        if (failure.isEmpty()) {
            if (!m_failure.isEmpty())
                qCInfo(StoreLog) << "the session is written again";
            m_failure.clear();
            batch.clear();
            m_heldWeight = 0;
            retry = std::chrono::milliseconds(FirstWriteRetryMs);
            m_writtenCount = upTo;
            m_written.notify_all();
            continue;
        }
        if (m_failure.isEmpty())
            qCWarning(StoreLog) << "the session cannot be written, tried again later:" << failure;
        m_failure = failure;
        m_written.notify_all();
        // A write that fails once a stop was asked for is the last, so closing does not wait on a
        // failing disk for ever.
        if (m_stopping) {
            giveUp("the writes still fail at the close");
            return;
        }
    }
}

// Needs m_lock held; both queue and the writer call it. It wakes all three kinds of waiters, as
// each tests a flag set here.
void TSessionStore::giveUp(const char *why)
{
    qCWarning(StoreLog) << "the session gives up this run's changes:" << why << m_failure;
    m_gaveUp = true;
    m_accepting = false;
    m_pending.clear();
    m_pendingWeight = 0;
    m_roomMade.notify_all();
    m_wakeWriter.notify_one();
    m_written.notify_all();
}

bool TSessionStore::Flush()
{
    std::unique_lock lock(m_lock);
    if (!m_accepting)
        return false;
    // Changes queued after this point do not lengthen the wait.
    const quint64 target = m_queuedCount;
    ++m_flushing;
    m_wakeWriter.notify_one();
    m_written.wait(
        lock, [&] { return m_writtenCount >= target || !m_writing || !m_failure.isEmpty() || m_gaveUp; });
    --m_flushing;
    // Only the count decides: a wait ended by a failure gives false unless the target was reached.
    return m_writtenCount >= target;
}

QString TSessionStore::Failure() const
{
    std::lock_guard lock(m_lock);
    return m_failure;
}

bool TSessionStore::GaveUp() const
{
    std::lock_guard lock(m_lock);
    return m_gaveUp;
}

void TSessionStore::PutThread(TSavedThread thread)
{
    // Counted before the move empties the thread: 30 links weigh 31.
    const qsizetype weight = 1 + thread.pictureLinks.size();
    queue(StoreChange::TPutThread{std::move(thread)}, weight);
}

void TSessionStore::SetThreadState(quint64 id, TSavedThreadState state)
{
    queue(StoreChange::TSetThreadState{id, std::move(state)}, 1);
}

void TSessionStore::RemoveThread(quint64 id)
{
    queue(StoreChange::TRemoveThread{id}, 1);
}

void TSessionStore::AppendLinks(quint64 threadId, QStringList links)
{
    // Taken before links is moved from.
    const qsizetype weight = links.size();
    queue(StoreChange::TAppendLinks{threadId, std::move(links)}, weight);
}

void TSessionStore::PutQueueEntry(TSavedQueueEntry entry)
{
    queue(StoreChange::TPutQueueEntry{std::move(entry)}, 1);
}

void TSessionStore::RemoveQueueEntry(quint64 id)
{
    queue(StoreChange::TRemoveQueueEntry{id}, 1);
}

void TSessionStore::AppendPreview(QString path)
{
    queue(StoreChange::TAppendPreview{std::move(path)}, 1);
}

void TSessionStore::RemovePreview(QString path)
{
    queue(StoreChange::TRemovePreview{std::move(path)}, 1);
}

void TSessionStore::PutLayout(QString key, QByteArray value)
{
    queue(StoreChange::TPutLayout{std::move(key), std::move(value)}, 1);
}
