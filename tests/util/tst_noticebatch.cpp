// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include <QtTest>

#include "tests/support/FakeClock.h"
#include "util/NoticeBatch.h"

using namespace Qt::StringLiterals;

namespace {

// What a sink was shown, and when.
struct TShown
{
    quint32 At = 0;
    bool Replaces = false;
    QString Body;
    bool operator==(const TShown &) const = default;
};

// Records every notice; keepsOnScreen answers whether it stays on the screen
// (a notification service) or not (a balloon).
class TFakeSink final : public TNoticeSink
{
public:
    explicit TFakeSink(const TFakeClock &clock) : m_clock(clock) {}
    bool Show(const TNotice &notice) override
    {
        Titles.append(notice.Title);
        Shown.append({m_clock.Now(), notice.ReplacesPrevious, notice.Body});
        return KeepsOnScreen;
    }
    QStringList Titles;
    QList<TShown> Shown;
    bool KeepsOnScreen = true;

private:
    const TFakeClock &m_clock;
};

// One step of a script: at a time, news of a kind about a subject, or (with
// an empty subject) the notice on the screen closed.
struct TStep
{
    quint32 At = 0;
    TNoticeKind Kind = TNoticeKind::ThreadGone;
    QString Subject;
};

TStep gone(quint32 at, const QString &subject)
{
    return {at, TNoticeKind::ThreadGone, subject};
}

TStep closedAt(quint32 at)
{
    return {at, TNoticeKind::ThreadGone, QString()};
}

} // namespace

Q_DECLARE_METATYPE(TShown)
Q_DECLARE_METATYPE(TStep)

