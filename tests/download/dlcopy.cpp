// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// One copy of the download code in a process of its own, for the test of two
// copies of the program that fetch the same picture into one folder:
//
//     dlcopy URL FOLDER
//
// Runs one attempt at the picture and tells by its exit status how the entry
// ended (see TCopyEnd); the trouble note it left, if any, goes to the
// standard output.

#include <cstdio>

#include <QCoreApplication>

#include "core/PreviewList.h"
#include "core/SharedState.h"
#include "core/Tpictodownload.h"
#include "dlcopy.h"
#include "download/DownloadPicture.h"
#include "download/DownloadQueue.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: dlcopy URL FOLDER\n");
        return CopyUsage;
    }
    CreateSharedLists(nullptr);
    DownloadQueue.Open();
    CheckingStopped = true; // the attempt's closing dispatch starts nothing more
    const auto trouble = std::make_shared<TPictureTrouble>();
    auto item = std::make_shared<Tpictodownload>(args[1], args[2], trouble);
    DownloadQueue.Append({{args[1], item}});
    DownloadPicture(item, *SystemTicks());

    const bool waiting = DownloadQueue.RetryStateOf(*item).waiting;
    const qsizetype previewed = PreviewList.Count();
    const QString note = trouble->Text();
    if (!note.isEmpty())
        std::printf("%s\n", note.toUtf8().constData());
    DownloadQueue.Release();
    ReleaseSharedLists();
    if (item->finished())
        return previewed > 0 ? CopyStored : CopyFinished;
    return waiting ? CopyWaiting : CopyUnfinished;
}
