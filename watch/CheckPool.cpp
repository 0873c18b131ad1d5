// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "watch/CheckPool.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "util/HeapArenas.h"
#include "util/WorkerThreads.h"
#include "watch/Log.h"

void TCheckPool::enqueue(THost &slot, TCheck check, TAskedBy askedBy)
{
    const quint64 order = askedBy == TAskedBy::User ? m_nextNow++ : m_nextDue++;
    // Each line stays in order: a check asked for now goes before the first due one.
    const auto place =
        std::upper_bound(slot.waiting.begin(), slot.waiting.end(), order,
                         [](quint64 mine, const TWaiting &other) { return mine < other.order; });
    slot.waiting.insert(place, {order, std::move(check)});
    ++m_waiting;
}

void TCheckPool::Start(const QString &host, TCheck check, TAskedBy askedBy)
{
    std::unique_lock lock(m_lock);
    THost &slot = m_hosts[host];
    if (slot.running >= m_perHost || m_workers >= m_maxWorkers) {
        enqueue(slot, std::move(check), askedBy);
        return;
    }
    ++slot.running;
    ++m_workers;
    m_peakWorkers = std::max(m_peakWorkers, m_workers);
    lock.unlock();
    std::string failure;
    // A copy: the thread's arguments are made before the thread, and go with
    // it when it cannot be made.
    if (StartWorkerThread([this, host, check]() mutable { work(std::move(host), std::move(check)); },
                          failure))
        return;
    qCWarning(lcWatch) << "no check worker started for" << host << "-" << failure.c_str();
    lock.lock();
    --m_workers;
    const auto it = m_hosts.find(host);
    --it->second.running;
    if (m_workers == 0) {
        dropIfIdle(it);
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    // A running worker takes it when its turn comes.
    enqueue(it->second, std::move(check), askedBy);
}

void TCheckPool::work(QString host, TCheck check)
{
    for (;;) {
        check();
        check = nullptr; // what it holds goes before the next one starts
        ReturnFreedMemoryNowAndThen();

        std::lock_guard lock(m_lock);
        auto it = m_hosts.find(host);
        --it->second.running;
        dropIfIdle(it);
        it = nextHost();
        if (it == m_hosts.end()) {
            --m_workers;
            return;
        }
        host = it->first;
        check = std::move(it->second.waiting.front().check);
        it->second.waiting.pop_front();
        --m_waiting;
        ++it->second.running;
    }
}

std::map<QString, TCheckPool::THost>::iterator TCheckPool::nextHost()
{
    auto next = m_hosts.end();
    for (auto it = m_hosts.begin(); it != m_hosts.end(); ++it) {
        const THost &slot = it->second;
        if (slot.waiting.empty() || slot.running >= m_perHost)
            continue;
        if (next == m_hosts.end() || slot.waiting.front().order < next->second.waiting.front().order)
            next = it;
    }
    return next;
}

void TCheckPool::dropIfIdle(std::map<QString, THost>::iterator host)
{
    if (host->second.running == 0 && host->second.waiting.empty())
        m_hosts.erase(host);
}

int TCheckPool::Waiting() const
{
    std::lock_guard lock(m_lock);
    return m_waiting;
}

int TCheckPool::Workers() const
{
    std::lock_guard lock(m_lock);
    return m_workers;
}

int TCheckPool::PeakWorkers() const
{
    std::lock_guard lock(m_lock);
    return m_peakWorkers;
}

void TCheckPool::ResetPeak()
{
    std::lock_guard lock(m_lock);
    m_peakWorkers = m_workers;
}

void TCheckPool::SetLimits(int perHost, int workers)
{
    std::lock_guard lock(m_lock);
    m_perHost = std::max(1, perHost);
    m_maxWorkers = std::max(1, workers);
}

TCheckPool &CheckPool()
{
    // Never destroyed: detached workers may still finish while the program exits.
    static TCheckPool *pool = new TCheckPool;
    return *pool;
}
