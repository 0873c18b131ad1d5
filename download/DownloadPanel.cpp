// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "download/DownloadPanel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "core/SharedState.h"
#include "download/Dispatcher.h"
#include "download/DownloadPicture.h"
#include "util/ScreenCentredBox.h"

TDownloadPanel::TDownloadPanel(QWidget &owner, QPushButton &stopButton, QPushButton &cancelButton,
                               QProgressBar &progress, QLabel &speedPanel)
    : m_owner(owner), m_stopButton(stopButton), m_cancelButton(cancelButton), m_progress(progress),
      m_speedPanel(speedPanel)
{
    m_timer.setInterval(ShowIntervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, &m_progress, [this] { show(); });
    // What an earlier window was woken for is this one's to show.
    DownloadStatus().Forget();
    StatusChanged();
    ShowCancelState();
}

void TDownloadPanel::ToggleChecking()
{
    if (CheckingStopped) {
        CheckingStopped = false;
        CancelRequested = false;
        m_stopButton.setText(QCoreApplication::translate("TmainForm", "Stop Checking!"));
        // The user asks for everything now: pictures waiting for their
        // back-off are tried at once, in queue order.
        Dispatcher().MakeWaitingDue();
        Dispatcher().Wake();
    } else {
        // A running download is not interrupted; its closing dispatch finds
        // checking stopped and starts nothing.
        Dispatcher().StopChecking();
        m_stopButton.setText(QCoreApplication::translate("TmainForm", "Start Checking!"));
    }
    ShowCancelState();
}

void TDownloadPanel::CancelDownload()
{
    CancelRequested = true;
    ShowCancelState();
}

void TDownloadPanel::ShowCancelState()
{
    const std::pair<bool, bool> state{CancelRequested.load(), CheckingStopped.load()};
    if (m_cancelShown == state)
        return;
    m_cancelShown = state;
    const auto [cancelled, stopped] = state;
    m_cancelButton.setEnabled(!cancelled);
    if (!cancelled)
        m_cancelButton.setToolTip(QString());
    else if (stopped)
        m_cancelButton.setToolTip(
            QCoreApplication::translate("TDownloadPanel",
                                        "Cancelled: downloads and checks stay ended until \"%1\" is pressed.")
                .arg(m_stopButton.text()));
    else
        m_cancelButton.setToolTip(
            QCoreApplication::translate("TDownloadPanel", "Cancelled: downloads and checks stay ended until "
                                                          "\"%1\" and then \"%2\" are pressed.")
                .arg(m_stopButton.text(), QCoreApplication::translate("TmainForm", "Start Checking!")));
}

void TDownloadPanel::StatusChanged()
{
    show();
    if (!m_timer.isActive())
        m_timer.start();
}

void TDownloadPanel::show()
{
    const TDownloadStatus::TSnapshot status = DownloadStatus().Read();
    if (status == m_shown && m_timer.isActive()) {
        // Nothing changed for a whole interval: the next change wakes the panel.
        if (DownloadStatus().Unwatched(m_shown))
            m_timer.stop();
        return;
    }
    if (status.maximum != m_shown.maximum || status.position != m_shown.position)
        showBar(status.maximum, status.position);
    TDownloadStatus::TSnapshot shown = status;
    if (!showSpeed(status)) {
        // Not shown yet: the timer goes on until it is.
        shown.bytes = m_shown.bytes;
        shown.elapsedMs = m_shown.elapsedMs;
    }
    m_shown = shown;
}

void TDownloadPanel::showBar(int maximum, int position)
{
    // A range of 0 to 0 shows a busy bar: that is what an unknown size gets. A
    // picture under 1 KiB has a known maximum of 0 and shows an empty bar.
    if (maximum < 0)
        m_progress.setRange(0, 0);
    else
        m_progress.setRange(0, qMax(maximum, 1));
    m_progress.setValue(position);
}

bool TDownloadPanel::showSpeed(const TDownloadStatus::TSnapshot &status)
{
    // No download: no speed, at once. A new speed waits for its turn.
    const QString speed = status.elapsedMs > 0
                              ? DownloadSpeedText(status.bytes, status.elapsedMs).value_or(QString())
                              : QString();
    if (!speed.isEmpty() && !m_speedPanel.text().isEmpty() && m_speedShown.isValid() &&
        m_speedShown.elapsed() < SpeedIntervalMs)
        return false;
    const QString text =
        speed.isEmpty() ? QString() : QCoreApplication::translate("TmainForm", "%1 kB/s").arg(speed);
    if (m_speedPanel.text() != text)
        m_speedPanel.setText(text);
    m_speedShown.start();
    return true;
}

void TDownloadPanel::ShowServerFileName(const QString &name)
{
    TScreenCentredBox box(QCoreApplication::translate("Quorvex", "Quorvex"), name, &m_owner);
    box.exec();
}
