#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>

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
            m_started.append(id);
            m_mostRunning = std::max(m_mostRunning, ++m_running);
            m_opened.wait(lock, [&] { return m_open.count(id) > 0; });
            --m_running;
        };
    }

    void open(int id)
    {
        std::lock_guard lock(m_lock);
        m_open.insert(id);
        m_opened.notify_all();
    }

    QList<int> started() const
    {
        std::lock_guard lock(m_lock);
        return m_started;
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
    QList<int> m_started;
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

private:
    // Lets every check of gates end and waits for the pool's workers to go.
    void drain(TGates &gates, int checks)
    {
        for (int id = 0; id < checks; ++id)
            gates.open(id);
        QTRY_COMPARE(pool.Workers(), 0);
        QCOMPARE(pool.Waiting(), 0);
    }

    TCheckPool pool;
};

void TestCheckPool::init()
{
    pool.ResetPeak();
}

void TestCheckPool::cleanup()
{
    QTRY_COMPARE(pool.Workers(), 0);
}

// At most the limit run to one host; the others wait and start in the order
// they were asked for, each as soon as a place is free.
void TestCheckPool::checksToOneHostTakeTurns()
{
    pool.SetLimits(3, 16);
    TGates gates;
    for (int id = 0; id < 8; ++id)
        pool.Start(HostA, gates.check(id));
    QCOMPARE(pool.Workers(), 3);
    QCOMPARE(pool.Waiting(), 5);
    QTRY_COMPARE(gates.started(), (QList<int>{0, 1, 2}));

    gates.open(1);
    QTRY_COMPARE(gates.started(), (QList<int>{0, 1, 2, 3}));
    QCOMPARE(pool.Waiting(), 4);
    gates.open(0);
    gates.open(3);
    QTRY_COMPARE(gates.started(), (QList<int>{0, 1, 2, 3, 4, 5}));

    drain(gates, 8);
    QCOMPARE(gates.started(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(gates.mostRunning(), 3);
    QCOMPARE(pool.PeakWorkers(), 3);
}

// A host whose places are taken does not hold another host's checks.
void TestCheckPool::otherHostsDoNotWait()
{
    pool.SetLimits(2, 16);
    TGates gates;
    pool.Start(HostA, gates.check(0));
    pool.Start(HostA, gates.check(1));
    pool.Start(HostA, gates.check(2));
    pool.Start(HostB, gates.check(3));
    QCOMPARE(pool.Workers(), 3);
    QCOMPARE(pool.Waiting(), 1);
    QTRY_COMPARE(gates.started().size(), 3);
    QVERIFY(gates.started().contains(3));

    // B's check ending frees no place for A.
    gates.open(3);
    QTRY_COMPARE(pool.Workers(), 2);
    QCOMPARE(pool.Waiting(), 1);
    QVERIFY(!gates.started().contains(2));

    drain(gates, 4);
    QCOMPARE(gates.started().last(), 2);
}

// With every worker busy, a check waits even when its host has a free
// place; the next free worker takes the check asked for first among those
// whose host has a place.
void TestCheckPool::workersAreLimitedAcrossHosts()
{
    pool.SetLimits(3, 4);
    TGates gates;
    for (int id = 0; id < 3; ++id)
        pool.Start(HostA, gates.check(id));
    pool.Start(HostB, gates.check(3));
    pool.Start(HostA, gates.check(4)); // A is full
    pool.Start(HostC, gates.check(5)); // every worker is busy
    QCOMPARE(pool.Workers(), 4);
    QCOMPARE(pool.Waiting(), 2);
    QTRY_COMPARE(gates.started().size(), 4);

    // B's worker is free; A has no place, so C's check goes first although
    // A's was asked for before it.
    gates.open(3);
    QTRY_COMPARE(gates.started().size(), 5);
    QCOMPARE(gates.started().last(), 5);
    QCOMPARE(pool.Waiting(), 1);

    gates.open(0);
    QTRY_COMPARE(gates.started().size(), 6);
    QCOMPARE(gates.started().last(), 4);

    drain(gates, 6);
    QCOMPARE(gates.mostRunning(), 4);
    QCOMPARE(pool.PeakWorkers(), 4);
}

QTEST_GUILESS_MAIN(TestCheckPool)
#include "tst_checkpool.moc"
