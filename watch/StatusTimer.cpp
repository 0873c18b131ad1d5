// The status timer: status-bar panels, the removal of rows marked for
// deletion and the scheduling of checks; and the "Check thread" command. All
// run on the window's thread.

#include "app/mUnit.h"

#include <QLabel>
#include <QTreeWidget>

#include "download/Dispatcher.h"
#include "util/DriveSpace.h"
#include "util/Errors.h"
#include "util/TickCount.h"
#include "util/myUtils.h"
#include "watch/CheckThread.h"
#include "watch/ThreadListView.h"

namespace {

// "Remaining size on disc: " and the free space of the volume that holds the
// picture on view; empty while nothing is on view.
QString remainingSpaceText()
{
    QString picture;
    {
        std::lock_guard lock(StateLock);
        if (!PreviewList || PreviewIndex < 0 || PreviewIndex >= PreviewList->size())
            return QString();
        picture = PreviewList->at(PreviewIndex);
    }
    if (picture.isEmpty())
        return QString();
    return QStringLiteral("Remaining size on disc: ") + FormatSize(DriveSpace(picture, 1));
}

// Starts a check of row's thread and stores the worker's id in the record.
void startCheck(TThreadRow *row)
{
    const quint32 id = StartCheckWorker(row->Data);
    std::lock_guard lock(StateLock);
    row->Data->CheckThreadId = id;
}

} // namespace

void TmainForm::TimerStatusTimer()
{
    TThreadListView *const list = ThreadsListView;

    // 1 to 3. Queue, preview position and speed.
    qsizetype queued = 0;
    qsizetype previews = 0;
    QString speed;
    {
        std::lock_guard lock(StateLock);
        queued = DownloadQueue ? DownloadQueue->size() : 0;
        previews = PreviewList ? PreviewList->size() : 0;
        speed = SpeedText;
    }
    StatusPanels[1]->setText(QStringLiteral("PicsToDownload: ") + QString::number(queued));
    StatusPanels[2]->setText(QStringLiteral("Viewing: ") + QString::number(PreviewIndex + 1) +
                             QLatin1Char('/') + QString::number(previews));
    StatusPanels[0]->setText(IfThenText(!speed.isEmpty(), speed + QStringLiteral(" kB/s"), QString()));

    // 4 and 5. Free space where the picture on view lies, and the running
    // time, which starts again from 0 when the 32-bit tick count wraps.
    QString spaceText;
    try {
        spaceText = remainingSpaceText();
    } catch (...) {
        spaceText.clear();
    }
    const quint32 minutes = quint32(GetTickCount() - StartTick) / 1000 / 60;
    StatusPanels[6]->setText(
        spaceText + QStringLiteral(" //") +
        QString::asprintf("%d hrs and %d mins ON", int(minutes / 60), int(minutes % 60)));

    // Pictures waiting for their back-off are asked for once it has run out.
    StartDueDownloads();

    // 6. Deletion sweep, last row first. A row stays while a check holds it:
    // one that shows "checking..", or one started but not yet at its first step.
    for (int i = list->rowCount() - 1; i >= 0; --i) {
        TThreadRow *row = list->row(i);
        bool remove;
        {
            std::lock_guard lock(StateLock);
            remove = row->Data->MarkedForDeletion && row->Data->Status != StatusChecking &&
                     row->Data->ChecksRunning.load() == 0;
        }
        if (remove)
            delete row; // the record goes with the row's last reference
        else
            list->RefreshRowToolTip(row); // the latest trouble with its pictures
    }

    // 7. Scheduling.
    if (list->rowCount() == 0 || CheckingStopped)
        return;
    const int count = list->rowCount();
    for (int i = 0; i < count; ++i) {
        TThreadRow *row = list->row(i);
        TchanThread &record = *row->Data;
        bool due;
        QString status;
        {
            std::lock_guard lock(StateLock);
            if (record.Status == StatusChecking || record.Status == StatusGone)
                continue;
            // Whole seconds since the end of the last check, across a wrap of the tick count.
            const quint32 elapsed = quint32(GetTickCount() - record.LastChecked) / 1000;
            due = elapsed > quint32(record.CheckInterval);
            status = due ? QString(StatusToCheck)
                         : QString::number(qint64(record.CheckInterval) - qint64(elapsed)) +
                               QStringLiteral(" secs");
            record.Status = status;
        }
        if (due) {
            // A worker the system refuses to start is tried again at the next
            // tick; the timer reports nothing.
            try {
                startCheck(row);
            } catch (const TError &) {
            }
        }
        // A check started here may already have moved on; its own row texts
        // are posted to this thread and arrive after this one.
        row->setSubItem(2, status);
    }
}

void TmainForm::Checkthread1Click()
{
    TThreadListView *const list = ThreadsListView;
    if (list->selectedRows().isEmpty())
        return;
    TThreadRow *row = list->focusedRow();
    if (!row)
        return;
    {
        std::lock_guard lock(StateLock);
        if (row->Data->Status == StatusChecking || row->Data->Status == StatusGone)
            return;
        row->Data->Status = StatusToCheck;
    }
    startCheck(row);
}
