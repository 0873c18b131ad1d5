// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>
#include <chrono>
#include <cstdlib>

#include <malloc.h>

// Page checks run on worker threads that come and go, and glibc gives
// threads heaps of their own (up to eight per core), each keeping what was
// freed in it: over hours of checks the process grew by a quarter while the
// memory in use stayed flat. Two heaps keep it level at no measurable cost
// (bench/soak). MALLOC_ARENA_MAX in the environment still decides. Call before
// any thread starts.
inline void LimitHeapArenas()
{
    if (!std::getenv("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 2);
}

// glibc serves blocks of 128 KiB and more from mappings of their own until
// the first such block is freed; then it raises that threshold (up to
// 32 MiB) for good and serves them from its heaps instead, where a growing
// list is copied over and over and the heap's top is given back and taken
// again page by page. A scan of a 30 MB thread page took 24.6 ms after that
// against 16.0 ms with the threshold kept (bench/watch/bench_pagescan), and a
// page's buffer goes back to the system as soon as it is freed.
// MALLOC_MMAP_THRESHOLD_ in the environment still decides. Call before any
// thread starts.
inline void KeepLargeBlocksMapped()
{
    if (!std::getenv("MALLOC_MMAP_THRESHOLD_"))
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

// glibc keeps what is freed inside its heaps for later use: after a round of
// checks (each page held whole while it is scanned) much of it stays with the
// process while it waits for the next round. This gives it back to the
// system, at most once a minute. A trim walks each heap under that heap's
// lock, so it is done on a worker thread, never on the window's.
inline void ReturnFreedMemoryNowAndThen()
{
    using Clock = std::chrono::steady_clock;
    constexpr auto Every = std::chrono::minutes(1);
    static std::atomic<Clock::rep> last{Clock::now().time_since_epoch().count()};
    const Clock::rep now = Clock::now().time_since_epoch().count();
    Clock::rep before = last.load();
    if (Clock::duration(now - before) < Every || !last.compare_exchange_strong(before, now))
        return;
    malloc_trim(0);
}
