#include "util/ShellHelpers.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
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
#include <QUrl>
#include <QVBoxLayout>

#include "util/FileNames.h"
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

// Whether this session has a bus to ask: its address in the environment, or
// the user's bus socket in XDG_RUNTIME_DIR. Without either, Qt would start its
// D-Bus thread and libdbus a bus of its own through X11 (dbus-launch), which
// no file manager of the session listens on; the folder is opened instead.
bool sessionBusConfigured()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    struct stat info;
    return runtimeDir.startsWith('/') && ::stat((runtimeDir + "/bus").constData(), &info) == 0 &&
           S_ISSOCK(info.st_mode);
}

// Hands one file to a FileManager1 method (ShowItems, ShowItemProperties).
// The request is sent without waiting for the file manager, which may take a
// while to start; false when no file manager is there to take it.
bool askFileManager(const QString &method, const QString &path)
{
    if (!sessionBusConfigured())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !fileManagerAvailable(bus))
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(FileManagerService, FileManagerPath, FileManagerService, method);
    call << QStringList{LocalFileUrl(QFileInfo(path).absoluteFilePath()).toString()} << QString();
    return bus.send(call);
}

// Paths are taken apart and made absolute as text with QFileInfo (which
// touches no file for that); every question to the file system goes by the
// path's bytes, which need not be UTF-8.

