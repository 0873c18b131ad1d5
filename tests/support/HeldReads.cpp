// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "HeldReads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

namespace {

struct THeldFile
{
    QByteArray path; // as /proc/self/fd shows it
    off_t from;
    bool held;
    int waiting; // reads waiting now
};

// Never destroyed: a reader may still wait in it while the process ends.
struct THeldFiles
{
    std::mutex lock;
    std::condition_variable changed;
    // Entries are only appended, never erased, so the index kept in m_entry stays good after a
    // release. A reference into the vector does not survive an append.
    std::vector<THeldFile> files;
};

THeldFiles &Held()
{
    static THeldFiles *held = new THeldFiles;
    return *held;
}

// Files held now: reads look further only while there is one.
constinit std::atomic<int> HeldCount{0};

using TRead = ssize_t (*)(int, void *, size_t);

// Looks up the read that follows this one in the library search order; calling read by name here
// would come back to this file's own.
TRead NextRead()
{
    static const TRead next = reinterpret_cast<TRead>(dlsym(RTLD_NEXT, "read"));
    return next;
}

void WaitWhileHeld(int fd)
{
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return;
    char path[4096];
    const ssize_t length =
        ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), path, sizeof path);
    // readlink cuts a long path without an error, so a full buffer counts as possibly cut and the
    // read goes on.
    if (length <= 0 || size_t(length) >= sizeof path)
        return;
    const QByteArrayView name(path, length);
    // Only the starting offset counts: with from 4096, a read of 8192 bytes at 0 passes, one at
    // 4096 waits.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    THeldFiles &held = Held();
    std::unique_lock lock(held.lock);
    // By index: the list may grow while a read waits.
    for (size_t i = 0; i < held.files.size(); ++i) {
        const THeldFile &file = held.files[i];
        if (!file.held || file.path != name || at < file.from)
            continue;
        ++held.files[i].waiting;
        held.changed.notify_all();
        // The wait gives up the lock, so Release can take it and other reads can queue up
        // meanwhile.
        held.changed.wait(lock, [&held, i] { return !held.files[i].held; });
        --held.files[i].waiting;
    }
}

} // namespace

extern "C" ssize_t read(int fd, void *buffer, size_t bytes)
{
    if (HeldCount.load(std::memory_order_acquire) > 0)
        WaitWhileHeld(fd);
    return NextRead()(fd, buffer, bytes);
}

THeldReads::THeldReads(const QString &path, qint64 from)
{
    const QFileInfo file(path);
    // /proc/self/fd shows resolved paths, so the folder is resolved too; the file itself may not
    // exist yet. Without the folder, m_entry stays -1 and the object holds nothing.
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return;
    THeldFiles &held = Held();
    std::lock_guard lock(held.lock);
    m_entry = int(held.files.size());
    held.files.push_back(
        {QFile::encodeName(folder + QLatin1Char('/') + file.fileName()), off_t(from), true, 0});
    HeldCount.fetch_add(1, std::memory_order_release);
}

THeldReads::~THeldReads()
{
    Release();
}

bool THeldReads::WaitForReader(int timeoutMs) const
{
    if (m_entry < 0)
        return false;
    THeldFiles &held = Held();
    std::unique_lock lock(held.lock);
    // True at once when a read is already waiting, false when the time runs out.
    return held.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return held.files[size_t(m_entry)].waiting > 0; });
}

void THeldReads::Release()
{
    if (m_entry < 0)
        return;
    THeldFiles &held = Held();
    std::lock_guard lock(held.lock);
    THeldFile &file = held.files[size_t(m_entry)];
    // The destructor calls this again after an explicit Release; HeldCount must drop only once per
    // entry.
    if (!file.held)
        return;
    file.held = false;
    HeldCount.fetch_sub(1, std::memory_order_release);
    held.changed.notify_all();
}
