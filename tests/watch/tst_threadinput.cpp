// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// A thread's address and folder as the add dialog takes them, and as a kept
// session's are taken back: trimmed, then refused for what is missing, for
// a folder that would break its line, or for an address not fetched.

#include <QTest>

#include "watch/ThreadInput.h"

// Runs CheckThreadInput() over a table of addresses and folders, and compares the fault it returns
// as well as both strings as it leaves them, since it trims its arguments in place. The enum is
// registered here so that it can be a column of the table. Rows with two faults at once fix the
// order of the tests: something missing first, then a line break in the folder, then the address.
Q_DECLARE_METATYPE(TThreadInputFault)

class tst_ThreadInput : public QObject
{
    Q_OBJECT

private slots:
    void checkThreadInput_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<TThreadInputFault>("fault");
        QTest::addColumn<QString>("trimmedUrl");
        QTest::addColumn<QString>("trimmedFolder");
        const QString page = QStringLiteral("http://host/b/thread/1");
        const QString pics = QStringLiteral("/home/me/pics");
        const auto row = [&](const char *name, const QString &url, const QString &folder,
                             TThreadInputFault fault, const QString &trimmedUrl,
                             const QString &trimmedFolder) {
            QTest::newRow(name) << url << folder << fault << trimmedUrl << trimmedFolder;
        };
        // Passes the address as both input and expected result, so it suits only addresses with
        // nothing to trim at their ends.
        const auto refused = [&](const char *name, const QString &url, TThreadInputFault fault) {
            row(name, url, pics, fault, url, pics);
        };
        using enum TThreadInputFault;

        row("taken as typed", page, pics, None, page, pics);
        row("pasted with blanks and a line break", QStringLiteral(" \t") + page + QStringLiteral("\r\n"),
            QStringLiteral("  ") + pics + QStringLiteral(" \n"), None, page, pics);
        // QString::trimmed() alone would leave these characters, since they aren't white space;
        // they must go from the ends all the same.
        row("control characters at the ends", QStringLiteral("\x01") + page + QStringLiteral("\x1f\x7f"),
            QStringLiteral("\x7f") + pics + QStringLiteral("\x1b"), None, page, pics);
        row("no-break spaces at the ends", QStringLiteral("\u00a0") + page + QStringLiteral("\u00a0\u3000"),
            pics + QStringLiteral("\u00a0"), None, page, pics);
        // The outer blanks go and the inner one stays. In an address, an inner blank is refused
        // instead, as a row below shows.
        row("blanks inside the folder stay", page, QStringLiteral(" /home/me/my pics "), None, page,
            QStringLiteral("/home/me/my pics"));
        row("~/ folder taken, left for the caller to expand", page, QStringLiteral("~/pics"), None, page,
            QStringLiteral("~/pics"));
        // The scheme is matched whatever its case, and the address comes back as typed, not in
        // lower case.
        row("https in capitals, a port, IPv6", QStringLiteral("HTTPS://[::1]:8080/t/1"), pics, None,
            QStringLiteral("HTTPS://[::1]:8080/t/1"), pics);

        row("no address", QString(), pics, Missing, QString(), pics);
        row("only blanks for an address", QStringLiteral(" \t\n"), pics, Missing, QString(), pics);
        row("only blanks for a folder", page, QStringLiteral(" \r\n"), Missing, page, QString());
        // Both faults apply here, and the missing folder is the one reported.
        row("no folder comes before a bad address", QStringLiteral("ftp://host/x"), QString(), Missing,
            QStringLiteral("ftp://host/x"), QString());
        // Trimming reaches only the ends, so this break is still there to be refused, and the
        // folder comes back with it.
        row("a line break inside the folder", page, QStringLiteral("/home/me/a\nb"), FolderLineBreak, page,
            QStringLiteral("/home/me/a\nb"));
        // A carriage return counts as a line break too. The address has no scheme, yet the
        // folder's fault is reported first.
        row("a carriage return inside the folder, before a bad address", QStringLiteral("host/t/1"),
            QStringLiteral("/home/me/a\rb"), FolderLineBreak, QStringLiteral("host/t/1"),
            QStringLiteral("/home/me/a\rb"));

        refused("a blank inside the address", QStringLiteral("http://host/b/thread 1"), NotThreadUrl);
        refused("a line break inside the address", QStringLiteral("http://host/b/\nthread/1"), NotThreadUrl);
        // The hex escape ends before the "t" because that is no hex digit. A letter from a to f in
        // that place would be read as part of the escape.
        refused("DEL inside the address", QStringLiteral("http://host/b/\x7fthread/1"), NotThreadUrl);
        // Three slashes leave the host empty, and the rest is only a path.
        refused("no host", QStringLiteral("http:///b/thread/1"), NotThreadUrl);
        // A user and a port don't make up for the empty host between them.
        refused("no host but user and port", QStringLiteral("https://me@:8080/t/1"), NotThreadUrl);
        refused("no slashes", QStringLiteral("http:host/t/1"), NotThreadUrl);
        refused("no scheme", QStringLiteral("host/b/thread/1"), NotThreadUrl);
        refused("ftp", QStringLiteral("ftp://host/b/thread/1"), NotThreadUrl);
        refused("file", QStringLiteral("file:///home/me/t.html"), NotThreadUrl);
        refused("a scheme that starts like http", QStringLiteral("httpx://host/t/1"), NotThreadUrl);
        // Ports end at 65535.
        refused("a port out of range", QStringLiteral("http://host:99999/t/1"), NotThreadUrl);
    }
    void checkThreadInput()
    {
        // QFETCH makes local copies, so the function may change them without touching the table.
        QFETCH(QString, url);
        QFETCH(QString, folder);
        QFETCH(TThreadInputFault, fault);
        QFETCH(QString, trimmedUrl);
        QFETCH(QString, trimmedFolder);
        QCOMPARE(CheckThreadInput(url, folder), fault);
        // The strings are compared for refused rows too: they come back trimmed whatever the
        // fault.
        QCOMPARE(url, trimmedUrl);
        QCOMPARE(folder, trimmedFolder);
    }
};

// No widgets are used, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_ThreadInput)
#include "tst_threadinput.moc"
