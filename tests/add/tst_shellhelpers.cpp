// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The desktop helpers on real files: the folder picker's start and result, the
// two deletions confirmed and declined, our own properties dialog, and the
// file manager request's fallback.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <utility>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "tests/uisupport/BoxAnswerer.h"
#include "tests/uisupport/UrlCatcher.h"
#include "util/FileDeletion.h"
#include "util/FileManager.h"
#include "util/FileProperties.h"
#include "util/FolderPicker.h"

// The names of this process's threads, as the kernel has them.
QList<QByteArray> threadNames()
{
    QList<QByteArray> names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names.append(comm.readAll().trimmed());
    }
    return names;
}


class tst_ShellHelpers : public QObject
{
    Q_OBJECT

private:
    // Below the home folder, so the trash is on the same volume.
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_oldDataHome;
    QList<QPointer<QTimer>> m_waiters;

    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString dataHome() const { return path(QStringLiteral("data-home")); }

    QString makeFile(const QString &name)
    {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write("picture bytes") != 13)
            return QString();
        return file.fileName();
    }

    // Calls act with the folder picker once it is shown.
    void whenPickerShown(std::function<void(QFileDialog *)> act)
    {
        auto *poll = new QTimer(this);
        poll->setInterval(10);
        m_waiters.append(poll);
        connect(poll, &QTimer::timeout, this, [poll, act] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *picker = qobject_cast<QFileDialog *>(widget); picker && picker->isVisible()) {
                    poll->stop();
                    poll->deleteLater();
                    act(picker);
                    return;
                }
            }
        });
        poll->start();
    }

