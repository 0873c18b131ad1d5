#include <QLocale>
#include <QTest>

#include "download/DownloadPicture.h"

// The pure parts of a download: the speed text and the server's file name.
class TestDownloadText final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void speedText_data()
    {
        QTest::addColumn<quint32>("bytes");
        QTest::addColumn<quint32>("elapsedMs");
        QTest::addColumn<QString>("text");

        QTest::newRow("under one KiB") << 1023u << 1000u << QString();
        QTest::newRow("1 KiB after 2 s") << 1024u << 2000u << QStringLiteral(".5");
        QTest::newRow("10 KiB after 1 s") << 10u * 1024 << 1000u << QStringLiteral("10");
        QTest::newRow("part KiB not counted") << 10u * 1024 + 1023 << 1000u << QStringLiteral("10");
        QTest::newRow("third decimal rounds") << 2u * 1024 << 3000u << QStringLiteral(".67");
    }

    void speedText()
    {
        QFETCH(quint32, bytes);
        QFETCH(quint32, elapsedMs);
        QFETCH(QString, text);
        const std::optional<QString> speed = DownloadSpeedText(bytes, elapsedMs);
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
        QTest::newRow("unquoted, then a parameter")
            << QStringLiteral("inline; filename= x y.jpg ; size=10") << true << QStringLiteral("x y.jpg");
        QTest::newRow("quoted with a semicolon") << QStringLiteral("attachment; filename=\"a;b.png\"; size=3")
                                                 << true << QStringLiteral("a;b.png");
        QTest::newRow("quote never closed")
            << QStringLiteral("attachment; filename=\"x.jpg") << true << QStringLiteral("x.jpg");
        QTest::newRow("slash") << QStringLiteral("attachment; filename=\"sub/x.jpg\"") << true
                               << QStringLiteral("x.jpg");
        QTest::newRow("backslash") << QStringLiteral("attachment; filename=\"C:\\\\pics\\\\y.gif\"") << true
                                   << QStringLiteral("y.gif");
        QTest::newRow("ends in a slash")
            << QStringLiteral("attachment; filename=\"dir/\"") << true << QString();
        QTest::newRow("empty") << QStringLiteral("attachment; filename=\"\"") << true << QString();
        QTest::newRow("first of two")
            << QStringLiteral("filename=a.jpg; filename=b.jpg") << true << QStringLiteral("a.jpg");
        QTest::newRow("no filename") << QStringLiteral("inline") << false << QString();
        QTest::newRow("other case") << QStringLiteral("attachment; FileName=x.jpg") << false << QString();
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
        if (found)
            QCOMPARE(*result, name);
    }
};

QTEST_GUILESS_MAIN(TestDownloadText)
#include "tst_downloadtext.moc"
