// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <memory>

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include "app/ThreadNews.h"
#include "util/NoticeBatch.h"
#include "util/TickCount.h"

class QAction;
class QPushButton;
class QWidget;
class TDesktopNotices;

// The program beside its window, owned by the window: the tray icon and the
// desktop's notifications.
//
// The icon is shown where the desktop has a tray (Qt serves StatusNotifierItem
// hosts and XEmbed trays alike); without one nothing of it is seen. A left
// click shows or hides the window; its menu holds Show/Hide, the window's
// "Stop Checking!"/"Start Checking!" (a click of that button) and Quit (the
// window's close, with its "Close?" question); its tooltip counts the threads,
// the pictures to download and the failing threads, anew at each status tick
// where they changed.
//
// Notifications (ThreadNews.h, coalesced by TNoticeBatch) go to the desktop's
// notification service while one runs on the session bus, whatever tray
// there is; only where none runs, to the tray icon's balloon. The settings
// dialog's "Desktop notifications" ([Desktop] Notifications=0 in
// settings.ini) turns them off.
//
// Threading: the window's thread.
class TTray final : public QObject, public TNoticeSink
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTray)

public:
    // window: the main window, shown and hidden; stopButton its Stop/Start
    // Checking button. model outlives the tray.
    TTray(QWidget &window, QPushButton &stopButton, const TThreadModel &model, TClock clock,
          bool notificationsOn);
    ~TTray() override;

    // A check's report about record.
    void ThreadChanged(const TchanThread *record) { m_news.ThreadChanged(record); }
    // The status tick: the tooltip, the picture notes, the notification due.
    void Tick(qsizetype queuedPictures);
    // Turns the desktop's notifications on or off from now on (the settings
    // dialog); news gathered and not yet shown goes when they are turned off.
    void SetNotificationsOn(bool on);
    bool NotificationsOn() const { return m_batch != nullptr; }
    // The close went through: the icon goes.
    void Hide() { m_icon.hide(); }

    QSystemTrayIcon &Icon() { return m_icon; }
    QMenu &Menu() { return m_menu; }

    // TNoticeSink: the notification service, else the balloon.
    bool Show(const TNotice &notice) override;

private:
    void buildMenu();
    void showOrHideWindow();
    void quit();

    QWidget &m_window;
    QPushButton &m_stopButton;
    const TThreadModel &m_model;
    QSystemTrayIcon m_icon;
    QMenu m_menu;
    QAction *m_showHide = nullptr;
    QAction *m_checking = nullptr;
    const TClock m_clock;
    TDesktopNotices *m_desktop = nullptr; // none with notifications off
    std::unique_ptr<TNoticeBatch> m_batch;
    TThreadNews m_news;
    bool m_quitting = false;
};
