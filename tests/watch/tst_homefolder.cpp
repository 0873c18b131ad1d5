// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// A folder typed as "~/pics" or "~": in the home folder, as a shell takes it,
// with the bytes of names that are not UTF-8 kept.

#include <QTest>

#include "util/FileNames.h"
#include "watch/HomeFolder.h"

// Checks how a typed folder that begins with "~" is expanded, and where the home folder itself is
// read from. Each table row holds raw bytes: expandHome() decodes folder and home, expands, and
// encodes the result again, so a byte lost on the way in or out shows as a mismatch. homeFolder()
// works on the process environment instead, and puts HOME back before its last check.
class tst_HomeFolder : public QObject
{
    Q_OBJECT

private slots:
    void expandHome_data()
    {
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("expanded");
        QTest::newRow("~/ and a folder")
            << QByteArray("/home/me") << QByteArray("~/pics") << QByteArray("/home/me/pics");
        // No slash is added here: "~" gives the home as it is, while "~/" in the next row keeps
        // the one typed.
        QTest::newRow("~ alone") << QByteArray("/home/me") << QByteArray("~") << QByteArray("/home/me");
        QTest::newRow("~/ alone") << QByteArray("/home/me") << QByteArray("~/") << QByteArray("/home/me/");
        QTest::newRow("deeper, trailing slash kept")
            << QByteArray("/home/me") << QByteArray("~/a/b/") << QByteArray("/home/me/a/b/");
        QTest::newRow("home with a trailing slash")
            << QByteArray("/home/me/") << QByteArray("~/pics") << QByteArray("/home/me/pics");
        // The home already ends in the slash, so joining "/" and "/pics" as they are would give
        // "//pics".
        QTest::newRow("home at the root") << QByteArray("/") << QByteArray("~/pics") << QByteArray("/pics");
        QTest::newRow("~ alone, home at the root") << QByteArray("/") << QByteArray("~") << QByteArray("/");
        // 0xC4 opens a two-byte UTF-8 sequence that "r" cannot continue. The hex escape stops
        // before "r" because that is no hex digit.
        QTest::newRow("home not UTF-8")
            << QByteArray("/home/\xc4rger") << QByteArray("~/pics") << QByteArray("/home/\xc4rger/pics");
        QTest::newRow("folder not UTF-8") << QByteArray("/home/me") << QByteArray("~/Bilder/\xc4rger")
                                          << QByteArray("/home/me/Bilder/\xc4rger");
        QTest::newRow("another user's home stays")
            << QByteArray("/home/me") << QByteArray("~other/pics") << QByteArray("~other/pics");
        QTest::newRow("~ as a name's start stays")
            << QByteArray("/home/me") << QByteArray("~pics") << QByteArray("~pics");
        QTest::newRow("~ inside stays")
            << QByteArray("/home/me") << QByteArray("/data/~/pics") << QByteArray("/data/~/pics");
        QTest::newRow("absolute stays")
            << QByteArray("/home/me") << QByteArray("/data/pics") << QByteArray("/data/pics");
        QTest::newRow("relative stays")
            << QByteArray("/home/me") << QByteArray("pics/~") << QByteArray("pics/~");
        // With no home the "~" stays; an empty home put in its place would turn this into "/pics".
        QTest::newRow("no home: as typed") << QByteArray() << QByteArray("~/pics") << QByteArray("~/pics");
    }
    void expandHome()
    {
        QFETCH(QByteArray, home);
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, expanded);
        QCOMPARE(EncodeFileName(ExpandHome(DecodeFileName(folder), DecodeFileName(home))), expanded);
    }

    // HOME names the home folder, bytes and all; without it, the password
    // database does.
    void homeFolder()
    {
        const QByteArray saved = qgetenv("HOME");
        qputenv("HOME", "/home/\xc4rger");
        QCOMPARE(EncodeFileName(HomeFolder()), QByteArray("/home/\xc4rger"));
        qunsetenv("HOME");
        // Kept in a variable so that HOME is back before QVERIFY, which leaves the function when
        // it fails.
        const QString fromDatabase = HomeFolder();
        qputenv("HOME", saved);
        QVERIFY(fromDatabase.startsWith(QLatin1Char('/')));
    }
};

QTEST_GUILESS_MAIN(tst_HomeFolder)
#include "tst_homefolder.moc"
