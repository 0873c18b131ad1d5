// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The status timer's tick: the status bar's panels and the thread list's
// sweep and checks. Window's thread.

#include "app/mUnit.h"

#include <QCoreApplication>
#include <QLabel>

#include "util/DriveSpace.h"
#include "util/TickCount.h"
#include "util/myUtils.h"

namespace {

// "Remaining size on disc: " and the free space of the volume that holds the
// picture at index in the preview queue; empty while nothing is on view.
QString remainingSpaceText(int index)
{
    QString picture;
    {
        std::lock_guard lock(StateLock);
        if (!PreviewList || index < 0 || index >= PreviewList->size())
            return QString();
        picture = PreviewList->at(index);
    }
    if (picture.isEmpty())
        return QString();
    return QCoreApplication::translate("TmainForm", "Remaining size on disc: %1")
        .arg(FormatSize(DriveSpace(picture, 1)));
}

} // namespace

void TmainForm::TimerStatusTimer()
{
    // 1 to 3. Queue, preview position (the viewer's panel) and speed.
    qsizetype queued = 0;
    QString speed;
    {
        std::lock_guard lock(StateLock);
        queued = DownloadQueue ? DownloadQueue->size() : 0;
        speed = SpeedText;
    }
    StatusPanels[1]->setText(tr("PicsToDownload: %1").arg(queued));
    Viewer().ShowPosition();
    StatusPanels[0]->setText(IfThenText(!speed.isEmpty(), tr("%1 kB/s").arg(speed), QString()));

    // 4 and 5. Free space where the picture on view lies, and the running
    // time, which starts again from 0 when the 32-bit tick count wraps.
    QString spaceText;
    try {
        spaceText = remainingSpaceText(Viewer().Index());
    } catch (...) {
        spaceText.clear();
    }
    const quint32 minutes = quint32(GetTickCount() - StartTick) / 1000 / 60;
    StatusPanels[6]->setText(spaceText + QStringLiteral(" //") +
                             tr("%1 hrs and %2 mins ON").arg(minutes / 60).arg(minutes % 60));

    // 6 and 7. The thread list: rows marked for deletion go, due checks start.
    m_watcher->Tick();
}

