// The status timer: status-bar panels, the removal of rows marked for
// deletion and the scheduling of checks; and the "Check thread" command. All
// run on the window's thread.

#include "app/mUnit.h"

#include <algorithm>
#include <charconv>
#include <vector>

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
    return QStringLiteral("Remaining size on disc: ") + FormatSize(DriveSpace(picture, 1));
}

// Gives status the text, unless it has it already: most ticks change few of
// thousands of statuses, and a text made anew for each would cost more than
// the comparison.
void setStatus(QString &status, QLatin1StringView text)
{
    if (status != text)
        status = text;
}

// "<seconds> secs".
void setCountdown(QString &status, qint64 seconds)
{
    char text[32];
    char *end = std::to_chars(text, text + 20, seconds).ptr;
    for (const char c : {' ', 's', 'e', 'c', 's'})
        *end++ = c;
    setStatus(status, QLatin1StringView(text, end - text));
}

// Asks for a check of row's thread and stores its number in the record.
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
    StatusPanels[2]->setText(QStringLiteral("Viewing: ") + QString::number(Viewer().Index() + 1) +
                             QLatin1Char('/') + QString::number(previews));
    StatusPanels[0]->setText(IfThenText(!speed.isEmpty(), speed + QStringLiteral(" kB/s"), QString()));

    // 4 and 5. Free space where the picture on view lies, and the running
    // time, which starts again from 0 when the 32-bit tick count wraps.
    QString spaceText;
    try {
        spaceText = remainingSpaceText(Viewer().Index());
    } catch (...) {
        spaceText.clear();
    }
    const quint32 minutes = quint32(GetTickCount() - StartTick) / 1000 / 60;
    StatusPanels[6]->setText(
        spaceText + QStringLiteral(" //") +
        QString::asprintf("%d hrs and %d mins ON", int(minutes / 60), int(minutes % 60)));

    // Pictures waiting for their back-off are asked for once it has run out.
    Dispatcher().StartDue();

    // 6. Deletion sweep, last row first. A row stays while a check holds it:
    // one that shows "checking..", or one asked for that has not ended yet.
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
    }

    // 7. Scheduling. A row whose check is asked for and has not ended (it
    // waits for its turn in the check pool, or runs) keeps its status. Only
    // the records change here; the rows in view show them afterwards.
    if (list->rowCount() == 0 || CheckingStopped)
        return;
    const int count = list->rowCount();
    const quint32 now = GetTickCount();
    struct TDue
    {
        quint32 overdue; // seconds past the interval
        TThreadRow *row;
    };
    std::vector<TDue> due;
    for (int i = 0; i < count; ++i) {
        TThreadRow *row = list->row(i);
        TchanThread &record = *row->Data;
        std::lock_guard lock(StateLock);
        if (record.Status == StatusChecking || record.Status == StatusGone || record.ChecksRunning.load() > 0)
            continue;
        // Whole seconds since the end of the last check, across a wrap of the tick count.
        const quint32 elapsed = quint32(now - record.LastChecked) / 1000;
        if (elapsed > quint32(record.CheckInterval)) {
            due.push_back({elapsed - quint32(record.CheckInterval), row});
            setStatus(record.Status, StatusToCheck);
        } else {
            setCountdown(record.Status, qint64(record.CheckInterval) - qint64(elapsed));
        }
    }
    list->RefreshStatusInView();

    // The checks are asked for in the order their intervals ran out, so that
    // those that wait for their turn keep that order too. A check started
    // here may move on at once; its own row texts are posted to this thread
    // and arrive after the tick's.
    std::stable_sort(due.begin(), due.end(), [](const TDue &a, const TDue &b) { return a.overdue > b.overdue; });
    for (const TDue &check : due) {
        // A check the system refuses to start is tried again at the next
        // tick; the timer reports nothing.
        try {
            startCheck(check.row);
        } catch (const TError &) {
        }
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
