// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include <atomic>
#include <chrono>
#include <thread>

#include <QtTest>

#include "util/TickCount.h"

namespace {

std::atomic<quint32> fakeTicks{0};

quint32 FakeTickCount()
{
    return fakeTicks.load();
}

quint32 MonotonicMilliseconds()
{
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return quint32(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

} // namespace

class TestTickCount : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void systemCounter();
    void replacedAndRestored();
    void swappedWhileRead();
};

void TestTickCount::cleanup()
{
    SetTickSource(nullptr);
}

void TestTickCount::systemCounter()
{
    // The count lies between two readings of the monotonic clock, even across a wrap.
    const quint32 before = MonotonicMilliseconds();
    const quint32 ticks = GetTickCount();
    const quint32 after = MonotonicMilliseconds();
    QVERIFY(quint32(ticks - before) <= quint32(after - before));
}

void TestTickCount::replacedAndRestored()
{
    SetTickSource(FakeTickCount);
    fakeTicks = 0xFFFFFFF0u;
    QCOMPARE(GetTickCount(), 0xFFFFFFF0u);
    fakeTicks = 5;
    QCOMPARE(GetTickCount(), 5u);

    SetTickSource(nullptr);
    const quint32 before = MonotonicMilliseconds();
    const quint32 ticks = GetTickCount();
    const quint32 after = MonotonicMilliseconds();
    QVERIFY(quint32(ticks - before) <= quint32(after - before));
}

void TestTickCount::swappedWhileRead()
{
    // A worker keeps reading while the source is swapped; each reading comes
    // whole from one source or the other.
    fakeTicks = 7;
    std::atomic<bool> stop{false};
    std::atomic<int> readings{0};
    std::atomic<bool> fakeSeen{false};
    std::thread reader([&] {
        while (!stop) {
            if (GetTickCount() == 7)
                fakeSeen = true;
            ++readings;
        }
    });
    for (int i = 0; i < 1000; ++i)
        SetTickSource(i % 2 ? nullptr : FakeTickCount);
    SetTickSource(FakeTickCount);
    QTRY_VERIFY(fakeSeen);
    stop = true;
    reader.join();
    QVERIFY(readings > 0);
}

QTEST_GUILESS_MAIN(TestTickCount)
#include "tst_tickcount.moc"