private slots:
    void initTestCase()
    {
        m_dir = std::make_unique<QTemporaryDir>(QDir::homePath() + QStringLiteral("/shellhelpers-XXXXXX"));
        QVERIFY(m_dir->isValid());
        // A data folder that does not exist yet: the trash must still be found.
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dataHome().toLocal8Bit());
    }

    void cleanupTestCase()
    {
        if (m_oldDataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_oldDataHome);
        m_dir.reset();
    }

    void cleanup()
    {
        for (const QPointer<QTimer> &waiter : std::as_const(m_waiters))
            delete waiter.data();
        m_waiters.clear();
    }

    void deletion_data()
    {
        QTest::addColumn<bool>("toTrash");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("trash, confirmed") << true << true;
        QTest::newRow("trash, declined") << true << false;
        QTest::newRow("permanently, confirmed") << false << true;
        QTest::newRow("permanently, declined") << false << false;
    }
    void deletion()
    {
        QFETCH(bool, toTrash);
        QFETCH(bool, confirm);
        const QString name =
            QStringLiteral("%1-%2.jpg")
                .arg(QLatin1String(toTrash ? "trash" : "gone"), QLatin1String(confirm ? "yes" : "no"));
        const QString file = makeFile(name);
        QVERIFY(!file.isEmpty());

        TBoxAnswerer boxes;
        boxes.answer(confirm ? QMessageBox::Yes : QMessageBox::No);
        const bool gone = toTrash ? DeleteToRecycleBin(file) : DeletePermanently(file);

        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().icon, QMessageBox::Question);
        QCOMPARE(boxes.last().buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(boxes.last().format, Qt::PlainText);
        QVERIFY2(boxes.last().text.contains(name), qPrintable(boxes.last().text));
        QCOMPARE(gone, confirm);
        QCOMPARE(QFileInfo::exists(file), !confirm);
        const QString trashed = dataHome() + QStringLiteral("/Trash/files/") + name;
        QCOMPARE(QFileInfo::exists(trashed), toTrash && confirm);
        // Nothing strayed into the current folder instead of the trash.
        QVERIFY(!QFileInfo::exists(QDir::current().filePath(QStringLiteral("files/") + name)));
    }

    // A file that is not there: an error box and false, with no question asked.
    void deletingMissingFile_data()
    {
        QTest::addColumn<bool>("toTrash");
        QTest::newRow("trash") << true;
        QTest::newRow("permanently") << false;
    }
    void deletingMissingFile()
    {
        QFETCH(bool, toTrash);
        const QString file = path(QStringLiteral("never-there.png"));
        TBoxAnswerer boxes;
        boxes.answer(QMessageBox::Yes);
        QVERIFY(!(toTrash ? DeleteToRecycleBin(file) : DeletePermanently(file)));
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().icon, QMessageBox::Critical);
        QVERIFY(boxes.last().text.contains(QStringLiteral("never-there.png")));
    }

    // The picker opens at the start folder less one trailing delimiter, owned
    // by its owner; cancel gives an empty path, a choice its folder.
    void browseForFolder_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("choose");
        QTest::newRow("cancelled") << QStringLiteral("%1/start") << QStringLiteral("%1/start") << false;
        QTest::newRow("trailing delimiter")
            << QStringLiteral("%1/start/") << QStringLiteral("%1/start") << true;
        QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/") << true;
    }
    void browseForFolder()
    {
        QFETCH(QString, start);
        QFETCH(QString, opened);
        QFETCH(bool, choose);
        start.replace(QLatin1String("%1"), m_dir->path());
        opened.replace(QLatin1String("%1"), m_dir->path());
        QVERIFY(QDir().mkpath(path(QStringLiteral("start/chosen"))));
        QWidget owner;
        owner.resize(400, 300);
        owner.show();

        QString seenFolder;
        bool owned = false;
        bool directoriesOnly = false;
        whenPickerShown([&](QFileDialog *picker) {
            seenFolder = picker->directory().absolutePath();
            owned = picker->parentWidget() == &owner;
            directoriesOnly =
                picker->fileMode() == QFileDialog::Directory && picker->testOption(QFileDialog::ShowDirsOnly);
            if (choose) {
                picker->setDirectory(path(QStringLiteral("start/chosen")));
                static_cast<QDialog *>(picker)->accept(); // as its "Choose" button does
            } else {
                picker->reject();
            }
        });
        const QString result = BrowseForFolder(&owner, QString(), 65, start);

        QCOMPARE(seenFolder, opened);
        QVERIFY(owned);
        QVERIFY(directoriesOnly);
        QCOMPARE(result, choose ? path(QStringLiteral("start/chosen")) : QString());
    }

    // Our own properties dialog: name, folder, size, type, dimensions, time.
    void ownProperties()
    {
        const QString file = path(QStringLiteral("pic.png"));
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(file, "PNG"));
        QWidget owner;
        owner.show();

        QPointer<QDialog> dialog = ShowOwnFileProperties(&owner, file);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->parentWidget(), &owner);
        auto value = [&](const char *name) {
            auto *label = dialog->findChild<QLabel *>(QLatin1String(name));
            return label ? label->text() : QStringLiteral("<none>");
        };
        QCOMPARE(value("nameValue"), QStringLiteral("pic.png"));
        QCOMPARE(value("folderValue"), m_dir->path());
        QCOMPARE(value("sizeValue"), QStringLiteral("%1 bytes").arg(QFileInfo(file).size()));
        QVERIFY2(value("typeValue").contains(QStringLiteral("image/png")), qPrintable(value("typeValue")));
        QCOMPARE(value("dimensionsValue"), QStringLiteral("3 x 2"));
        QVERIFY(!value("modifiedValue").isEmpty());

        dialog->close();
        QTRY_VERIFY(dialog.isNull()); // deleted when closed
    }

    // Without a file manager to answer, "Open Folder" opens the folder. A
    // session without a bus is not given one: Qt's D-Bus thread never starts.
    // The rows run in this order, as the process keeps its first connection.
    void showInFileManagerFallback_data()
    {
        QTest::addColumn<QString>("bus");
        QTest::addColumn<bool>("asked");
        QTest::newRow("no session bus") << QString() << false;
        QTest::newRow("bus socket that refuses") << QStringLiteral("socket") << true;
        QTest::newRow("bus address that leads nowhere") << QStringLiteral("address") << true;
    }
    void showInFileManagerFallback()
    {
        QFETCH(QString, bus);
        QFETCH(bool, asked);
        const QByteArray oldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray oldRuntimeDir = qgetenv("XDG_RUNTIME_DIR");
        const auto restore = qScopeGuard([&] {
            for (const auto &[name, value] : {std::pair{"DBUS_SESSION_BUS_ADDRESS", oldAddress},
                                              std::pair{"XDG_RUNTIME_DIR", oldRuntimeDir}}) {
                if (value.isNull())
                    qunsetenv(name);
                else
                    qputenv(name, value);
            }
        });
        const QString runtimeDir = path(QStringLiteral("runtime-") + (bus.isEmpty() ? QStringLiteral("none") : bus));
        QVERIFY(QDir().mkpath(runtimeDir));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir));
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        int socketFd = -1;
        const auto closeSocket = qScopeGuard([&] {
            if (socketFd >= 0)
                ::close(socketFd);
        });
        if (bus == QLatin1String("socket")) {
            // Bound but not listening: connecting to it is refused.
            socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray socketPath = QFile::encodeName(runtimeDir + QStringLiteral("/bus"));
            QVERIFY(socketFd >= 0 && socketPath.size() < qsizetype(sizeof(address.sun_path)));
            std::memcpy(address.sun_path, socketPath.constData(), socketPath.size());
            QVERIFY(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0);
        } else if (bus == QLatin1String("address")) {
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(path(QStringLiteral("no-bus"))));
        }

        // The test environment keeps out what else would start it (an input
        // method plugin such as ibus's).
        if (!asked)
            QVERIFY2(!threadNames().contains("QDBusConnection"), "Qt's D-Bus thread was running before the call");

        const QString file = makeFile(QStringLiteral("shown.jpg"));
        TUrlCatcher catcher;
        ShowInFileManager(file);
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(m_dir->path())});
        QCOMPARE(threadNames().contains("QDBusConnection"), asked);
    }
};

QTEST_MAIN(tst_ShellHelpers)
#include "tst_shellhelpers.moc"
