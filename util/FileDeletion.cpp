// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/FileDeletion.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>

#include "util/FileNames.h"
#include "util/PlainBox.h"
#include "util/Trash.h"

namespace {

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
    ShowPlainBox(QApplication::activeWindow(), QMessageBox::Critical,
                 QCoreApplication::translate("FileDeletion", "Error Deleting File"),
                 QCoreApplication::translate("FileDeletion", "Cannot delete %1: %2")
                     .arg(QFileInfo(path).fileName(), reason));
}

bool confirmDelete(const QString &question)
{
    return ShowPlainBox(QApplication::activeWindow(), QMessageBox::Question,
                        QCoreApplication::translate("FileDeletion", "Confirm File Delete"), question,
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

enum class DeleteKind { Trash, Permanent };

bool deleteFile(const QString &path, DeleteKind kind)
{
    if (!present(path)) {
        showDeleteError(path, QCoreApplication::translate("FileDeletion", "The file does not exist."));
        return false;
    }
    const QString name = QFileInfo(path).fileName();
    const QString question = kind == DeleteKind::Trash
                                 ? QCoreApplication::translate(
                                       "FileDeletion", "Are you sure you want to move \"%1\" to the trash?")
                                       .arg(name)
                                 : QCoreApplication::translate(
                                       "FileDeletion", "Are you sure you want to permanently delete \"%1\"?")
                                       .arg(name);
    if (!confirmDelete(question))
        return false;

    QString failure;
    if (kind == DeleteKind::Trash)
        failure = MoveToTrash(path);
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

} // namespace

bool DeleteToRecycleBin(const QString &path)
{
    return deleteFile(path, DeleteKind::Trash);
}

bool DeletePermanently(const QString &path)
{
    return deleteFile(path, DeleteKind::Permanent);
}
