// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include <QTest>

#include "watch/CheckNote.h"

// Checks the sentence CheckResultText makes from a TCheckResult, comparing whole strings, so a
// change of wording there has to be repeated here. Qt Test calls words_data once to fill a table,
// then runs words for each row, which builds a fresh result from the columns. heldBack stands
// apart from the table because it sets fields that have no column. Declaring the metatype lets a
// TNetFailure be stored in a table column and fetched again.
Q_DECLARE_METATYPE(TNetFailure)

// The words a thread row's tooltip gives for the outcome of a check.
class TestCheckNote final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with words by the _data suffix, so the two have to be renamed together.
    void words_data()
    {
        // Each row streams its values in the order of these columns, and the types have to match
        // exactly. Several neighbours are bool or int, so a swapped pair of the same type would
        // still run, but test another case.
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<int>("newPictures");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<TNetFailure>("failure");
        QTest::addColumn<QString>("failureText");
        QTest::addColumn<QString>("words");

        const auto none = TNetFailure::None;
        // With opened false the failure picks the opening words: NoConnection and Stalled give "no
        // answer from the server", BadUrl and BadResponse give "page not read". The failure text
        // follows the colon unchanged.
        QTest::newRow("refused") << false << 0 << false << 0 << false << TNetFailure::NoConnection
                                 << QStringLiteral("connection refused")
                                 << QStringLiteral("no answer from the server: connection refused");
        QTest::newRow("no answer in time") << false << 0 << false << 0 << false << TNetFailure::Stalled
                                           << QStringLiteral("no answer in time")
                                           << QStringLiteral("no answer from the server: no answer in time");
        QTest::newRow("malformed address") << false << 0 << false << 0 << false << TNetFailure::BadUrl
                                           << QStringLiteral("malformed address")
                                           << QStringLiteral("page not read: malformed address");
        QTest::newRow("malformed answer") << false << 0 << false << 0 << false << TNetFailure::BadResponse
                                          << QStringLiteral("malformed answer")
                                          << QStringLiteral("page not read: malformed answer");
        // Nothing was opened, so the cancellation is the whole outcome and the failure text is not
        // repeated.
        QTest::newRow("cancelled before the page")
            << false << 0 << false << 0 << true << TNetFailure::Cancelled << QStringLiteral("cancelled")
            << QStringLiteral("cancelled, nothing read");
        QTest::newRow("503") << true << 503 << false << 0 << false << none << QString()
                             << QStringLiteral("HTTP 503, page not scanned");
        // Status 0 on an opened answer means its status could not be read; in the rows above, 0
        // goes with no answer at all.
        QTest::newRow("unreadable status") << true << 0 << false << 0 << false << none << QString()
                                           << QStringLiteral("unreadable status, page not scanned");
        QTest::newRow("three new") << true << 200 << false << 3 << false << none << QString()
                                   << QStringLiteral("3 new pictures");
        QTest::newRow("one new") << true << 200 << false << 1 << false << none << QString()
                                 << QStringLiteral("1 new picture");
        QTest::newRow("nothing new") << true << 200 << false << 0 << false << none << QString()
                                     << QStringLiteral("no new pictures");
        QTest::newRow("gone") << true << 404 << true << 0 << false << none << QString()
                              << QStringLiteral("thread gone (404 page)");
        QTest::newRow("unchanged") << true << 304 << false << 0 << false << none << QString()
                                   << QStringLiteral("page not changed");
        // The gone flag outweighs the status: a page answered with 200 reads the same as a real
        // 404, while 410 below is named by its own number.
        QTest::newRow("gone by its page") << true << 200 << true << 0 << false << none << QString()
                                          << QStringLiteral("thread gone (404 page)");
        QTest::newRow("gone, 410") << true << 410 << true << 0 << false << none << QString()
                                   << QStringLiteral("thread gone (HTTP 410)");
        // Pictures found before the break still count, so the reason is added in brackets after "1
        // new picture" instead of replacing it.
        QTest::newRow("page cut short")
            << true << 200 << false << 1 << false << TNetFailure::BodyCutShort
            << QStringLiteral("the answer ended early")
            << QStringLiteral("1 new picture (page cut short: the answer ended early)");
        // Unlike the earlier cancelled row, the page was opened here, so the 2 pictures found are
        // reported and the cancellation only qualifies them.
        QTest::newRow("reading cancelled") << true << 200 << false << 2 << true << TNetFailure::None << QString()
                                           << QStringLiteral("2 new pictures (reading cancelled)");
    }

    void words()
    {
        // QFETCH looks a column up by the variable's name and type, so both have to agree with
        // words_data.
        QFETCH(bool, opened);
        QFETCH(int, status);
        QFETCH(bool, gone);
        QFETCH(int, newPictures);
        QFETCH(bool, cancelled);
        QFETCH(TNetFailure, failure);
        QFETCH(QString, failureText);
        QFETCH(QString, words);
        TCheckResult result;
        result.opened = opened;
        result.status = status;
        result.gone = gone;
        result.unchanged = status == 304; // every 304 here answers a check that sent validators
        result.newPictures = newPictures;
        result.cancelled = cancelled;
        result.failure = failure;
        result.failureText = failureText;
        QCOMPARE(CheckResultText(result), words);
    }

    // New links a thread's bounds left out are told apart: those that come
    // at a later check, and those that never come.
    void heldBack()
    {
        TCheckResult result;
        result.opened = true;
        result.status = 200;
        result.newPictures = 2500;
        result.heldBack = 40;
        QCOMPARE(CheckResultText(result),
                 QStringLiteral("2500 new pictures; 40 more at a later check (at most 2500 of a thread's pictures "
                                "wait at once)"));
        // The same result is reused: opened, status 200 and the 40 held back stay set. Only the
        // count and threadFull change, which turns the 40 from postponed into never fetched.
        result.newPictures = 0;
        result.threadFull = true;
        QCOMPARE(CheckResultText(result),
                 QStringLiteral("no new pictures; 40 more not fetched (a thread keeps at most 10000 pictures)"));
    }
};

QTEST_GUILESS_MAIN(TestCheckNote)
#include "tst_checknote.moc"
