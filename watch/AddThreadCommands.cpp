// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The thread watcher's add and edit commands, around the TAddForm dialog.
// Window's thread.

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>

#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "core/RecentFolders.h"
#include "util/Errors.h"
#include "util/FileNames.h"
#include "util/PlainBox.h"
#include "watch/CheckThread.h"
#include "watch/HomeFolder.h"
#include "watch/Log.h"
#include "watch/ThreadInput.h"
#include "watch/ThreadListView.h"
#include "watch/ThreadWatcher.h"
#include "watch/addUnit.h"

namespace {

constexpr qint32 MinCheckInterval = 30;

// The warning box of refused input, owned by the main window.
void warn(QWidget *owner, const QString &text)
{
    ShowPlainBox(owner, QMessageBox::Warning, QCoreApplication::translate("TThreadWatcher", "Warning"), text);
}

// The interval the dialog chooses: the preset's seconds with rb1, the custom
// seconds with rb2, 30 when neither gives one; never below 30.
qint32 chosenCheckInterval(const TAddForm &form)
{
    qint32 seconds = MinCheckInterval;
    if (form.rb1->isChecked()) {
        const int index = form.CB_time->currentIndex();
        if (index >= 0 && index < int(std::size(CheckTimePresets)))
            seconds = CheckTimePresets[index].seconds;
    } else if (form.rb2->isChecked()) {
        seconds = form.UpDown_Time->value();
    }
    return std::max(seconds, MinCheckInterval);
}

// Creates folder and its missing parents unless it exists. A bare name has no
// parent part to start from and cannot be made at all. The folder is found
// and made by its bytes: Qt's QDir would make another folder for a name that
// is not UTF-8.
void forceFolder(const QString &folder)
{
    if (IsFolder(folder))
        return;
    QString path = folder;
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (!path.contains(QLatin1Char('/')))
        throw TError(QCoreApplication::translate("TThreadWatcher", "Unable to create directory"));
    if (!MakeFolders(folder))
        throw TError(QCoreApplication::translate("TThreadWatcher", "Cannot create download path!"));
}

// The add dialog's note of the other URLs handed over with the one in its box.
QString moreUrlsNote(const QStringList &urls)
{
    constexpr int ShownUrls = 10;
    QString note = QCoreApplication::translate("TThreadWatcher",
                                               "Added as well, into the same folder at the same interval:");
    for (const QString &url : urls.mid(0, ShownUrls))
        note += QLatin1Char('\n') + url;
    if (urls.size() > ShownUrls)
        note += QLatin1Char('\n') +
                QCoreApplication::translate("TThreadWatcher", "and %1 more").arg(urls.size() - ShownUrls);
    return note;
}

} // namespace

void TThreadWatcher::AddThread()
{
    addThreads(QGuiApplication::clipboard()->text(), {});
}

void TThreadWatcher::AddThreads(const QStringList &links)
{
    // Only thread URLs go to the dialog; the rest are refused as the dialog
    // refuses them, with one warning for them all.
    QStringList urls;
    bool refused = false;
    for (const QString &link : links) {
        const QString url = TrimBlanks(link);
        if (IsThreadUrl(url)) {
            urls.append(url);
        } else {
            qCInfo(lcWatch) << "a link handed over is no thread URL:" << link.left(200);
            refused = true;
        }
    }
    urls.removeDuplicates();
    if (refused)
        warn(&m_owner, QCoreApplication::translate("TThreadWatcher",
                                                   "The thread URL is not an http or https web address"));
    if (!urls.isEmpty())
        addThreads(urls.first(), urls.mid(1));
}

void TThreadWatcher::addThreads(const QString &urlText, const QStringList &moreUrls)
{
    TAddForm form(&m_owner);
    form.cb_dir->addItems(RecentFolders.Folders());
    form.cb_dir->setCurrentIndex(-1);
    form.cb_dir->setEditText(QString());
    form.edit_url->setText(urlText);
    if (!moreUrls.isEmpty()) {
        const QString more = moreUrlsNote(moreUrls);
        form.edit_url->setToolTip(more);
        form.Button_add->setToolTip(more);
    }

    if (form.exec() != QDialog::Accepted)
        return;

    QString url = form.edit_url->text();
    QString folder = form.cb_dir->currentText();
    switch (CheckThreadInput(url, folder)) {
    case TThreadInputFault::None:
        break;
    case TThreadInputFault::Missing:
        warn(&m_owner, QCoreApplication::translate("TThreadWatcher", "No download folder has been given"));
        return;
    case TThreadInputFault::FolderLineBreak:
        warn(&m_owner,
             QCoreApplication::translate("TThreadWatcher",
                                         "A download folder whose name holds a line break cannot be used"));
        return;
    case TThreadInputFault::NotThreadUrl:
        warn(&m_owner, QCoreApplication::translate("TThreadWatcher",
                                                   "The thread URL is not an http or https web address"));
        return;
    }
    folder = ExpandHome(folder, HomeFolder());

    RecentFolders.Remember(folder);
    forceFolder(folder);

    // The other URLs handed over come with the same folder and interval. A
    // failure from here on ends that URL's add quietly; what is done stays done.
    const qint32 interval = chosenCheckInterval(form);
    for (const QString &each : QStringList{url} + moreUrls) {
        try {
            TThreadRow *row = AppendThread(each, folder, interval);
            StartCheckWorker(row->Data, m_board, m_clock,
                             TCheckPool::TAskedBy::User); // ahead of the checks merely due
        } catch (...) {
            TraceCaught(lcWatch(), "adding the thread ended by an error:", each);
        }
    }
}

void TThreadWatcher::EditCheckInterval()
{
    TThreadRow *row = m_list.FocusedRow();
    if (!row)
        return;
    // The row may go while the dialog is open; the record stays ours.
    const std::shared_ptr<TchanThread> record = row->Data;
    const QString &url = record->Url;
    const QString &folder = record->Folder;
    const qint32 interval = record->CheckInterval();

    TAddForm form(&m_owner);
    form.setWindowTitle(QCoreApplication::translate("TThreadWatcher", "edit thread"));
    form.Button_add->setText(QCoreApplication::translate("TThreadWatcher", "Edit"));
    form.cb_dir->setEditText(folder);
    form.edit_url->setText(url);
    form.edit_url->setEnabled(false);
    form.cb_dir->setEnabled(false);
    form.Button_dir->setEnabled(false);

    const auto preset = std::find_if(std::begin(CheckTimePresets), std::end(CheckTimePresets),
                                     [interval](const TCheckTimePreset &p) { return p.seconds == interval; });
    if (preset != std::end(CheckTimePresets)) {
        form.CB_time->setCurrentIndex(int(preset - std::begin(CheckTimePresets)));
    } else {
        form.rb2->setChecked(true);
        form.UpDown_Time->setValue(interval);
    }

    if (form.exec() != QDialog::Accepted)
        return;
    record->SetCheckInterval(chosenCheckInterval(form));
}
