// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>

class QProgressBar;
class QPushButton;
class QWidget;

// The download queue's controls, owned by the window: Stop/Start Checking,
// Cancel, the progress bar, and the box with a server's file name. The
// buttons and the bar are the window's controls. Window's thread.
class TDownloadPanel final
{
public:
    TDownloadPanel(QWidget &owner, QPushButton &stopButton, QProgressBar &progress);

    // "Stop Checking!" stops the dispatch (a running download goes on);
    // "Start Checking!" starts it again, pictures waiting for their back-off
    // first due.
    void ToggleChecking();
    // Cancels the running download.
    void CancelDownload();

    // A maximum below 0 is an unknown size: a busy bar.
    void ShowProgress(int maximum, int position);
    // The name the server gave the picture, in a box in the middle of the
    // screen; returns once it is closed.
    void ShowServerFileName(const QString &name);

private:
    QWidget &m_owner;
    QPushButton &m_stopButton;
    QProgressBar &m_progress;
};
