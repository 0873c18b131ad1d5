// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include <chrono>

#include <QtTest>

#include "util/TickCount.h"

namespace {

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
    void systemCounter();
};

// The count, and the system's clock, lie between two readings of the
// monotonic clock, even across a wrap.
void TestTickCount::systemCounter()
{
    const quint32 before = MonotonicMilliseconds();
    const quint32 ticks = GetTickCount();
    const quint32 clock = SystemTicks()->Now();
    const quint32 after = MonotonicMilliseconds();
    QVERIFY(quint32(ticks - before) <= quint32(after - before));
    QVERIFY(quint32(clock - ticks) <= quint32(after - ticks));
}

QTEST_GUILESS_MAIN(TestTickCount)
#include "tst_tickcount.moc"
