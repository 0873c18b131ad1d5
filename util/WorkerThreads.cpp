// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/WorkerThreads.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

struct TCount
{
    std::mutex lock;
    std::condition_variable none;
    int threads = 0;
};

// Never destroyed: a worker may be counted out after the program's statics went.
TCount &Count()
{
    static TCount *count = new TCount;
    return *count;
}

struct TPresence
{
    TPresence()
    {
        std::lock_guard lock(Count().lock);
        ++Count().threads;
    }
    ~TPresence()
    {
        std::lock_guard lock(Count().lock);
        if (--Count().threads == 0)
            Count().none.notify_all();
    }
    TPresence(const TPresence &) = delete;
    TPresence &operator=(const TPresence &) = delete;
};

} // namespace

void CountThisWorkerThread()
{
    thread_local TPresence presence;
}

bool WaitForWorkerThreads(int timeoutMs)
{
    std::unique_lock lock(Count().lock);
    return Count().none.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [] { return Count().threads == 0; });
}
