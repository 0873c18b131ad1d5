// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <optional>
#include <utility>

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include "download/DownloadStatus.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// The download queue's controls, owned by the window: Stop/Start Checking,
// Cancel, the progress bar and the speed panel, and the box with a server's
// file name. The buttons, the bar and the panel are the window's controls.
// Window's thread.
//
// A cancel (the button, Esc, anything that sets CancelRequested) holds until
// "Start Checking!" ends it; meanwhile the Cancel button is disabled, its
// tooltip telling how to go on (ShowCancelState).
//
// While the download status (DownloadStatus.h) changes, a timer of the
// window's thread shows it every ShowIntervalMs; once it stops changing the
// timer stops until the next change wakes the panel.
class TDownloadPanel final
{
public:
    TDownloadPanel(QWidget &owner, QPushButton &stopButton, QPushButton &cancelButton, QProgressBar &progress,
                   QLabel &speedPanel);

    // "Stop Checking!" stops the dispatch (a running download goes on);
    // "Start Checking!" starts it again, pictures waiting for their back-off
    // first due.
    void ToggleChecking();
    // Cancels the running download.
    void CancelDownload();
    // The Cancel button shows whether a cancel holds (the status tick asks,
    // for a cancel set elsewhere): disabled then, with how to go on in its
    // tooltip. Changes the button only when that changed.
    void ShowCancelState();

    // The download status changed while the panel was not watching it.
    void StatusChanged();
    // The name the server gave the picture, in a box in the middle of the
    // screen; returns once it is closed.
    void ShowServerFileName(const QString &name);

    // A fast download repaints the bar a few dozen times a second, not once
    // a piece (bench/connections: painting the bar for every piece took the
    // processor the worker needs).
    static constexpr int ShowIntervalMs = 30;
    // The speed is shown anew no more often than this, so that it can be read.
    static constexpr int SpeedIntervalMs = 500;

private:
    void show();
    void showBar(int maximum, int position);
    // False when the speed is held back for its turn.
    bool showSpeed(const TDownloadStatus::TSnapshot &status);

    QWidget &m_owner;
    QPushButton &m_stopButton;
    QPushButton &m_cancelButton;
    // What the Cancel button shows: none yet, or whether a cancel holds and
    // checking was stopped.
    std::optional<std::pair<bool, bool>> m_cancelShown;
    QProgressBar &m_progress;
    QLabel &m_speedPanel;
    QTimer m_timer;
    TDownloadStatus::TSnapshot m_shown;
    QElapsedTimer m_speedShown; // since the speed was last shown
};
