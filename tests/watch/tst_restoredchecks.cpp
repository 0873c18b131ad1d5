// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// When the threads kept from an earlier run come due, as their records
// restored with the ticks given tell it themselves (TchanThread::CountDown),
// at tick counts far from and close to a wrap.

#include <cmath>
#include <limits>

#include <QTest>

#include "watch/RestoredChecks.h"
#include "watch/TchanThread.h"

// Checks the ticks that RestoredCheckTicks() hands out by asking real thread records when they
// come due. Small makers build checks relative to one fixed time, dueInMs() turns a check and its
// tick into a wait in milliseconds, and the tests compare these waits with a table or with bounds.
// Time and tick counts are passed in, so no result depends on the clock. The type is made known to
// Qt because lists of it travel through the test table.
Q_DECLARE_METATYPE(TRestoredCheck)

namespace {

constexpr qint64 NowUtcMs = 1772445600000; // 2026-03-02 10:00 UTC
// 64 bits wide because 30 * DayMs is 2,592,000,000, more than a signed 32-bit number holds.
constexpr qint64 DayMs = 24 * 3600 * 1000;
// Below any real wait, as the search in dueInMs() starts at 0.
constexpr qint64 Never = -1;

// Tick counts the restore may run at: low, and just before the count wraps.
constexpr quint32 Starts[] = {0, 5000, std::numeric_limits<quint32>::max() - 1500,
                              std::numeric_limits<quint32>::max()};

TRestoredCheck checkedAt(qint32 interval, qint64 utcMs)
{
    return {interval, utcMs, false, false};
}
// A negative agoMs puts the last check in the future, as after a clock was put back.
TRestoredCheck checkedAgo(qint32 interval, qint64 agoMs)
{
    return checkedAt(interval, NowUtcMs - agoMs);
}
// A last check at 0 stands for none at all.
TRestoredCheck neverChecked(qint32 interval)
{
    return {interval, 0, false, false};
}
TRestoredCheck cutShort(qint32 interval, qint64 agoMs)
{
    return {interval, NowUtcMs - agoMs, true, false};
}
TRestoredCheck gone(qint32 interval, qint64 agoMs)
{
    return {interval, NowUtcMs - agoMs, false, true};
}

// The milliseconds after now at which the record restored from check with
// tick first comes due; Never when it is not due within one interval.
qint64 dueInMs(const TRestoredCheck &check, quint32 tick, quint32 now)
{
    TchanThread::TRestored restored;
    restored.Url = QStringLiteral("http://host/t/1");
    restored.Folder = QStringLiteral("/pics");
    // The cut-short flag is not passed on to the record, so only the tick can make such a thread
    // due at once.
    restored.Kept = {
        check.Gone ? QString(StatusGone) : QString(), check.IntervalSeconds, {}, {}, check.LastCheckedUtcMs};
    restored.LastChecked = tick;
    TchanThread record(std::move(restored), nullptr);
    qint64 low = 0;
    // A thread comes due one second after its interval: 60 s give 61,000 ms. That is the longest
    // wait looked for.
    qint64 high = (qint64(check.IntervalSeconds) + 1) * 1000;
    // Asked at the far end first, as the search below needs an end that is due. The sum may wrap
    // past the largest quint32, just as a tick count does.
    if (!record.CountDown(now + quint32(high)))
        return Never;
    // Halves the range until the first due millisecond is left; 61,000 ms take at most 16 steps.
    // This needs a record that, once due, stays due up to high and answers the same when asked
    // again.
    while (low < high) {
        const qint64 middle = (low + high) / 2;
        if (record.CountDown(now + quint32(middle)))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

QString joined(const QList<qint64> &values)
{
    QStringList texts;
    for (const qint64 value : values)
        texts.append(QString::number(value));
    return texts.join(QStringLiteral(", "));
}

} // namespace

class tst_RestoredChecks : public QObject
{
    Q_OBJECT

private slots:
    void comesDue_data()
    {
        QTest::addColumn<QList<TRestoredCheck>>("threads");
        QTest::addColumn<QList<qint64>>("dueIn");
        // 61,000 ms less the 20,000 already gone by.
        QTest::newRow("not yet due: when its interval runs out")
            << QList{checkedAgo(60, 20000)} << QList<qint64>{41000};
        // Due after 2,000 ms, of which 1,500 are over.
        QTest::newRow("interval of 1 s") << QList{checkedAgo(1, 1500)} << QList<qint64>{500};
        QTest::newRow("interval of hours") << QList{checkedAgo(7200, 3600 * 1000)} << QList<qint64>{3601000};
        QTest::newRow("due just now") << QList{checkedAgo(30, 31000)} << QList<qint64>{0};
        // Thirty days in milliseconds are more than half the range of a tick count, so the age
        // cannot simply be subtracted from the tick.
        QTest::newRow("overdue after a month") << QList{checkedAgo(30, 30 * DayMs)} << QList<qint64>{0};
        // A full 61,000 ms for both, whether the last check lies a second or a year ahead.
        QTest::newRow("clock put back past the last check: counted from now")
            << QList{checkedAgo(60, -1000), checkedAgo(60, -365 * DayMs)} << QList<qint64>{61000, 61000};
        QTest::newRow("never checked") << QList{neverChecked(30)} << QList<qint64>{0};
        QTest::newRow("cut short a moment ago") << QList{cutShort(3600, 5000)} << QList<qint64>{0};
        QTest::newRow("gone") << QList{gone(30, DayMs)} << QList<qint64>{Never};
        QTest::newRow("a few overdue: a second apart in their order")
            << QList{neverChecked(30), checkedAgo(30, DayMs), cutShort(60, 1000)}
            << QList<qint64>{0, 1000, 2000};
        // Turns go to the first, fourth and fifth thread, at 0, 1,000 and 2,000 ms. The third
        // keeps its own time, 61,000 - 50,000.
        QTest::newRow("gone and not-yet-due ones take no turn")
            << QList{neverChecked(30), gone(30, DayMs), checkedAgo(60, 50000), cutShort(30, 1000),
                     checkedAgo(30, 40000)}
            << QList<qint64>{0, Never, 11000, 1000, 2000};
        // The time now less the smallest qint64 does not fit in 64 bits. It must still count as
        // overdue, and the largest value as a check in the future.
        QTest::newRow("times a damaged store may hold")
            << QList{checkedAt(60, std::numeric_limits<qint64>::min()),
                     checkedAt(60, std::numeric_limits<qint64>::max())}
            << QList<qint64>{0, 61000};
    }
    void comesDue()
    {
        QFETCH(QList<TRestoredCheck>, threads);
        QFETCH(QList<qint64>, dueIn);
        for (const quint32 now : Starts) {
            const QList<quint32> ticks = RestoredCheckTicks(threads, NowUtcMs, now);
            // Ends the test on a mismatch, which keeps ticks[i] below within the list.
            QCOMPARE(ticks.size(), threads.size());
            QList<qint64> due;
            for (qsizetype i = 0; i < threads.size(); ++i)
                due.append(dueInMs(threads[i], ticks[i], now));
            QVERIFY2(due == dueIn,
                     qPrintable(QStringLiteral("at tick %1: due in %2 ms").arg(now).arg(joined(due))));
        }
    }

    // Many overdue threads: the first at once, the rest in their order,
    // never more than the longest step apart, all before their interval has
    // run out once more, and only a few in any one second.
    void spreadsOverdue_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<qint32>("interval");
        QTest::newRow("two") << 2 << 30;
        QTest::newRow("forty") << 40 << 30;
        QTest::newRow("5,000 of two hours") << 5000 << 7200;
        // 40,000 threads have to fit in less than 31,000 ms, so some must share a millisecond.
        QTest::newRow("more threads than milliseconds in their interval") << 40000 << 30;
    }
    void spreadsOverdue()
    {
        QFETCH(int, count);
        QFETCH(qint32, interval);
        // The count wraps about a second and a half later, in the midst of the waits.
        const quint32 now = std::numeric_limits<quint32>::max() - 1500;
        const QList<TRestoredCheck> threads(count, checkedAgo(interval, DayMs));
        const QList<quint32> ticks = RestoredCheckTicks(threads, NowUtcMs, now);
        QCOMPARE(ticks.size(), threads.size());
        QList<qint64> due;
        for (qsizetype i = 0; i < threads.size(); ++i)
            due.append(dueInMs(threads[i], ticks[i], now));
        QCOMPARE(due.first(), 0);
        QVERIFY(due.last() < (qint64(interval) + 1) * 1000);
        // Forty threads in 30 s make 1.33 a second, rounded up to 2, and one more for uneven
        // steps: 3.
        const qsizetype fewAtOnce = qsizetype(std::ceil(double(count) / interval)) + 1;
        qsizetype inSecond = 1;
        for (qsizetype i = 1; i < due.size(); ++i) {
            // Also catches a thread that is not due at all, since Never is less than any wait
            // before it. Rising times are what lets the count below look only at the neighbour.
            QVERIFY2(due[i] >= due[i - 1] && due[i] - due[i - 1] <= MaxRestoredCheckStepMs,
                     qPrintable(QStringLiteral("thread %1 at %2 ms, the one before at %3 ms")
                                    .arg(i)
                                    .arg(due[i])
                                    .arg(due[i - 1])));
            // Counts the threads in the same whole second after now, and starts again at 1 when
            // the next second begins.
            inSecond = due[i] / 1000 == due[i - 1] / 1000 ? inSecond + 1 : 1;
            QVERIFY2(inSecond <= fewAtOnce,
                     qPrintable(QStringLiteral("%1 due in the second from %2 ms").arg(inSecond).arg(due[i])));
        }
    }
};

QTEST_GUILESS_MAIN(tst_RestoredChecks)
#include "tst_restoredchecks.moc"
