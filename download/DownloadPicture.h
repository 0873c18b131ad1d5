// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "util/TickCount.h"

class Tpictodownload;

// The download worker: one attempt at one picture, on the dispatcher's worker
// thread.
//
// Threading contract:
// - Only the dispatcher's worker (TDispatcher) runs it, for the entry it
//   takes next, one attempt at a time.
// - It writes its record's BytesDone and TotalSize; the record's retry state
//   through the download queue, the picture's trouble note, PreviewList and
//   the download status (the progress bar and the speed), each behind its
//   own lock or atomic; it shows the server's file name through
//   RunOnWindowAndWait, holding no lock while it waits for the window.
// - It reads CancelRequested before the request, before the file is created
//   and before every read of the body.
// - Every attempt ends in one of three ways (DecideAttemptEnd): finished,
//   retry later (the entry waits for its back-off, at least as long as the
//   attempt took) or cancelled.
//
// The body goes to a temporary file of its own in the picture's folder that
// is given the picture's name only when the download is complete and on the
// disk, so a file under a picture's name always stands for a finished
// picture, after a power cut too.

// Fetches one picture into its folder and records how the attempt ended.
// False when it was cancelled. The download worker.
// clock: the one back-offs and the speed are counted by.
bool DownloadPicture(std::shared_ptr<Tpictodownload> item, const TTickClock &clock);

// The speed text of a download: whole kibibytes written per second since the
// start tick, written by ShortDecimalText; empty below 1 KiB. No value when no
// millisecond has passed yet (the text then keeps its value).
std::optional<QString> DownloadSpeedText(quint32 bytesWritten, quint32 elapsedMs);
