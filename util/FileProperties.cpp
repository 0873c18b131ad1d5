// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/FileProperties.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPointer>
#include <QVBoxLayout>

#include "util/FileManager.h"
#include "util/FileNames.h"
#include "util/myUtils.h"

namespace {

// Shows a file's properties, first by asking the desktop's file manager and, where that calls
// back, in a dialog built here. The dialog takes its name and folder from the path's text alone. A
// single stat of the path's own bytes then decides the rest: on success the size, type and time
// rows follow, and a regular file that opens is also read for its type and picture dimensions.
// Each value goes through one label helper, so all rows show literal, selectable text.
QLabel *plainLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

void ShowFileProperties(QWidget *owner, const QString &path)
{
    // The callback may run after this function has returned, so it holds its own copy of the path
    // and a QPointer, which turns null if the window is deleted meanwhile; no dialog is shown
    // then.
    ShowPropertiesInFileManager(path, [owner = QPointer<QWidget>(owner), path] {
        if (owner)
            ShowOwnFileProperties(owner, path);
    });
}

QDialog *ShowOwnFileProperties(QWidget *owner, const QString &path)
{
    const QFileInfo info(path); // the name and folder, as text
    auto *dialog = new QDialog(owner);
    dialog->setObjectName(QStringLiteral("FilePropertiesDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(
        QCoreApplication::translate("FileProperties", "%1 Properties").arg(info.fileName()));

    auto *form = new QFormLayout;
    auto addRow = [&](const char *name, const QString &caption, const QString &value) {
        QLabel *label = plainLabel(value);
        label->setObjectName(QLatin1String(name));
        form->addRow(caption, label);
    };
    addRow("nameValue", QCoreApplication::translate("FileProperties", "Name:"), info.fileName());
    addRow("folderValue", QCoreApplication::translate("FileProperties", "Folder:"),
           QDir::toNativeSeparators(info.absolutePath()));
    struct stat status;
    if (::stat(EncodeFileName(path).constData(), &status) == 0) {
        const qint64 size = status.st_size;
        const QString bytes = QCoreApplication::translate("FileProperties", "%1 bytes").arg(size);
        // 500 gives "500 bytes"; from 1024 on, the rounded size comes first and the exact count
        // follows in brackets.
        addRow("sizeValue", QCoreApplication::translate("FileProperties", "Size:"),
               size < 1024 ? bytes : QStringLiteral("%1 (%2)").arg(FormatSize(size), bytes));
        // A picture's type and size come from its content, read through a
        // file opened by its bytes; anything else is typed as Qt types it.
        QFile file;
        const bool readable = S_ISREG(status.st_mode) && OpenForReading(file, path);
        const QMimeType type = readable ? QMimeDatabase().mimeTypeForFileNameAndData(path, &file)
                                        : QMimeDatabase().mimeTypeForFile(info);
        addRow("typeValue", QCoreApplication::translate("FileProperties", "Type:"),
               QStringLiteral("%1 (%2)").arg(type.comment(), type.name()));
        if (readable) {
            // QImageReader starts at the device's current position, so the file is put back to its
            // first byte after the type check.
            file.seek(0);
            QImageReader reader(&file);
            const QSize dimensions = reader.size();
            // The size is invalid when no image format recognises the content or gives its
            // dimensions; the row is then left out.
            if (dimensions.isValid())
                addRow("dimensionsValue", QCoreApplication::translate("FileProperties", "Dimensions:"),
                       QStringLiteral("%1 x %2").arg(dimensions.width()).arg(dimensions.height()));
        }
        // Seconds and nanoseconds become milliseconds: 5 s and 250000000 ns give 5250.
        const qint64 modified = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
        addRow("modifiedValue", QCoreApplication::translate("FileProperties", "Modified:"),
               QLocale().toString(QDateTime::fromMSecsSinceEpoch(modified), QLocale::LongFormat));
    } else {
        addRow("sizeValue", QCoreApplication::translate("FileProperties", "Size:"),
               QCoreApplication::translate("FileProperties", "The file does not exist."));
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Close has the reject role, so its click arrives as rejected; closing the dialog then also
    // deletes it.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);

    dialog->show();
    return dialog;
}