// A file, or a link to one, still stands at path.
bool present(const QString &path)
{
    struct stat info;
    return ::lstat(EncodeFileName(path).constData(), &info) == 0;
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

// ---- The trash, laid out as freedesktop.org desktops share it ------------------
// Done here rather than by QFile::moveToTrash, which reaches no name that is
// not UTF-8: the file keeps its bytes in the trash, and its information file
// names the original bytes, percent-encoded.

// The trashed file's name leaves room for a number and ".trashinfo" within
// the 255 bytes file systems here take.
constexpr qsizetype TrashedNameMax = 255 - 5 - 10;
// Names tried in the trash before giving up on a crowded one.
constexpr int TrashNameTries = 1000;

// The user's data folder: XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share; none without a home.
QByteArray dataHome()
{
    const QByteArray configured = qgetenv("XDG_DATA_HOME");
    if (configured.startsWith('/'))
        return configured;
    const QByteArray home = qgetenv("HOME");
    return home.startsWith('/') ? home + "/.local/share" : QByteArray();
}

// A folder only its owner may use: made so unless there; true when it is a
// folder of this user's that is no link.
bool ownFolder(const QByteArray &folder)
{
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info;
    return ::lstat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

// The top folder of the volume that holds folder (an absolute path without
// links): the highest folder above it on the same device.
QByteArray volumeTop(QByteArray folder)
{
    struct stat info;
    if (::stat(folder.constData(), &info) != 0)
        return QByteArray();
    const dev_t device = info.st_dev;
    while (folder != "/") {
        const qsizetype slash = folder.lastIndexOf('/');
        const QByteArray parent = slash > 0 ? folder.left(slash) : QByteArray("/");
        if (::stat(parent.constData(), &info) != 0 || info.st_dev != device)
            break;
        folder = parent;
    }
    return folder;
}

struct TTrashPlace
{
    QByteArray folder; // holds files/ and info/
    QByteArray origin; // the file's Path as the information file gives it
};

// Where a file goes: the home trash when it is on the data folder's volume,
// else its volume's $topdir/.Trash/$uid (an administrator's .Trash with the
// sticky bit, no link) or $topdir/.Trash-$uid. Empty when there is none.
TTrashPlace trashFor(const QByteArray &absolute, const struct stat &file)
{
    const QByteArray home = dataHome();
    struct stat info;
    if (!home.isEmpty() && MakeFolders(DecodeFileName(home)) && ::stat(home.constData(), &info) == 0 &&
        info.st_dev == file.st_dev) {
        const QByteArray trash = home + "/Trash";
        if (::mkdir(trash.constData(), 0700) != 0 && errno != EEXIST)
            return {};
        return {trash, absolute};
    }

    // Another volume: the file's own folder without links leads to its top.
    const qsizetype slash = absolute.lastIndexOf('/');
    char *resolved = ::realpath(slash > 0 ? absolute.left(slash).constData() : "/", nullptr);
    if (!resolved)
        return {};
    const QByteArray folder(resolved);
    ::free(resolved);
    const QByteArray top = volumeTop(folder);
    if (top.isEmpty())
        return {};
    // The Path is relative to the top, so the volume may be mounted elsewhere later.
    const QByteArray inFolder = (folder == "/" ? QByteArray() : folder) + absolute.mid(slash);
    const QByteArray origin = top == "/" ? inFolder : inFolder.mid(top.size() + 1);
    const QByteArray topSlash = top == "/" ? top : top + '/';
    const QByteArray uid = QByteArray::number(::getuid());

    const QByteArray shared = topSlash + ".Trash";
    if (::lstat(shared.constData(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) &&
        ownFolder(shared + '/' + uid))
        return {shared + '/' + uid, origin};
    if (ownFolder(topSlash + ".Trash-" + uid))
        return {topSlash + ".Trash-" + uid, origin};
    return {};
}

// The start of a trashed file's name: the file's own, cut at a character's
// start where it is too long.
QByteArray trashedBase(const QByteArray &name)
{
    if (name.size() <= TrashedNameMax)
        return name;
    qsizetype end = TrashedNameMax;
    while (end > 0 && (uchar(name[end]) & 0xC0) == 0x80)
        --end;
    return name.left(end);
}

// Moves the file to the trash: the information file is made first, under a
// name no other is using, then the file is renamed into files/ (on its own
// volume, so nothing is copied). An empty text when it went, else why not.
QString moveToTrash(const QString &path)
{
    const QByteArray source = EncodeFileName(path);
    struct stat file;
    if (::lstat(source.constData(), &file) != 0)
        return qt_error_string(errno);
    const QByteArray absolute = EncodeFileName(QFileInfo(path).absoluteFilePath());
    const TTrashPlace place = trashFor(absolute, file);
    if (place.folder.isEmpty())
        return QStringLiteral("No trash folder could be used.");
    const QByteArray files = place.folder + "/files/";
    const QByteArray infos = place.folder + "/info/";
    for (const QByteArray &folder : {files, infos}) {
        if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
            return qt_error_string(errno);
    }

    const QByteArray info = "[Trash Info]\nPath=" + place.origin.toPercentEncoding("/") + "\nDeletionDate=" +
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1() +
                            '\n';
    const QByteArray base = trashedBase(absolute.mid(absolute.lastIndexOf('/') + 1));
    for (int n = 0; n < TrashNameTries; ++n) {
        const QByteArray name = n == 0 ? base : base + '-' + QByteArray::number(n).rightJustified(4, '0');
        const QByteArray target = files + name;
        struct stat taken;
        if (::lstat(target.constData(), &taken) == 0)
            continue;
        const QByteArray infoPath = infos + name + ".trashinfo";
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return qt_error_string(errno);
        }
        const bool written = ::write(fd, info.constData(), size_t(info.size())) == ssize_t(info.size());
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            const int error = written ? errno : writeError;
            ::unlink(infoPath.constData());
            return qt_error_string(error);
        }
        int error = 0;
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0) {
            error = errno;
            // A file system without the exclusive rename: the look above stands.
            if (error == EINVAL || error == ENOSYS)
                error = ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
        }
        if (error == 0)
            return QString();
        ::unlink(infoPath.constData());
        if (error != EEXIST)
            return qt_error_string(error);
    }
    return qt_error_string(EEXIST);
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

    QString failure;
    if (kind == DeleteKind::Trash)
        failure = moveToTrash(path);
    else if (::unlink(EncodeFileName(path).constData()) != 0)
        failure = qt_error_string(errno);
    if (failure.isEmpty() && present(path))
        failure = qt_error_string(EEXIST);
    if (!failure.isEmpty()) {
        showDeleteError(path, failure);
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
    const QFileInfo info(path); // the name and folder, as text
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
    struct stat status;
    if (::stat(EncodeFileName(path).constData(), &status) == 0) {
        const qint64 size = status.st_size;
        const QString bytes = QStringLiteral("%1 bytes").arg(size);
        addRow("sizeValue", QStringLiteral("Size:"),
               size < 1024 ? bytes : QStringLiteral("%1 (%2)").arg(FormatSize(size), bytes));
        // A picture's type and size come from its content, read through a
        // file opened by its bytes; anything else is typed as Qt types it.
        QFile file;
        const bool readable = S_ISREG(status.st_mode) && OpenForReading(file, path);
        const QMimeType type = readable ? QMimeDatabase().mimeTypeForFileNameAndData(path, &file)
                                        : QMimeDatabase().mimeTypeForFile(info);
        addRow("typeValue", QStringLiteral("Type:"),
               QStringLiteral("%1 (%2)").arg(type.comment(), type.name()));
        if (readable) {
            file.seek(0);
            QImageReader reader(&file);
            const QSize dimensions = reader.size();
            if (dimensions.isValid())
                addRow("dimensionsValue", QStringLiteral("Dimensions:"),
                       QStringLiteral("%1 x %2").arg(dimensions.width()).arg(dimensions.height()));
        }
        const qint64 modified = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
        addRow("modifiedValue", QStringLiteral("Modified:"),
               QLocale().toString(QDateTime::fromMSecsSinceEpoch(modified), QLocale::LongFormat));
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
    QDesktopServices::openUrl(LocalFileUrl(QFileInfo(path).absolutePath()));
}
