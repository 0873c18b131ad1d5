// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/FolderPicker.h"

#include <QFileDialog>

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
