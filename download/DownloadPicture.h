// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "util/TickCount.h"
#include <QString>

#include "download/PartFile.h"

class TPictureFinisher;
class Tpictodownload;

// The download worker: one attempt at one picture, on the dispatcher's worker
// thread; the picture's name, once its body came whole, on the finisher's.
//
// Threading contract:
// - Only the dispatcher's worker (TDispatcher) runs DownloadPicture, for the
//   entry it takes next, one attempt at a time. An attempt whose body came
//   whole hands its file to the finisher (download/PictureFinisher.h), which
//   runs StorePictures on its own thread while the worker takes the next
//   entry; without a finisher the attempt stores its picture itself.
// - Both write the record's BytesDone and TotalSize; the record's retry state
//   through the download queue, the picture's trouble note and PreviewList,
//   each behind its own lock or atomic. The worker alone sets the download
//   status (the progress bar and the speed) and shows the server's file name
//   through RunOnWindowAndWait, holding no lock while it waits for the window.
// - The worker reads CancelRequested before the request, before the file is
//   created and before every read of the body. A body that came whole is
//   stored whatever comes: Cancel and shutdown never lose it.
// - Every attempt ends in one of three ways (DecideAttemptEnd): finished,
//   retry later (the entry waits for its back-off, at least as long as the
//   attempt held the worker) or cancelled; the end is recorded once, by
//   whoever ends it.
//
// The body goes to a temporary file of its own in the picture's folder that
// is given the picture's name only when the download is complete and on the
// disk, so a file under a picture's name always stands for a finished
// picture, after a power cut too.

// Fetches one picture into its folder and records how the attempt ended, or
// hands its complete body to finisher (none: stores it here). False when it
// was cancelled. clock: the one back-offs and the speed are counted by. The
// download worker.
bool DownloadPicture(std::shared_ptr<Tpictodownload> item, const TClock &clock,
                     TPictureFinisher *finisher = nullptr);

// A picture whose body came whole into its temporary file, written and on its
// way to the disk, waiting for its name.
struct TFetchedPicture
{
    std::shared_ptr<Tpictodownload> item;
    std::unique_ptr<TPartFile> file;
    QString name;        // the name chosen: the server's or the URL's
    QString urlName;     // the URL's
    bool sized = false;  // the size was announced
    quint32 written = 0; // the body's bytes
    quint32 heldMs = 0;  // how long the fetch held the download worker
    TClock clock;        // what its attempt counted by, for the end's back-off
};

// True when picture may end under name in its folder (ends in '/'): the
// name chosen, the URL's, or one numbered beside it. Any thread.
bool MayTakeName(const TFetchedPicture &picture, const QString &folder, const QString &name);

// Stores pictures, in their order: their files on the disk first, then each
// under its name, then the folders' names on the disk, then each in the
// preview list with its attempt's end recorded. Pictures that came together
// share the disk's work this way. Returns once every end is recorded. The
// finisher, or the download worker without one.
void StorePictures(std::vector<TFetchedPicture> &pictures);

// The speed text of a download: whole kibibytes written per second since the
// start tick, written by ShortDecimalText; empty below 1 KiB. No value when no
// millisecond has passed yet (the text then keeps its value).
std::optional<QString> DownloadSpeedText(quint32 bytesWritten, quint32 elapsedMs);
