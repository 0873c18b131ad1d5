// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "download/DownloadPanel.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>

#include "core/SharedState.h"
#include "download/Dispatcher.h"
#include "util/ScreenCentredBox.h"

TDownloadPanel::TDownloadPanel(QWidget &owner, QPushButton &stopButton, QProgressBar &progress)
    : m_owner(owner), m_stopButton(stopButton), m_progress(progress)
{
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
        Dispatcher().StartNext();
    } else {
        // A running download is not interrupted; its closing dispatch finds
        // checking stopped and starts nothing.
        Dispatcher().StopChecking();
        m_stopButton.setText(QCoreApplication::translate("TmainForm", "Start Checking!"));
    }
}

void TDownloadPanel::CancelDownload()
{
    CancelRequested = true;
}

void TDownloadPanel::ShowProgress(int maximum, int position)
{
    // A range of 0 to 0 shows a busy bar: that is what an unknown size gets. A
    // picture under 1 KiB has a known maximum of 0 and shows an empty bar.
    if (maximum < 0)
        m_progress.setRange(0, 0);
    else
        m_progress.setRange(0, qMax(maximum, 1));
    m_progress.setValue(position);
}

void TDownloadPanel::ShowServerFileName(const QString &name)
{
    TScreenCentredBox box(QCoreApplication::translate("Quorvex", "Quorvex"), name, &m_owner);
    box.exec();
}
