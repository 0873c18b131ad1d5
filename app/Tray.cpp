// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "app/Tray.h"

#include <utility>

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QWidget>

#include "app/ProgramIcon.h"
#include "util/DesktopNotices.h"

TTray::TTray(QWidget &window, QPushButton &stopButton, const TThreadModel &model, TClock clock,
             bool notificationsOn)
    : m_window(window), m_stopButton(stopButton), m_model(model), m_clock(std::move(clock)),
      m_news(model, [this](TNoticeKind kind, const QString &subject) {
          if (m_batch)
              m_batch->Add(kind, subject);
      })
{
    SetNotificationsOn(notificationsOn);
    buildMenu();
    m_icon.setIcon(QIcon::fromTheme(QStringLiteral("quorvex"), ProgramIcon()));
    m_icon.setContextMenu(&m_menu);
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            showOrHideWindow();
    });
    // On X11 Qt puts the icon into a tray that starts later, and takes it out
    // of one that ends; elsewhere (Wayland: StatusNotifierItem only) it is
    // shown where a tray is there now.
    if (QSystemTrayIcon::isSystemTrayAvailable() || QGuiApplication::platformName() == QLatin1String("xcb"))
        m_icon.show();
    Tick(0);
}

TTray::~TTray() = default;

void TTray::SetNotificationsOn(bool on)
{
    if (on == NotificationsOn())
        return;
    if (on) {
        m_desktop = new TDesktopNotices(this);
        m_batch = std::make_unique<TNoticeBatch>(m_clock, *this);
        connect(m_desktop, &TDesktopNotices::closed, this, [this] { m_batch->PreviousClosed(); });
    } else {
        m_batch.reset();
        delete m_desktop;
        m_desktop = nullptr;
    }
}

void TTray::buildMenu()
{
    m_showHide = m_menu.addAction(QString());
    m_checking = m_menu.addAction(QString());
    m_menu.addSeparator();
    QAction *quitAction = m_menu.addAction(tr("Quit"));
    connect(m_showHide, &QAction::triggered, this, &TTray::showOrHideWindow);
    // The button's own click, so that the window's handler runs it as always.
    connect(m_checking, &QAction::triggered, &m_stopButton, &QPushButton::click);
    connect(quitAction, &QAction::triggered, this, &TTray::quit);
    // The entries say what they do now.
    connect(&m_menu, &QMenu::aboutToShow, this, [this] {
        m_showHide->setText(m_window.isVisible() && !m_window.isMinimized() ? tr("Hide") : tr("Show"));
        m_checking->setText(m_stopButton.text());
    });
}

void TTray::showOrHideWindow()
{
    if (m_window.isVisible() && !m_window.isMinimized()) {
        m_window.hide();
        return;
    }
    m_window.setWindowState(m_window.windowState() & ~Qt::WindowMinimized);
    m_window.show();
    m_window.raise();
    m_window.activateWindow();
}

void TTray::quit()
{
    // The "Close?" box is up already: a second Quit asks nothing more.
    if (m_quitting)
        return;
    m_quitting = true;
    // A hidden window's close does not end the event loop by itself.
    const bool closed = m_window.close();
    m_quitting = false;
    if (closed)
        QCoreApplication::quit();
}

void TTray::Tick(qsizetype queuedPictures)
{
    m_news.Tick();
    if (m_batch)
        m_batch->Tick();
    const QString tip = tr("Quorvex\nThreads: %1\nPictures to download: %2\nFailing threads: %3")
                            .arg(m_model.Count())
                            .arg(queuedPictures)
                            .arg(m_news.FailingCount());
    if (m_icon.toolTip() != tip)
        m_icon.setToolTip(tip);
}

bool TTray::Show(const TNotice &notice)
{
    if (m_desktop && m_desktop->IsServiceRunning())
        return m_desktop->Show(notice);
    if (m_icon.isVisible() && QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages())
        m_icon.showMessage(notice.Title, notice.Body, QSystemTrayIcon::Warning);
    return false;
}
