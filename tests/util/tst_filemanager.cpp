// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// "Open Folder" and "Properties" on a session bus of the test's own (a
// dbus-daemon that starts no service): a file manager there is asked to show
// the file or its properties, and where none is the folder is opened or the
// program's own properties shown, once the bus has answered; the call itself
// never waits for the bus.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "tests/uisupport/UrlCatcher.h"
#include "util/FileManager.h"

namespace {

// The desktop's file manager as the bus shows it: it takes ShowItems.
class TFileManager final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;
    QStringList properties;

public slots:
    Q_SCRIPTABLE void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown += uris;
    }
    Q_SCRIPTABLE void ShowItemProperties(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        properties += uris;
    }
};


} // namespace

class tst_FileManager : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QProcess m_bus;

    // A file manager on the bus, under another connection, while it lives.
    struct TServedFileManager
    {
        TFileManager manager;
        QDBusConnection connection;
        explicit TServedFileManager(bool serve)
            : connection(QDBusConnection::connectToBus(QString::fromLatin1(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
                                                       QStringLiteral("file manager")))
        {
            if (serve) {
                connection.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                          QDBusConnection::ExportScriptableSlots);
                connection.registerService(QStringLiteral("org.freedesktop.FileManager1"));
            }
        }
        ~TServedFileManager()
        {
            connection.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
            connection.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
            QDBusConnection::disconnectFromBus(QStringLiteral("file manager"));
        }
    };

    QString someFile()
    {
        const QString file = m_dir.filePath(QStringLiteral("shown.jpg"));
        QFile(file).open(QIODevice::WriteOnly);
        return file;
    }

    void fileManagerOrNot_data()
    {
        QTest::addColumn<bool>("fileManager");
        QTest::newRow("no file manager") << false;
        QTest::newRow("a file manager") << true;
    }


private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
                   "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><auth>EXTERNAL</auth><listen>unix:dir=" +
                   QFile::encodeName(m_dir.path()) +
                   "</listen><policy context=\"default\"><allow send_destination=\"*\"/>"
                   "<allow own=\"*\"/><allow receive_sender=\"*\"/></policy></busconfig>\n");
        file.close();
        m_bus.setStandardErrorFile(QProcess::nullDevice()); // its notes on the fd limit
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                     QStringLiteral("--print-address")});
        QVERIFY2(m_bus.waitForStarted(), "dbus-daemon (package dbus-daemon) is needed");
        QTRY_VERIFY(m_bus.canReadLine());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.readLine().trimmed());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }
    void cleanupTestCase()
    {
        m_bus.kill();
        m_bus.waitForFinished();
    }

    void showInFileManager_data() { fileManagerOrNot_data(); }
    void showInFileManager()
    {
        QFETCH(bool, fileManager);
        const QString file = someFile();
        TServedFileManager served(fileManager);
        TUrlCatcher catcher;
        ShowInFileManager(file);
        QCOMPARE(catcher.urls, QList<QUrl>()); // the bus answers later
        if (fileManager) {
            QTRY_COMPARE(served.manager.shown, QStringList{QUrl::fromLocalFile(file).toString()});
            QTest::qWait(100);
            QCOMPARE(catcher.urls, QList<QUrl>());
        } else {
            QTRY_COMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(m_dir.path())});
        }
    }

    void showProperties_data() { fileManagerOrNot_data(); }
    void showProperties()
    {
        QFETCH(bool, fileManager);
        const QString file = someFile();
        TServedFileManager served(fileManager);
        int ownShown = 0;
        ShowPropertiesInFileManager(file, [&ownShown] { ++ownShown; });
        QCOMPARE(ownShown, 0); // the bus answers later
        if (fileManager) {
            QTRY_COMPARE(served.manager.properties, QStringList{QUrl::fromLocalFile(file).toString()});
            QTest::qWait(100);
            QCOMPARE(ownShown, 0);
        } else {
            QTRY_COMPARE(ownShown, 1);
        }
    }
};

QTEST_MAIN(tst_FileManager)
#include "tst_filemanager.moc"
