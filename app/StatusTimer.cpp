// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The status timer's tick: the status bar's panels and the thread list's
// sweep and checks. Window's thread.

#include "app/mUnit.h"

#include <QCoreApplication>
#include <QLabel>

#include "app/Log.h"
#include "core/PreviewList.h"
#include "core/SharedState.h"
#include "download/DownloadQueue.h"
#include "util/DriveSpace.h"
#include "util/TickCount.h"
#include "util/myUtils.h"

namespace {

// "Remaining size on disc: " and the free space of the volume that holds the
// picture at index in the preview queue; empty while nothing is on view.
QString remainingSpaceText(int index)
{
    const QString picture = PreviewList.At(index);
    if (picture.isEmpty())
        return QString();
    return QCoreApplication::translate("TmainForm", "Remaining size on disc: %1")
        .arg(FormatSize(DriveSpace(picture, 1)));
}

} // namespace

void TmainForm::TimerStatusTimer()
{
    // 2 and 3. Queue and preview position (the viewer's panel; the speed is
    // the download panel's).
    const qsizetype queued = DownloadQueue.Count();
    StatusPanels[1]->setText(tr("PicsToDownload: %1").arg(queued));
    Viewer().ShowPosition();

    // 4 and 5. Free space where the picture on view lies, and the running
    // time, which starts again from 0 when the 32-bit tick count wraps.
    QString spaceText;
    try {
        spaceText = remainingSpaceText(Viewer().Index());
    } catch (...) {
        TraceCaught(lcApp(), "free space not shown:");
        spaceText.clear();
    }
    const quint32 minutes = quint32(m_settings.Clock()->Now() - StartTick) / 1000 / 60;
    StatusPanels[6]->setText(spaceText + QStringLiteral(" //") +
                             tr("%1 hrs and %2 mins ON").arg(minutes / 60).arg(minutes % 60));

    // 6 and 7. The thread list: rows marked for deletion go, due checks start.
    m_watcher->Tick();

    // Beside the design: a cancel set by Esc shows on the Cancel button; the
    // tray icon's tooltip and the notification due.
    m_downloads->ShowCancelState();
    m_tray->Tick(queued);
}
