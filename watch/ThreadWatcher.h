// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "core/BoardSettings.h"
#include "util/TickCount.h"
#include "watch/ThreadModel.h"

class QMenu;
class QObject;
class QWidget;
class TThreadListView;
class TThreadRow;

// The watched threads and the thread list's commands, owned by the window:
// the thread model, the row menu and what it does to a row's record, the add
// and edit dialogs, a check by hand, a check's reports to its row, and the
// status tick's sweep and due checks. The list, the menu and the owner of
// the dialogs are the window's controls. On a row, while the list has the
// focus, Enter opens the row's folder and Delete removes the selected rows,
// as their menu commands do. Everything here runs on the window's thread.
class TThreadWatcher final
{
public:
    // board and clock: the window's, which outlive the watcher.
    TThreadWatcher(QWidget &owner, TThreadListView &list, QMenu &rowMenu, const TBoardSettings &board,
                   TClock clock);
    ~TThreadWatcher();

    // The row menu at the mouse, for a right-button press with a row selected.
    void OpenRowMenu();

    // The row menu's commands, on the focused row (delete: the selected ones).
    void OpenPage();
    void OpenFolder();
    // Only marks the rows; the status tick removes them once no check holds them.
    void MarkSelectedForDeletion();
    void ShowUrl();
    void ShowFolder();
    void CheckNow();
    void EditCheckInterval();

    // The add dialog: a new row and its first check (AddThreadCommands.cpp).
    void AddThread();
    // The add dialog for links handed over: those that are no thread URL are
    // refused with the dialog's warning; the first of the others stands in
    // the URL box, and Add adds each of them with the folder and interval.
    void AddThreads(const QStringList &links);
    // A new watched thread in the model and its row in the list (folder
    // trimmed); no check is started.
    TThreadRow *AppendThread(const QString &url, const QString &folder, qint32 checkInterval);
    // Threads kept from an earlier run, in their order above the rows this
    // run added before them (as the session keeps them): their records as
    // restored (TchanThread::TRestored) and their rows, showing what the
    // records hold (a gone thread struck out). No check is started; the tick
    // starts each as it comes due.
    void InsertRestored(const std::vector<std::shared_ptr<TchanThread>> &records);
    // The model's observer (TThreadModel::SetObserver).
    void SetObserver(std::shared_ptr<TThreadObserver> observer) { m_model.SetObserver(std::move(observer)); }

    // A check's report: record's row shows what the record holds now; none
    // when the row is gone.
    void ThreadChanged(const TchanThread *record);

    const TThreadModel &Model() const { return m_model; }

    // The status tick's part: rows marked for deletion go, due checks start.
    void Tick();

private:
    // The add dialog with urlText in its URL box; moreUrls are added beside it.
    void addThreads(const QString &urlText, const QStringList &moreUrls);

    QWidget &m_owner;
    TThreadListView &m_list;
    QMenu &m_rowMenu;
    const TBoardSettings &m_board;
    const TClock m_clock;
    TThreadModel m_model;
    // The row keys' filter on the list, gone with the watcher.
    std::unique_ptr<QObject> m_rowKeys;
};
