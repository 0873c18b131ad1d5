// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// What the desktop is told about the watched threads, from their records
// alone: no window, no bus.

#include <memory>

#include <QTime>
#include <QtTest>

#include "app/ThreadNews.h"
#include "util/TimedNote.h"
#include "watch/TchanThread.h"
#include "watch/ThreadModel.h"

using namespace Qt::StringLiterals;

namespace {

struct TReported
{
    TNoticeKind Kind;
    QString Subject;
    bool operator==(const TReported &) const = default;
};

// Model and news, with what the news reported.
struct TNewsFixture
{
    TThreadModel Model;
    QList<TReported> Reported;
    TThreadNews News{Model, [this](TNoticeKind kind, const QString &subject) {
                         Reported.append({kind, subject});
                     }};

    std::shared_ptr<TchanThread> Add()
    {
        return Model.Append(u"http://board.test/b/res/%1.html"_s.arg(Model.Count()), u"/tmp/pics"_s, 30);
    }
};

// The ends of checks a report follows, as the check worker leaves them.
void endChecks(TchanThread &record, TCheckEnd end, int count)
{
    for (int n = 0; n < count; ++n)
        record.EndCheck(QString(), 1000, u"12:00:00 \u2014 HTTP 503, page not scanned"_s, false, end);
}

void giveUp(TchanThread &record, int picture)
{
    record.PictureTrouble->Set(
        TimedNote(QTime(12, 0, picture), u"picture %1.jpg: HTTP 403, given up"_s.arg(picture)),
        u"http://board.test/src/%1.jpg"_s.arg(picture));
}

} // namespace

Q_DECLARE_METATYPE(TNoticeKind)

class TestThreadNews final : public QObject
{
    Q_OBJECT

private slots:
    void toldOnce_data();
    void toldOnce();
    void notesReadInTurn();
    void failingCount();
};

// A check posts two reports (its start and its end), and a tick reads every
// note: each piece of news is told once all the same, and again only when it
// is news again.
void TestThreadNews::toldOnce_data()
{
    QTest::addColumn<TNoticeKind>("kind");
    QTest::newRow("gone") << TNoticeKind::ThreadGone;
    QTest::newRow("failing") << TNoticeKind::ThreadFailing;
    QTest::newRow("picture given up") << TNoticeKind::PictureGivenUp;
}

void TestThreadNews::toldOnce()
{
    QFETCH(TNoticeKind, kind);
    TNewsFixture f;
    const auto quiet = f.Add();
    const auto record = f.Add();
    const auto cause = [&](int round) {
        switch (kind) {
        case TNoticeKind::ThreadGone:
            record->EndCheck(QString(StatusGone), 1000, QString(), false);
            break;
        case TNoticeKind::ThreadFailing:
            endChecks(*record, TCheckEnd::Failed, FailingAfterChecks - 1);
            f.News.ThreadChanged(record.get());
            QCOMPARE(f.Reported.size(), round); // two failures are no news yet
            endChecks(*record, TCheckEnd::Failed, 1);
            break;
        case TNoticeKind::PictureGivenUp:
            giveUp(*record, round + 1);
            break;
        }
    };
    const TReported expected{kind, u"1.html"_s};

    cause(0);
    for (int n = 0; n < 2; ++n) {
        f.News.ThreadChanged(record.get());
        f.News.ThreadChanged(quiet.get());
        f.News.Tick();
    }
    QCOMPARE(f.Reported, QList<TReported>{expected});

    // News again: another picture given up; failing anew after a check that
    // answered. A gone thread is never checked again.
    if (kind == TNoticeKind::ThreadFailing) {
        endChecks(*record, TCheckEnd::Answered, 1);
        f.News.ThreadChanged(record.get());
        endChecks(*record, TCheckEnd::Cancelled, 5); // cancelled checks tell nothing
        f.News.ThreadChanged(record.get());
        QCOMPARE(f.Reported.size(), 1);
    }
    if (kind != TNoticeKind::ThreadGone)
        cause(1);
    f.News.ThreadChanged(record.get());
    f.News.Tick();
    QCOMPARE(f.Reported.size(), kind == TNoticeKind::ThreadGone ? 1 : 2);

    // A picture note that tells no end is no news, nor is a note shown before.
    record->PictureTrouble->Set(u"12:00:09 \u2014 picture 9.jpg: HTTP 503, next try at 12:00:14"_s,
                                QString());
    f.News.Tick();
    QCOMPARE(f.Reported.size(), kind == TNoticeKind::ThreadGone ? 1 : 2);
}

// Ticks read NotesPerTick notes each, in turn, so a note is read within a
// few ticks however many threads there are.
void TestThreadNews::notesReadInTurn()
{
    TNewsFixture f;
    std::shared_ptr<TchanThread> last;
    for (int n = 0; n < TThreadNews::NotesPerTick * 5 / 2; ++n)
        last = f.Add();
    giveUp(*last, 1);
    f.News.Tick();
    f.News.Tick();
    QCOMPARE(f.Reported.size(), 0);
    f.News.Tick();
    QCOMPARE(f.Reported, (QList<TReported>{{TNoticeKind::PictureGivenUp, u"2499.html"_s}}));
}

// The failing threads are counted until they answer or are removed; a gone
// thread is not failing.
void TestThreadNews::failingCount()
{
    TNewsFixture f;
    QList<std::shared_ptr<TchanThread>> records;
    for (int n = 0; n < 4; ++n) {
        records.append(f.Add());
        endChecks(*records.back(), TCheckEnd::Failed, n < 3 ? FailingAfterChecks : FailingAfterChecks - 1);
        f.News.ThreadChanged(records.back().get());
    }
    QCOMPARE(f.News.FailingCount(), 3);

    endChecks(*records[0], TCheckEnd::Answered, 1);
    records[1]->EndCheck(QString(StatusGone), 1000, QString(), false, TCheckEnd::Answered);
    for (const auto &record : records)
        f.News.ThreadChanged(record.get());
    QCOMPARE(f.News.FailingCount(), 1);

    records[2]->MarkForDeletion();
    QCOMPARE(f.Model.SweepDeleted(), QList<int>{2});
    const TchanThread *removed = records[2].get();
    records.removeAt(2);
    QCOMPARE(f.News.FailingCount(), 0);
    f.News.ThreadChanged(removed); // a report that comes after its row went
    QCOMPARE(f.News.FailingCount(), 0);
}

QTEST_GUILESS_MAIN(TestThreadNews)
#include "tst_threadnews.moc"
