// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The watched threads' model alone, without a window: the status tick's
// countdown and the order of due checks, the deletion sweep and the rows it
// reports, and what one thread may claim for the download queue.

#include <memory>

#include <QtTest>

#include "watch/TchanThread.h"
#include "watch/ThreadModel.h"

using namespace Qt::StringLiterals;

namespace {

// A thread whose last check ended at lastChecked, showing status.
std::shared_ptr<TchanThread> addThread(TThreadModel &model, quint32 lastChecked, qint32 interval = 30,
                                       const QString &status = QString())
{
    const auto record = model.Append(u"http://board.test/b/res/%1"_s.arg(model.Count()), u"/tmp/pics"_s, interval);
    record->EndCheck(QString(), lastChecked, QString(), false);
    record->SetStatus(status);
    return record;
}

QStringList pictureLinks(int first, int count)
{
    QStringList links;
    for (int n = first; n < first + count; ++n)
        links.append(u"http://board.test/b/src/%1.jpg"_s.arg(n));
    return links;
}

} // namespace

class TestThreadModel final : public QObject
{
    Q_OBJECT

private slots:
    void countdown_data()
    {
        QTest::addColumn<quint32>("lastChecked");
        QTest::addColumn<quint32>("now");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("overdue"); // -1: not due

        QTest::newRow("just checked") << 5000u << 5000u << u"30 secs"_s << -1;
        QTest::newRow("not yet a whole second") << 5000u << 5999u << u"30 secs"_s << -1;
        QTest::newRow("30 whole seconds") << 5000u << 5000u + 30999 << u"0 secs"_s << -1;
        QTest::newRow("one second past") << 5000u << 5000u + 31000 << u"to check.."_s << 1;
        QTest::newRow("tick count wrapped, counting") << 0xFFFFFFFFu - 4999 << 5000u << u"20 secs"_s << -1;
        QTest::newRow("tick count wrapped, due") << 0xFFFFFFFFu - 4999 << 46000u << u"to check.."_s << 21;
    }

    void countdown()
    {
        QFETCH(quint32, lastChecked);
        QFETCH(quint32, now);
        QFETCH(QString, status);
        QFETCH(int, overdue);
        TThreadModel model;
        const auto record = addThread(model, lastChecked);
        const QList<std::shared_ptr<TchanThread>> due = model.TakeDue(now);
        QCOMPARE(record->Status(), status);
        QCOMPARE(due.size(), overdue < 0 ? 0 : 1);
        QCOMPARE(record->CountDown(now), overdue < 0 ? std::nullopt : std::optional<quint32>(quint32(overdue)));
    }

    // Due threads come longest overdue first, equals in row order; threads
    // being checked, asked for or gone keep their status and are not due.
    void dueOrderAndSkippedThreads()
    {
        TThreadModel model;
        const auto late = addThread(model, 0);            // 70 s past its interval at 100 s
        const auto equalFirst = addThread(model, 40000);  // 30 s past
        const auto soon = addThread(model, 50000, 60);    // counting
        const auto equalSecond = addThread(model, 40000); // 30 s past
        const auto checking = addThread(model, 0, 30, StatusChecking);
        const auto gone = addThread(model, 0, 30, StatusGone);
        const auto asked = addThread(model, 0, 30, StatusToCheck);
        ++asked->ChecksRunning;

        const QList<std::shared_ptr<TchanThread>> due = model.TakeDue(100000);
        QCOMPARE(due, (QList<std::shared_ptr<TchanThread>>{late, equalFirst, equalSecond}));
        QCOMPARE(soon->Status(), u"10 secs"_s);
        QCOMPARE(checking->Status(), StatusChecking);
        QCOMPARE(gone->Status(), StatusGone);
        QCOMPARE(asked->Status(), StatusToCheck);
        for (const auto &record : due)
            QCOMPARE(record->Status(), StatusToCheck);
    }

    // Threads marked for deletion go once no check holds them; the sweep
    // reports their rows, last first, and the rows of the rest move up.
    void sweepDeleted()
    {
        TThreadModel model;
        QList<std::shared_ptr<TchanThread>> records;
        for (int n = 0; n < 5; ++n)
            records.append(addThread(model, 0));
        records[1]->MarkForDeletion();
        records[3]->MarkForDeletion();
        records[4]->MarkForDeletion();
        ++records[4]->ChecksRunning; // a check is asked for and has not ended
        const std::weak_ptr<TchanThread> released = records[3];

        QCOMPARE(model.SweepDeleted(), (QList<int>{3, 1}));
        QCOMPARE(model.Count(), 3);
        QCOMPARE(model.RowOf(records[0].get()), 0);
        QCOMPARE(model.RowOf(records[2].get()), 1);
        QCOMPARE(model.RowOf(records[4].get()), 2);
        QCOMPARE(model.RowOf(records[1].get()), -1);
        records[3].reset();
        QVERIFY(released.expired());

        --records[4]->ChecksRunning;
        records[4]->SetStatus(StatusChecking);
        QCOMPARE(model.SweepDeleted(), QList<int>());
        records[4]->SetStatus(QString());
        QCOMPARE(model.SweepDeleted(), QList<int>{2});
        QCOMPARE(model.Count(), 2);
    }

    // A thread claims no more links than it may queue at once, keeps no
    // more than MaxThreadPictures, and a claim against links that changed
    // meanwhile takes nothing.
    void claimsAreBounded()
    {
        TThreadModel model;
        const auto record = addThread(model, 0);
        QCOMPARE(record->ClaimLinks(3, pictureLinks(0, 1)), std::nullopt);

        std::optional<TchanThread::TClaim> claim = record->ClaimLinks(2, pictureLinks(0, 3000));
        QVERIFY(claim);
        QCOMPARE(claim->taken, MaxQueuedPerThread);
        QVERIFY(!claim->full);
        QCOMPARE(record->QueuedPictures->Entries.load(), MaxQueuedPerThread);
        claim = record->ClaimLinks(2 + MaxQueuedPerThread, pictureLinks(3000, 10));
        QCOMPARE(claim->taken, 0);

        // The queue drains: the thread claims again, up to what it may keep.
        qsizetype known = MaxQueuedPerThread;
        while (known < MaxThreadPictures) {
            record->QueuedPictures->Entries = 0;
            claim = record->ClaimLinks(2 + known, pictureLinks(int(10000 + known), int(MaxQueuedPerThread)));
            QVERIFY(claim && claim->taken > 0);
            known += claim->taken;
        }
        QCOMPARE(known, MaxThreadPictures);
        record->QueuedPictures->Entries = 0;
        claim = record->ClaimLinks(2 + known, pictureLinks(50000, 5));
        QCOMPARE(claim->taken, 0);
        QVERIFY(claim->full);
        QCOMPARE(record->Links().size(), 2 + MaxThreadPictures);
    }
};

QTEST_GUILESS_MAIN(TestThreadModel)
#include "tst_threadmodel.moc"
