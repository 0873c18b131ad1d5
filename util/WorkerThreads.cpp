// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/WorkerThreads.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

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

bool StartWorkerThread(std::function<void()> work, std::string &failure)
{
    try {
        std::thread([work = std::move(work)] {
            CountThisWorkerThread();
            work();
        }).detach();
    } catch (const std::system_error &error) {
        failure = error.what();
        return false;
    }
    return true;
}

void TWorkerActivity::Begin()
{
    std::lock_guard lock(Count().lock);
    if (!m_counted) {
        m_counted = true;
        ++Count().threads;
    }
}

void TWorkerActivity::End()
{
    std::lock_guard lock(Count().lock);
    if (m_counted) {
        m_counted = false;
        if (--Count().threads == 0)
            Count().none.notify_all();
    }
}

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
