// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include <QLocale>
#include <QTest>

#include "download/AttemptOutcome.h"
#include "download/Backoff.h"
#include "download/DownloadPicture.h"
#include "download/DownloadQueue.h"
#include "download/HostPauses.h"
#include "download/PartFile.h"
#include "download/PictureNames.h"
#include "net/ResponseRules.h"
#include "util/HostOfUrl.h"
#include "util/TickCount.h"
#include "util/TimedNote.h"

// Checks functions that turn download facts into texts, names, delays and decisions, and two small
// stateful objects, the queue and the host pauses, with values made in memory. Most checks come as
// a pair: a slot ending in _data fills a table, and Qt Test runs the slot of the same name once
// per row, reading the columns with QFETCH. Column names and types must therefore match the
// fetched variables exactly. The outcome and end enums travel through such columns, which is why
// they are declared as metatypes here. Time is passed in as plain tick numbers, so no test waits
// for a clock.
Q_DECLARE_METATYPE(TAttemptOutcome)
Q_DECLARE_METATYPE(TAttemptEnd)

namespace {

// Builds an outcome in one expression so that a table row can hold it. The defaults leave status
// at 0 and failure at None for kinds that need neither; the detail text is not a parameter, so a
// row that needs it sets it afterwards.
TAttemptOutcome outcome(TAttemptOutcome::Kind kind, int status = 0, TNetFailure failure = TNetFailure::None)
{
    TAttemptOutcome result;
    result.kind = kind;
    result.status = status;
    result.failure = failure;
    return result;
}

} // namespace