namespace QTest {
template <> char *toString(const TShown &shown)
{
    return qstrdup(QStringLiteral("at %1%2: %3")
                       .arg(shown.At)
                       .arg(shown.Replaces ? u" (replacing)"_s : QString(), shown.Body)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

class TestNoticeBatch : public QObject
{
    Q_OBJECT

private slots:
    void coalesced_data();
    void coalesced();
    void bodyIsBounded_data();
    void bodyIsBounded();
};

// Ticks every 100 ms from start until 40 s after the last step: news waits a
// second, so a burst is one notice; the next follows no sooner than 5 s after
// it, replacing it while it is on the screen.
void TestNoticeBatch::coalesced_data()
{
    QTest::addColumn<quint32>("start");
    QTest::addColumn<bool>("keepsOnScreen");
    QTest::addColumn<QList<TStep>>("steps");
    QTest::addColumn<QList<TShown>>("expected");

    const QString one = u"Thread gone (404): a"_s;
    QTest::newRow("one") << 0u << true << QList<TStep>{gone(0, u"a"_s)} << QList<TShown>{{1000, false, one}};
    QTest::newRow("a burst is one notice")
        << 0u << true
        << QList<TStep>{gone(0, u"a"_s),
                        gone(100, u"b"_s),
                        {200, TNoticeKind::ThreadFailing, u"c"_s},
                        {300, TNoticeKind::PictureGivenUp, u"d"_s},
                        {400, TNoticeKind::PictureGivenUp, u"d"_s},
                        gone(900, u"e"_s)}
        << QList<TShown>{{1000, false,
                          u"3 threads gone (404): a, b, e\nChecks keep failing: c\n"
                          u"2 pictures given up, in: d"_s}};
    QTest::newRow("the next waits, and replaces the one on the screen")
        << 0u << true << QList<TStep>{gone(0, u"a"_s), gone(1500, u"b"_s), gone(5500, u"c"_s)}
        << QList<TShown>{{1000, false, one}, {6000, true, u"3 threads gone (404): a, b, c"_s}};
    QTest::newRow("after the one on the screen closed, afresh")
        << 0u << true << QList<TStep>{gone(0, u"a"_s), closedAt(3000), gone(3000, u"b"_s)}
        << QList<TShown>{{1000, false, one}, {6000, false, u"Thread gone (404): b"_s}};
    QTest::newRow("long after, afresh")
        << 0u << true << QList<TStep>{gone(0, u"a"_s), gone(40000, u"b"_s)}
        << QList<TShown>{{1000, false, one}, {41000, false, u"Thread gone (404): b"_s}};
    QTest::newRow("a balloon is never replaced")
        << 0u << false << QList<TStep>{gone(0, u"a"_s), gone(1500, u"b"_s)}
        << QList<TShown>{{1000, false, one}, {6000, false, u"Thread gone (404): b"_s}};
    // The tick count wraps after 49.7 days.
    const quint32 wrap = 0xffffffffu - 700;
    QTest::newRow("across the wrap") << wrap << true
                                     << QList<TStep>{gone(wrap, u"a"_s), gone(wrap + 1500, u"b"_s)}
                                     << QList<TShown>{{wrap + 1000, false, one},
                                                      {wrap + 6000, true, u"2 threads gone (404): a, b"_s}};
}

void TestNoticeBatch::coalesced()
{
    QFETCH(quint32, start);
    QFETCH(bool, keepsOnScreen);
    QFETCH(QList<TStep>, steps);
    QFETCH(QList<TShown>, expected);
    const auto shared = std::make_shared<TFakeClock>(start);
    TFakeClock &clock = *shared;
    TFakeSink sink(clock);
    sink.KeepsOnScreen = keepsOnScreen;
    TNoticeBatch batch(shared, sink);

    const quint32 end = steps.last().At + 40000;
    qsizetype next = 0;
    for (quint32 elapsed = 0; elapsed <= end - start; elapsed += 100) {
        clock.Ticks = start + elapsed;
        for (; next < steps.size() && steps[next].At == clock.Now(); ++next) {
            if (steps[next].Subject.isEmpty())
                batch.PreviousClosed();
            else
                batch.Add(steps[next].Kind, steps[next].Subject);
        }
        batch.Tick();
    }
    QCOMPARE(next, steps.size());
    QCOMPARE(sink.Shown, expected);
    QCOMPARE(sink.Titles, QStringList(expected.size(), u"Quorvex"_s));
}

// What a page names is outside input: a thread's name in a notice is one line
// of at most 40 characters, and at most 3 are named for a kind.
void TestNoticeBatch::bodyIsBounded_data()
{
    QTest::addColumn<QStringList>("subjects");
    QTest::addColumn<QString>("body");
    const QString ellipsis(QChar(0x2026));
    QTest::newRow("long name") << QStringList{QString(10000, u'x')}
                               << u"Thread gone (404): "_s + QString(39, u'x') + ellipsis;
    QTest::newRow("forty characters stay whole")
        << QStringList{QString(40, u'y')} << u"Thread gone (404): "_s + QString(40, u'y');
    QTest::newRow("line breaks and controls")
        << QStringList{u"a\nb\r\u0007c\u2028d\te"_s} << u"Thread gone (404): a b  c d e"_s;
    // U+1F600 is two UTF-16 units; a cut between them would leave half a character.
    QTest::newRow("cut before a surrogate pair") << QStringList{QString(38, u'z') + u"\U0001F600\U0001F600"_s}
                                                 << u"Thread gone (404): "_s + QString(38, u'z') + ellipsis;
    QStringList many;
    for (int n = 0; n < 1000; ++n)
        many.append(u"t%1"_s.arg(n));
    QTest::newRow("a thousand threads") << many << u"1000 threads gone (404): t0, t1, t2, "_s + ellipsis;
    QTest::newRow("the same thread twice") << QStringList{u"a"_s, u"a"_s} << u"2 threads gone (404): a"_s;
}

void TestNoticeBatch::bodyIsBounded()
{
    QFETCH(QStringList, subjects);
    QFETCH(QString, body);
    TNoticeBatch::TNews news;
    for (const QString &subject : subjects)
        news.Add(TNoticeKind::ThreadGone, subject);
    QCOMPARE(TNoticeBatch::BodyOf(news), body);
}

QTEST_GUILESS_MAIN(TestNoticeBatch)
#include "tst_noticebatch.moc"
