#include "util/ShellHelpers.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include "util/myUtils.h"

namespace {

const QString FileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString FileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

// D-Bus questions get at most this long, so a hung bus never stalls the window.
constexpr int BusTimeoutMs = 1000;

// Whether a file manager is running on the session bus or can be started by it.
bool fileManagerAvailable(const QDBusConnection &bus)
{
    const QString busService = QStringLiteral("org.freedesktop.DBus");
    const QString busPath = QStringLiteral("/org/freedesktop/DBus");
    const QString busInterface = QStringLiteral("org.freedesktop.DBus");

    QDBusMessage hasOwner =
        QDBusMessage::createMethodCall(busService, busPath, busInterface, QStringLiteral("NameHasOwner"));
    hasOwner << FileManagerService;
    const QDBusMessage owned = bus.call(hasOwner, QDBus::Block, BusTimeoutMs);
    if (owned.type() == QDBusMessage::ReplyMessage && owned.arguments().value(0).toBool())
        return true;

    const QDBusMessage listActivatable = QDBusMessage::createMethodCall(
        busService, busPath, busInterface, QStringLiteral("ListActivatableNames"));
    const QDBusMessage names = bus.call(listActivatable, QDBus::Block, BusTimeoutMs);
    return names.type() == QDBusMessage::ReplyMessage &&
           names.arguments().value(0).toStringList().contains(FileManagerService);
}

// Hands one file to a FileManager1 method (ShowItems, ShowItemProperties).
// The request is sent without waiting for the file manager, which may take a
// while to start; false when no file manager is there to take it.
bool askFileManager(const QString &method, const QString &path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !fileManagerAvailable(bus))
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(FileManagerService, FileManagerPath, FileManagerService, method);
    call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString()} << QString();
    return bus.send(call);
}

// A file, or a link to one, still stands at path.
bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

void showDeleteError(const QString &path, const QString &reason)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error Deleting File"),
                    QStringLiteral("Cannot delete %1: %2").arg(QFileInfo(path).fileName(), reason),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool confirmDelete(const QString &question)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm File Delete"), question,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

enum class DeleteKind { Trash, Permanent };

bool deleteFile(const QString &path, DeleteKind kind)
{
    if (!present(path)) {
        showDeleteError(path, QStringLiteral("The file does not exist."));
        return false;
    }
    const QString name = QFileInfo(path).fileName();
    const QString question =
        kind == DeleteKind::Trash
            ? QStringLiteral("Are you sure you want to move \"%1\" to the trash?").arg(name)
            : QStringLiteral("Are you sure you want to permanently delete \"%1\"?").arg(name);
    if (!confirmDelete(question))
        return false;

    QFile file(path);
    bool done;
    if (kind == DeleteKind::Trash) {
        // Without the data folder the trash cannot be found, and Qt 6.4 then
        // reports success while it has moved the file below the current folder.
        const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        done = !dataHome.isEmpty() && QDir().mkpath(dataHome) && file.moveToTrash();
    } else {
        done = file.remove();
    }
    if (!done || present(path)) {
        showDeleteError(path, file.errorString());
        return false;
    }
    return true;
}

QLabel *plainLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

QString BrowseForFolder(QWidget *owner, const QString &title, int flags, const QString &startFolder)
{
    // One trailing delimiter goes; the root keeps its only one.
    QString start = startFolder;
    if (start.size() > 1 && start.endsWith(QLatin1Char('/')))
        start.chop(1);

    // Qt's own picker rather than the platform's, so it is a window of this
    // program: modal to its owner and centred over it.
    QFileDialog picker(owner);
    picker.setObjectName(QStringLiteral("BrowseForFolderDialog"));
    if (!title.isEmpty())
        picker.setWindowTitle(title);
    picker.setFileMode(QFileDialog::Directory);
    QFileDialog::Options options = QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog;
    if (!(flags & BrowseNewDialogStyle))
        options |= QFileDialog::ReadOnly; // no "new folder" without the new style
    picker.setOptions(options);
    if (!start.isEmpty())
        picker.setDirectory(start);

    if (picker.exec() != QDialog::Accepted)
        return QString();
    return picker.selectedFiles().value(0);
}

bool DeleteToRecycleBin(const QString &path)
{
    return deleteFile(path, DeleteKind::Trash);
}

bool DeletePermanently(const QString &path)
{
    return deleteFile(path, DeleteKind::Permanent);
}

bool ShowFileProperties(QWidget *owner, const QString &path)
{
    if (askFileManager(QStringLiteral("ShowItemProperties"), path))
        return true;
    return ShowOwnFileProperties(owner, path) != nullptr;
}

QDialog *ShowOwnFileProperties(QWidget *owner, const QString &path)
{
    const QFileInfo info(path);
    auto *dialog = new QDialog(owner);
    dialog->setObjectName(QStringLiteral("FilePropertiesDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("%1 Properties").arg(info.fileName()));

    auto *form = new QFormLayout;
    auto addRow = [&](const char *name, const QString &caption, const QString &value) {
        QLabel *label = plainLabel(value);
        label->setObjectName(QLatin1String(name));
        form->addRow(caption, label);
    };
    addRow("nameValue", QStringLiteral("Name:"), info.fileName());
    addRow("folderValue", QStringLiteral("Folder:"), QDir::toNativeSeparators(info.absolutePath()));
    if (info.exists()) {
        const QString bytes = QStringLiteral("%1 bytes").arg(info.size());
        addRow("sizeValue", QStringLiteral("Size:"),
               info.size() < 1024 ? bytes : QStringLiteral("%1 (%2)").arg(FormatSize(info.size()), bytes));
        const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
        addRow("typeValue", QStringLiteral("Type:"),
               QStringLiteral("%1 (%2)").arg(type.comment(), type.name()));
        QImageReader reader(path);
        const QSize dimensions = reader.size();
        if (dimensions.isValid())
            addRow("dimensionsValue", QStringLiteral("Dimensions:"),
                   QStringLiteral("%1 x %2").arg(dimensions.width()).arg(dimensions.height()));
        addRow("modifiedValue", QStringLiteral("Modified:"),
               QLocale().toString(info.lastModified(), QLocale::LongFormat));
    } else {
        addRow("sizeValue", QStringLiteral("Size:"), QStringLiteral("The file does not exist."));
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);

    dialog->show();
    return dialog;
}

void ShowInFileManager(const QString &path)
{
    if (askFileManager(QStringLiteral("ShowItems"), path))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}