// The pure parts of a download: the speed text, the server's file name, the
// status reading, and the decision that ends an attempt; the queue's order.
class TestDownloadText final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test. The expected texts are written with a decimal
    // point, so the default locale is fixed rather than taken from the machine that runs the
    // tests.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // The expected texts follow whole KiB times 1000 divided by the milliseconds, rounded to two
    // decimals, with a leading zero and trailing zeros left out: 1024 bytes in 2000 ms is 1 * 1000
    // / 2000, written as ".5".
    void speedText_data()
    {
        QTest::addColumn<quint32>("bytes");
        QTest::addColumn<quint32>("elapsedMs");
        QTest::addColumn<QString>("text");

        // Less than one whole KiB gives an empty text, which is still a value: the test demands
        // has_value(). That differs from the case with no elapsed time, where no value comes back.
        QTest::newRow("under one KiB") << 1023u << 1000u << QString();
        QTest::newRow("1 KiB after 2 s") << 1024u << 2000u << QStringLiteral(".5");
        QTest::newRow("10 KiB after 1 s") << 10u * 1024 << 1000u << QStringLiteral("10");
        // These 11263 bytes are nearly 11 KiB, yet the result is "10": the division to whole KiB
        // drops the rest before the speed is worked out.
        QTest::newRow("part KiB not counted") << 10u * 1024 + 1023 << 1000u << QStringLiteral("10");
        QTest::newRow("third decimal rounds") << 2u * 1024 << 3000u << QStringLiteral(".67");
    }

    void speedText()
    {
        QFETCH(quint32, bytes);
        QFETCH(quint32, elapsedMs);
        QFETCH(QString, text);
        const std::optional<QString> speed = DownloadSpeedText(bytes, elapsedMs);
        // QVERIFY leaves the function when it fails, so the dereference below is reached only with
        // a value present.
        QVERIFY(speed.has_value());
        QCOMPARE(*speed, text);
    }

    void speedTextNeedsTime()
    {
        // No millisecond has passed: no speed, the text keeps its value.
        QVERIFY(!DownloadSpeedText(5000, 0).has_value());
    }

    void dispositionName_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("name");

        QTest::newRow("quoted") << QStringLiteral("attachment; filename=\"x.jpg\"") << true
                                << QStringLiteral("x.jpg");
        QTest::newRow("unquoted") << QStringLiteral("attachment; filename=x.jpg") << true
                                  << QStringLiteral("x.jpg");
        // An unquoted name runs up to the semicolon. Blanks around it are trimmed, the one inside
        // it stays.
        QTest::newRow("unquoted, then a parameter")
            << QStringLiteral("inline; filename= x y.jpg ; size=10") << true << QStringLiteral("x y.jpg");
        // Between quotes a semicolon belongs to the name, so splitting the header at semicolons
        // before looking at quotes would break this row.
        QTest::newRow("quoted with a semicolon") << QStringLiteral("attachment; filename=\"a;b.png\"; size=3")
                                                 << true << QStringLiteral("a;b.png");
        QTest::newRow("quote never closed")
            << QStringLiteral("attachment; filename=\"x.jpg") << true << QStringLiteral("x.jpg");
        QTest::newRow("slash") << QStringLiteral("attachment; filename=\"sub/x.jpg\"") << true
                               << QStringLiteral("x.jpg");
        // After C++ escaping the header holds doubled backslashes. The name is what follows the
        // last separator, slash or backslash, so a folder sent by the server never reaches the
        // result.
        QTest::newRow("backslash") << QStringLiteral("attachment; filename=\"C:\\\\pics\\\\y.gif\"") << true
                                   << QStringLiteral("y.gif");
        // Nothing follows the last slash, so the name is found but empty. A caller has to handle
        // this apart from a header without a file name, which gives no value.
        QTest::newRow("ends in a slash")
            << QStringLiteral("attachment; filename=\"dir/\"") << true << QString();
        QTest::newRow("empty") << QStringLiteral("attachment; filename=\"\"") << true << QString();
        QTest::newRow("first of two")
            << QStringLiteral("filename=a.jpg; filename=b.jpg") << true << QStringLiteral("a.jpg");
        QTest::newRow("no filename") << QStringLiteral("inline") << false << QString();
        QTest::newRow("other case") << QStringLiteral("attachment; FileName=x.jpg") << false << QString();
        // The parameter "filename*=" must not be taken for "filename=", whose value would then
        // carry the charset prefix.
        QTest::newRow("extended form only")
            << QStringLiteral("attachment; filename*=UTF-8''x.jpg") << false << QString();
    }

    void dispositionName()
    {
        QFETCH(QString, header);
        QFETCH(bool, found);
        QFETCH(QString, name);
        const std::optional<QString> result = ContentDispositionName(header);
        QCOMPARE(result.has_value(), found);
        // When no name is expected the name column is just a filler, and there is no value to
        // dereference.
        if (found)
            QCOMPARE(*result, name);
    }


    // Every kind of end an attempt can have, and what becomes of the entry.
    void attemptEnd_data()
    {
        using Kind = TAttemptOutcome::Kind;
        QTest::addColumn<TAttemptOutcome>("outcome");
        QTest::addColumn<TAttemptEnd>("end");
        // Finished means that the entry is done with, not that a picture was stored: a 404 or a
        // bad URL ends the same way as a stored file.
        const auto finished = TAttemptEnd::Finished;
        const auto retry = TAttemptEnd::RetryLater;

        QTest::newRow("200 stored") << outcome(Kind::Stored) << finished;
        QTest::newRow("204 stored empty") << outcome(Kind::Stored) << finished;
        QTest::newRow("file already there") << outcome(Kind::FileThere) << finished;
        QTest::newRow("same bytes already there") << outcome(Kind::SameBytesThere) << finished;
        // The row is tagged with the status itself. 408 and 429 are the 4xx codes here that are
        // worth another try, 206 is retried although it is a 2xx, and 0 stands for a status that
        // could not be read.
        for (int status : {206, 100, 300, 304, 408, 429, 500, 502, 503, 504, 599, 0})
            QTest::addRow("%d", status) << outcome(Kind::Answered, status) << retry;
        // These client errors end the entry, since asking again is not expected to help. 499 marks
        // the upper edge: 500 in the list above is retried.
        for (int status : {400, 401, 403, 404, 405, 410, 451, 499})
            QTest::addRow("%d", status) << outcome(Kind::Answered, status) << finished;
        // A redirect loop is retried, while a refused redirect and a bad URL are final, so net
        // failures cannot be handled as one group.
        QTest::newRow("301 loop") << outcome(Kind::NetFailure, 0, TNetFailure::RedirectLoop) << retry;
        QTest::newRow("redirect to ftp") << outcome(Kind::NetFailure, 0, TNetFailure::RefusedRedirect)
                                         << finished;
        QTest::newRow("bad URL") << outcome(Kind::NetFailure, 0, TNetFailure::BadUrl) << finished;
        QTest::newRow("refused connection") << outcome(Kind::NetFailure, 0, TNetFailure::NoConnection) << retry;
        QTest::newRow("connect timeout") << outcome(Kind::NetFailure, 0, TNetFailure::ConnectTimeout) << retry;
        QTest::newRow("stall") << outcome(Kind::NetFailure, 0, TNetFailure::Stalled) << retry;
        QTest::newRow("malformed headers") << outcome(Kind::NetFailure, 0, TNetFailure::BadResponse) << retry;
        QTest::newRow("connection lost") << outcome(Kind::NetFailure, 0, TNetFailure::ConnectionLost) << retry;
        QTest::newRow("other transfer failure") << outcome(Kind::NetFailure, 0, TNetFailure::Other) << retry;
        // A cancel can arrive as a net failure or as a kind of its own, as in the last row. Both
        // must end as Cancelled; treating this one like the other net failures would schedule a
        // retry.
        QTest::newRow("cancelled in the client")
            << outcome(Kind::NetFailure, 0, TNetFailure::Cancelled) << TAttemptEnd::Cancelled;
        QTest::newRow("cut body") << outcome(Kind::BodyCutShort) << retry;
        QTest::newRow("long body") << outcome(Kind::BodyTooLong) << retry;
        QTest::newRow("folder gone") << outcome(Kind::FolderUnwritable) << retry;
        QTest::newRow("disk full") << outcome(Kind::DiskFull) << retry;
        QTest::newRow("name no file can carry") << outcome(Kind::NameUnusable) << finished;
        QTest::newRow("too large to count") << outcome(Kind::TooLarge) << finished;
        QTest::newRow("cancelled") << outcome(Kind::Cancelled) << TAttemptEnd::Cancelled;
    }

    void attemptEnd()
    {
        QFETCH(TAttemptOutcome, outcome);
        QFETCH(TAttemptEnd, end);
        QCOMPARE(DecideAttemptEnd(outcome), end);
    }

    // Goes through each status from 0 to 699. A picture may come with any 2xx but 206, which
    // announces only a part of the body; the attempt table retries that status.
    void pictureStatus()
    {
        for (int status = 0; status < 700; ++status)
            QCOMPARE(IsPictureStatus(status), status >= 200 && status <= 299 && status != 206);
    }

    // The delay is the larger of two waits: the back-off, which starts at 5000 ms and doubles with
    // each failure up to 600000, and the server's Retry-After in seconds, capped at an hour. Three
    // failures with Retry-After 2 compare 20000 with 2000 and give 20000; one failure with 7200
    // gives 3600000.
    void retryDelay_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<qint64>("retryAfter"); // -1: none
        QTest::addColumn<quint32>("delayMs");

        const QList<quint32> backOff = {5000, 10000, 20000, 40000, 80000, 160000, 320000, 600000, 600000};
        // Failures are counted from 1, the list from 0. The eighth failure would double 320000 to
        // 640000 and is held at 600000.
        for (int n = 1; n <= backOff.size(); ++n)
            QTest::addRow("failure %d", n) << n << qint64(-1) << backOff[n - 1];
        // Doubling 999 times would overflow 32 bits long before the end, so the cap must hold for
        // large counts too.
        QTest::newRow("failure 1000") << 1000 << qint64(-1) << 600000u;
        QTest::newRow("Retry-After shorter") << 3 << qint64(2) << 20000u;
        QTest::newRow("Retry-After 0") << 1 << qint64(0) << 5000u;
        QTest::newRow("Retry-After 120") << 1 << qint64(120) << 120000u;
        QTest::newRow("Retry-After 3600") << 1 << qint64(3600) << 3600000u;
        QTest::newRow("Retry-After capped at an hour") << 1 << qint64(7200) << 3600000u;
        QTest::newRow("Retry-After a day") << 1 << qint64(86400) << 3600000u;
        QTest::newRow("Retry-After shorter than the cap") << 8 << qint64(60) << 600000u;
    }

    void retryDelay()
    {
        QFETCH(int, failures);
        QFETCH(qint64, retryAfter);
        QFETCH(quint32, delayMs);
        // Turns the table's -1 into an absent value. A 0 stays a real Retry-After of no seconds,
        // which the back-off then outweighs.
        const std::optional<qint64> asked = retryAfter >= 0 ? std::optional<qint64>(retryAfter) : std::nullopt;
        QCOMPARE(RetryDelayMs(failures, asked), delayMs);
    }

    // Tick counts are 32 bits wide and wrap to 0, so a plain comparison of due and now fails near
    // the wrap. The rows fit a rule on due - now, taken modulo 2^32: up to an hour ahead is still
    // to come, much more counts as past.
    void tickReached_data()
    {
        QTest::addColumn<quint32>("due");
        QTest::addColumn<quint32>("now");
        QTest::addColumn<bool>("reached");
        QTest::newRow("now") << 5000u << 5000u << true;
        QTest::newRow("a millisecond early") << 5000u << 4999u << false;
        // The difference is exactly 3600000 ms, the longest delay the retry table allows, and must
        // still count as ahead.
        QTest::newRow("an hour ahead") << 3601000u << 1000u << false;
        QTest::newRow("past") << 5000u << 9000u << true;
        // From 0xFFFFF000 it is 4096 ms to the wrap and 1000 more to the due time, so the entry is
        // 5096 ms ahead although its number is smaller.
        QTest::newRow("ahead across the wrap") << 1000u << 0xFFFFF000u << false;
        QTest::newRow("past across the wrap") << 0xFFFFF000u << 1000u << true;
        QTest::newRow("further ahead than any wait") << 4000000u << 1000u << true;
    }

    void tickReached()
    {
        QFETCH(quint32, due);
        QFETCH(quint32, now);
        QFETCH(bool, reached);
        QCOMPARE(TickReached(due, now), reached);
    }

    // A status is exactly three ASCII digits. There is no upper limit by meaning, so 999 is read
    // as a number as well.
    void statusCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code"); // -1: none
        QTest::newRow("200") << QStringLiteral("200") << 200;
        QTest::newRow("503") << QStringLiteral("503") << 503;
        QTest::newRow("999") << QStringLiteral("999") << 999;
        QTest::newRow("empty") << QString() << -1;
        QTest::newRow("two digits") << QStringLiteral("20") << -1;
        QTest::newRow("four digits") << QStringLiteral("2000") << -1;
        // Three characters long and accepted by QString::toInt as 20, so neither a length check
        // nor the conversion alone would refuse it.
        QTest::newRow("sign") << QStringLiteral("+20") << -1;
        QTest::newRow("blank") << QStringLiteral(" 200") << -1;
        QTest::newRow("letters") << QStringLiteral("2O0") << -1;
        // Three Arabic-Indic digits, for which QChar::isDigit is true. The check has to compare
        // with '0' to '9' instead.
        QTest::newRow("other digits") << QStringLiteral("\u0662\u0660\u0660") << -1;
    }

    void statusCode()
    {
        QFETCH(QString, text);
        QFETCH(int, code);
        const std::optional<int> number = StatusCodeNumber(text);
        QCOMPARE(number.has_value(), code >= 0);
        if (number)
            QCOMPARE(*number, code);
    }

    // Decides whether a name sent by a server may be used as it stands. Letters of other scripts
    // are fine; empty names, leading dots, separators, control characters and invisible formatting
    // characters are not.
    void plainServerName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("plain") << QStringLiteral("x.jpg") << true;
        QTest::newRow("blanks and dots inside") << QStringLiteral("my pic.v2.jpg") << true;
        QTest::newRow("not Latin") << QStringLiteral("\u732b.png") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow(".") << QStringLiteral(".") << false;
        QTest::newRow("..") << QStringLiteral("..") << false;
        QTest::newRow("leading dot") << QStringLiteral(".bashrc") << false;
        QTest::newRow("tab") << QStringLiteral("a\tb.jpg") << false;
        QTest::newRow("line break") << QStringLiteral("a\nb.jpg") << false;
        QTest::newRow("ESC") << QStringLiteral("a\x1b[31mb.jpg") << false;
        QTest::newRow("0x01") << QStringLiteral("\x01.jpg") << false;
        QTest::newRow("DEL") << QStringLiteral("a\x7f.jpg") << false;
        QTest::newRow("C1 control") << QStringLiteral("a\u0085.jpg") << false;
        QTest::newRow("NUL") << QString(QStringLiteral("a.jpg") + QChar(0)) << false;
        QTest::newRow("slash") << QStringLiteral("a/b.jpg") << false;
        QTest::newRow("temporary pattern") << QStringLiteral(".x.jpg.AbCd1234.part") << false;
        // Refused for the name as a whole, as its characters are all ordinary.
        QTest::newRow("file.dat") << QStringLiteral("file.dat") << false;
        // The override makes the rest display backwards: "gpj.exe" is shown as "exe.jpg", so an
        // .exe would look like a picture.
        QTest::newRow("right-to-left override") << QStringLiteral("picture\u202Egpj.exe") << false;
        QTest::newRow("first-strong isolate") << QStringLiteral("a\u2068b.jpg") << false;
        QTest::newRow("zero-width space") << QStringLiteral("a\u200Bb.jpg") << false;
        // Stored as two surrogates in a QString. A check of single QChars sees only surrogates and
        // misses the format character, while refusing surrogates altogether would fail the last
        // row.
        QTest::newRow("tag beyond the BMP") << QStringLiteral("a.jpg\U000E0001") << false;
        QTest::newRow("right-to-left letters") << QStringLiteral("\u0635\u0648\u0631\u0629.jpg") << true;
        QTest::newRow("beyond the BMP") << QStringLiteral("\U0001F408.png") << true;
    }

    void plainServerName()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(IsPlainServerName(name), plain);
    }

    // The accepted names have both a leading dot and the .part ending. Each refused name lacks one
    // of the two, so an ordinary dot file or a user's own .part file is not mistaken for a
    // temporary one.
    void temporaryName()
    {
        QVERIFY(IsTemporaryFileName(QStringLiteral(".1.jpg.AbCd1234.part")));
        QVERIFY(IsTemporaryFileName(QStringLiteral(".quorvex-AbCd1234.part")));
        QVERIFY(!IsTemporaryFileName(QStringLiteral("1.part")));
        QVERIFY(!IsTemporaryFileName(QStringLiteral(".1.jpg")));
    }

    // The names a picture is given in their order, and the numbered names
    // beside one (a picture waiting for its name may end under them).
    void numberedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("numbered");
        QTest::newRow("(2)") << QStringLiteral("123 (2).jpg") << QStringLiteral("123.jpg") << true;
        QTest::newRow("(17)") << QStringLiteral("123 (17).jpg") << QStringLiteral("123.jpg") << true;
        QTest::newRow("no extension") << QStringLiteral("name (3)") << QStringLiteral("name") << true;
        // The number goes before the last dot only: "a.b.c" becomes "a.b (2).c".
        QTest::newRow("two dots") << QStringLiteral("a.b (2).c") << QStringLiteral("a.b.c") << true;
        QTest::newRow("the name itself") << QStringLiteral("123.jpg") << QStringLiteral("123.jpg") << false;
        QTest::newRow("no number") << QStringLiteral("123 ().jpg") << QStringLiteral("123.jpg") << false;
        QTest::newRow("letters") << QStringLiteral("123 (x).jpg") << QStringLiteral("123.jpg") << false;
        // The stem must match as a whole; "1234" merely begins with "123".
        QTest::newRow("another stem") << QStringLiteral("1234 (2).jpg") << QStringLiteral("123.jpg") << false;
        QTest::newRow("another extension") << QStringLiteral("123 (2).png") << QStringLiteral("123.jpg") << false;
    }

    void numberedNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, base);
        QFETCH(bool, numbered);
        QCOMPARE(IsNumberedName(name, base), numbered);
        // Whatever NumberedName makes, IsNumberedName must recognise, here with a four-digit
        // number and for the base of each row, including rows whose own name is refused.
        QVERIFY(IsNumberedName(NumberedName(base, 1000), base));
        // Two different names come back in the order given. Equal names collapse to one, and an
        // empty second name is left out, so no name is tried twice.
        const QStringList both{QStringLiteral("x.jpg"), base};
        QCOMPARE(PlainNames(QStringLiteral("x.jpg"), base), both);
        QCOMPARE(PlainNames(base, base), QStringList{base});
        QCOMPARE(PlainNames(base, QString()), QStringList{base});
    }

    // An entry taken is its attempt's until the attempt's end is recorded
    // (by the finisher, once the next entries are taken): a look passes it
    // over, neither taking it again nor dropping it though its body came
    // whole; its end makes it what the end says, for the next look to see.
    void takenEntryWaitsForItsEnd()
    {
        TDownloadQueue queue;
        queue.Open();
        // The test keeps its own shared pointers, so it can change an entry the queue holds and
        // compare by identity which one was taken.
        const auto first = std::make_shared<Tpictodownload>(QStringLiteral("http://h/1.jpg"), QStringLiteral("/f/"));
        const auto second = std::make_shared<Tpictodownload>(QStringLiteral("http://h/2.jpg"), QStringLiteral("/f/"));
        queue.Append({{first->Url, first}, {second->Url, second}});
        QCOMPARE(queue.TakeNextDue(0).item, first);
        first->TotalSize = 5;
        first->BytesDone = 5; // whole, waiting for its name
        QCOMPARE(queue.TakeNextDue(0).item, second);
        // Both entries are out with their attempts, so there is neither an item nor a time to wait
        // for. They still count as part of the queue.
        const TDownloadQueue::TNext none = queue.TakeNextDue(0);
        QVERIFY(!none.item);
        QCOMPARE(none.dueAt, std::nullopt);
        QCOMPARE(queue.Count(), 2);

        // A cancelled attempt gives the entry back without a delay: the next look at the same tick
        // takes it again.
        queue.Cancelled(*second);
        QCOMPARE(queue.TakeNextDue(0).item, second);
        queue.Finished(*first);
        // The callback supplies the delay and ignores its argument. With the time at 0 the entry
        // falls due at tick 5000.
        queue.RetryLater(*second, 0, [](int) { return TDownloadQueue::TRetry{5000, std::nullopt}; });
        const TDownloadQueue::TNext later = queue.TakeNextDue(0);
        // No item but a due time tells the caller when to look again, unlike the earlier look that
        // had neither. The finished first entry has left the queue, which brings the count to 1.
        QVERIFY(!later.item);
        QCOMPARE(later.dueAt, std::optional<quint32>(5000));
        QCOMPARE(queue.Count(), 1);
        QCOMPARE(queue.TakeNextDue(5000).item, second);
        queue.Release();
    }

    void outcomeWords_data()
    {
        using Kind = TAttemptOutcome::Kind;
        QTest::addColumn<TAttemptOutcome>("outcome");
        QTest::addColumn<QString>("words");
        // The detail of a net failure is expected back word for word, so it is set here to a text
        // the row can compare with.
        TAttemptOutcome refused = outcome(Kind::NetFailure, 0, TNetFailure::NoConnection);
        refused.detail = QStringLiteral("connection refused");
        QTest::newRow("503") << outcome(Kind::Answered, 503) << QStringLiteral("HTTP 503");
        QTest::newRow("unreadable status") << outcome(Kind::Answered, 0) << QStringLiteral("an unreadable status");
        QTest::newRow("refused") << refused << QStringLiteral("connection refused");
        QTest::newRow("disk full") << outcome(Kind::DiskFull) << QStringLiteral("the disk is full");
        // Stored and cancelled attempts have no failure to report, and their text is empty.
        QTest::newRow("stored") << outcome(Kind::Stored) << QString();
        QTest::newRow("cancelled") << outcome(Kind::Cancelled) << QString();
    }

    void outcomeWords()
    {
        QFETCH(TAttemptOutcome, outcome);
        QFETCH(QString, words);
        QCOMPARE(AttemptOutcomeText(outcome), words);
    }

    // Hosts are named by scheme, host and port; a pause ends when its time
    // comes, is never shortened by a shorter one, and one long expired (over
    // the hour a tick comparison can see) gives way to a new one.
    void hostPauses()
    {
        // Case is folded, the path dropped and the scheme's default port written out, so URLs that
        // differ only in these share one pause. A text that is no URL gives an empty host.
        QCOMPARE(HostOfUrl(QStringLiteral("http://I.Example.org/src/1.jpg")), QStringLiteral("http://i.example.org:80"));
        QCOMPARE(HostOfUrl(QStringLiteral("https://i.example.org/1.jpg")), QStringLiteral("https://i.example.org:443"));
        QCOMPARE(HostOfUrl(QStringLiteral("http://127.0.0.1:8080/1.jpg")), QStringLiteral("http://127.0.0.1:8080"));
        QCOMPARE(HostOfUrl(QStringLiteral("not a url")), QString());

        THostPauses pauses;
        const QString host = QStringLiteral("http://i.example.org:80");
        const quint32 start = 0xFFFFF000u; // the tick count wraps during the pauses
        pauses.Pause(host, start, 600000);
        // This pause would end at start + 6000, before the first one does, and must leave the
        // longer end in place.
        pauses.Pause(host, start + 1000, 5000);
        // One millisecond before the end the pause still holds; at start + 600000 exactly it is
        // over. That sum wraps to 595904, a smaller number than start.
        QCOMPARE(pauses.PausedUntil(host, start + 599999), std::optional<quint32>(start + 600000));
        QCOMPARE(pauses.PausedUntil(QStringLiteral("http://other:80"), start), std::nullopt);
        QCOMPARE(pauses.PausedUntil(host, start + 600000), std::nullopt);
        // Once the lookup has met the expired pause, nothing may remain stored for the host.
        QVERIFY(pauses.IsEmpty());

        pauses.Pause(host, start, 600000);
        // Three hours on, with no lookup in between that could have cleared the first pause. Its
        // end now lies further back than an hour, and the new pause must still replace it.
        const quint32 later = start + 3 * 3600 * 1000;
        pauses.Pause(host, later, 5000);
        QCOMPARE(pauses.PausedUntil(host, later + 4999), std::optional<quint32>(later + 5000));
    }

    void timedNote()
    {
        // Hours, minutes and seconds are padded to two digits, as the second case shows with
        // 7:04:05.
        QCOMPARE(TimedNote(QTime(12, 3, 10), QStringLiteral("HTTP 503")), QStringLiteral("12:03:10 \u2014 HTTP 503"));
        QCOMPARE(TimedNote(QTime(7, 4, 5), QStringLiteral("x")), QStringLiteral("07:04:05 \u2014 x"));
    }
};

// Makes a main() that runs the slots with a QCoreApplication, so no display is needed. The moc
// output is included after it because the Q_OBJECT class is defined in this source file rather
// than in a header.
QTEST_GUILESS_MAIN(TestDownloadText)
#include "tst_downloadtext.moc"
