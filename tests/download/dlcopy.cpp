// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The download code in a process of its own, for the tests of two copies of
// the program that fetch the same picture into one folder, and of what a
// picture's flushes and names do on the disk (under strace):
//
//     dlcopy URL FOLDER [URL...]
//
// One URL: runs one attempt at the picture, the way a lone download worker
// does (it stores the picture itself), and tells by its exit status how the
// entry ended (see TCopyEnd). More: queues them all and lets the dispatcher
// fetch them, its finisher storing them, until none is due; the exit status
// is CopyStored when every picture was stored, CopyWaiting when one waits.
// The trouble notes left, if any, go to the standard output.

#include <cstdio>

#include <QCoreApplication>

#include "core/PreviewList.h"
#include "core/SharedState.h"
#include "core/Tpictodownload.h"
#include "dlcopy.h"
#include "download/Dispatcher.h"
#include "util/WorkerThreads.h"
#include "download/DownloadPicture.h"
#include "download/DownloadQueue.h"

namespace {

TCopyEnd OneAttempt(const QString &url, const QString &folder)
{
    CheckingStopped = true; // the attempt's closing dispatch starts nothing more
    const auto trouble = std::make_shared<TPictureTrouble>();
    auto item = std::make_shared<Tpictodownload>(url, folder, trouble);
    DownloadQueue.Append({{url, item}});
    DownloadPicture(item, SystemTicks());
    const QString note = trouble->Text();
    if (!note.isEmpty())
        std::printf("%s\n", note.toUtf8().constData());
    if (item->finished())
        return PreviewList.Count() > 0 ? CopyStored : CopyFinished;
    return DownloadQueue.RetryStateOf(*item).waiting ? CopyWaiting : CopyUnfinished;
}

TCopyEnd Burst(const QStringList &urls, const QString &folder)
{
    QList<std::shared_ptr<TPictureTrouble>> troubles;
    QList<TDownloadQueueEntry> entries;
    for (const QString &url : urls) {
        troubles.append(std::make_shared<TPictureTrouble>());
        entries.append({url, std::make_shared<Tpictodownload>(url, folder, troubles.last())});
    }
    DownloadQueue.Append(entries);
    Dispatcher().Wake();
    if (!WaitForWorkerThreads(30000))
        return CopyUnfinished;
    bool waiting = false;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString note = troubles[i]->Text();
        if (!note.isEmpty())
            std::printf("%s\n", note.toUtf8().constData());
        waiting = waiting || DownloadQueue.RetryStateOf(*entries[i].Item).waiting;
    }
    if (PreviewList.Count() == entries.size())
        return CopyStored;
    return waiting ? CopyWaiting : CopyUnfinished;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: dlcopy URL FOLDER [URL...]\n");
        return CopyUsage;
    }
    CreateSharedLists(nullptr);
    DownloadQueue.Open();
    const QString folder = args.takeAt(2);
    args.removeFirst();
    const TCopyEnd end = args.size() == 1 ? OneAttempt(args.first(), folder) : Burst(args, folder);
    DownloadQueue.Release();
    ReleaseSharedLists();
    return end;
}
