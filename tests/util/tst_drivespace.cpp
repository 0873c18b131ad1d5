// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include "util/DriveSpace.h"

// Checks DriveSpace by its kind argument: 1 asks for free space, 2 for the total, and the other
// kinds tried here give 0. Each _data slot feeds its rows to the slot of the same name. The sizes
// depend on the machine, so ofFolder compares answers with each other, not with fixed numbers.
class TestDriveSpace : public QObject
{
    Q_OBJECT

private slots:
    void otherKinds_data();
    void otherKinds();
    void ofFolder();
    void unanswered_data();
    void unanswered();
};

void TestDriveSpace::otherKinds_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<unsigned>("kind");

    QTest::newRow("temp, kind 0") << QDir::tempPath() << 0u;
    QTest::newRow("temp, kind 3") << QDir::tempPath() << 3u;
    // Gives 0, not the -1 that kinds 1 and 2 give for the same path.
    QTest::newRow("empty path, kind 3") << QString() << 3u;
    QTest::newRow("missing volume, kind 99") << QStringLiteral("/no/such/volume") << 99u;
}

void TestDriveSpace::otherKinds()
{
    QFETCH(QString, path);
    QFETCH(unsigned, kind);
    QCOMPARE(DriveSpace(path, kind), qint64(0));
}

void TestDriveSpace::ofFolder()
{
    const QString temp = QDir::tempPath();
    const qint64 free = DriveSpace(temp, 1);
    const qint64 total = DriveSpace(temp, 2);
    QVERIFY2(free > 0, qPrintable(QString::number(free)));
    QVERIFY2(total >= free, qPrintable(QString::number(total)));

    // A download folder that does not exist yet answers for the volume above it.
    const QString future = temp + QStringLiteral("/quorvex-not-yet/deeper");
    QVERIFY(!QFileInfo::exists(future));
    // The total can be compared exactly; free space may change between two calls, so it only has
    // to be positive.
    QCOMPARE(DriveSpace(future, 2), total);
    QVERIFY(DriveSpace(future, 1) > 0);
}

void TestDriveSpace::unanswered_data()
{
    QTest::addColumn<unsigned>("kind");
    QTest::newRow("free") << 1u;
    QTest::newRow("total") << 2u;
}

void TestDriveSpace::unanswered()
{
    QFETCH(unsigned, kind);
    QCOMPARE(DriveSpace(QString(), kind), qint64(-1));
}

QTEST_GUILESS_MAIN(TestDriveSpace)
#include "tst_drivespace.moc"
