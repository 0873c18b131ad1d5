// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <set>
#include <vector>

#include <QtTest>

#include "watch/CheckPool.h"

using namespace Qt::StringLiterals;

namespace {

// Checks that note when they start and then wait until the test lets them end.
class TGates final
{
public:
    TCheckPool::TCheck check(int id)
    {
        return [this, id] {
            std::unique_lock lock(m_lock);
            m_started.push_back(id);
            m_mostRunning = std::max(m_mostRunning, ++m_running);
            m_opened.wait(lock, [&] { return m_all || m_open.count(id) > 0; });
            --m_running;
        };
    }

    void open(int id)
    {
        std::lock_guard lock(m_lock);
        m_open.insert(id);
        m_opened.notify_all();
    }

    // Lets every check end, also those not started yet.
    void openAll()
    {
        std::lock_guard lock(m_lock);
        m_all = true;
        m_opened.notify_all();
    }

    QList<int> started() const
    {
        std::lock_guard lock(m_lock);
        return QList<int>(m_started.cbegin(), m_started.cend()); // no storage shared with the checks
    }

    // The checks started, whatever their order.
    QList<int> startedSet() const
    {
        QList<int> ids = started();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    int mostRunning() const
    {
        std::lock_guard lock(m_lock);
        return m_mostRunning;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_opened;
    std::set<int> m_open;
    bool m_all = false;
    std::vector<int> m_started;
    int m_running = 0;
    int m_mostRunning = 0;
};

const QString HostA = u"http://a.example.org:80"_s;
const QString HostB = u"http://b.example.org:80"_s;
const QString HostC = u"https://c.example.org:443"_s;

} // namespace

// The pool alone, with checks the test holds and lets go: a pool of the
// test's own, so its limits are the test's.
class TestCheckPool : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void checksToOneHostTakeTurns();
    void otherHostsDoNotWait();
    void workersAreLimitedAcrossHosts();
    void checksAskedForNowGoFirst();

private:
    // Lets every check end and waits for the pool's workers to go.
    void drain()
    {
        gates->openAll();
        QTRY_COMPARE(pool.Workers(), 0);
        QCOMPARE(pool.Waiting(), 0);
    }

    TCheckPool pool;
    // Outlives the checks of each test: cleanup lets them end first.
    std::unique_ptr<TGates> gates;
};

void TestCheckPool::init()
{
    gates = std::make_unique<TGates>();
    pool.ResetPeak();
}

void TestCheckPool::cleanup()
{
    gates->openAll();
    QTRY_COMPARE_WITH_TIMEOUT(pool.Workers(), 0, 10000);
    gates.reset();
}

// At most the limit run to one host; the others wait and start in the order
// they were asked for, each as soon as a place is free.
void TestCheckPool::checksToOneHostTakeTurns()
{
    pool.SetLimits(3, 16);
    for (int id = 0; id < 8; ++id)
        pool.Start(HostA, gates->check(id));
    QCOMPARE(pool.Workers(), 3);
    QCOMPARE(pool.Waiting(), 5);
    QTRY_COMPARE(gates->startedSet(), (QList<int>{0, 1, 2}));

    // One place frees at a time, whichever check ends: each goes to the
    // check asked for first.
    const int ending[] = {1, 0, 2, 3, 4};
    for (int next = 3; next < 8; ++next) {
        gates->open(ending[next - 3]);
        QTRY_COMPARE(gates->started().size(), next + 1);
        QCOMPARE(gates->started().last(), next);
        QCOMPARE(pool.Waiting(), 7 - next);
        QCOMPARE(pool.Workers(), 3);
    }

    drain();
    QCOMPARE(gates->mostRunning(), 3);
    QCOMPARE(pool.PeakWorkers(), 3);
}

// A host whose places are taken does not hold another host's checks.
void TestCheckPool::otherHostsDoNotWait()
{
    pool.SetLimits(2, 16);
    pool.Start(HostA, gates->check(0));
    pool.Start(HostA, gates->check(1));
    pool.Start(HostA, gates->check(2));
    pool.Start(HostB, gates->check(3));
    QCOMPARE(pool.Workers(), 3);
    QCOMPARE(pool.Waiting(), 1);
    QTRY_COMPARE(gates->startedSet(), (QList<int>{0, 1, 3}));

    // B's check ending frees no place for A.
    gates->open(3);
    QTRY_COMPARE(pool.Workers(), 2);
    QCOMPARE(pool.Waiting(), 1);
    QCOMPARE(gates->startedSet(), (QList<int>{0, 1, 3}));

    gates->open(0);
    QTRY_COMPARE(gates->startedSet(), (QList<int>{0, 1, 2, 3}));
    drain();
}

// With every worker busy, a check waits even when its host has a free
// place; the next free worker takes the check asked for first among those
// whose host has a place.
void TestCheckPool::workersAreLimitedAcrossHosts()
{
    pool.SetLimits(3, 4);
    for (int id = 0; id < 3; ++id)
        pool.Start(HostA, gates->check(id));
    pool.Start(HostB, gates->check(3));
    pool.Start(HostA, gates->check(4)); // A is full
    pool.Start(HostC, gates->check(5)); // every worker is busy
    QCOMPARE(pool.Workers(), 4);
    QCOMPARE(pool.Waiting(), 2);
    QTRY_COMPARE(gates->startedSet(), (QList<int>{0, 1, 2, 3}));

    // B's worker is free; A has no place, so C's check goes first although
    // A's was asked for before it.
    gates->open(3);
    QTRY_COMPARE(gates->started().size(), 5);
    QCOMPARE(gates->started().last(), 5);
    QCOMPARE(pool.Waiting(), 1);

    gates->open(0);
    QTRY_COMPARE(gates->started().size(), 6);
    QCOMPARE(gates->started().last(), 4);

    drain();
    QCOMPARE(gates->mostRunning(), 4);
    QCOMPARE(pool.PeakWorkers(), 4);
}


// A check asked for now (a thread just added, "Check thread") waits behind
// the running ones only, not behind the checks merely due; among themselves
// both kinds keep the order they were asked for in.
void TestCheckPool::checksAskedForNowGoFirst()
{
    pool.SetLimits(1, 16);
    pool.Start(HostA, gates->check(0));
    pool.Start(HostA, gates->check(1));
    pool.Start(HostA, gates->check(2));
    pool.Start(HostA, gates->check(3), TCheckPool::TAskedBy::User);
    pool.Start(HostA, gates->check(4));
    pool.Start(HostA, gates->check(5), TCheckPool::TAskedBy::User);
    QTRY_COMPARE(gates->started(), QList<int>{0});

    for (const int id : {0, 3, 5, 1, 2})
        gates->open(id);
    QTRY_COMPARE(gates->started(), (QList<int>{0, 3, 5, 1, 2, 4}));
    drain();
}

QTEST_GUILESS_MAIN(TestCheckPool)
#include "tst_checkpool.moc"
