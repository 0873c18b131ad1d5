// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include "core/SharedState.h"
#include "download/DownloadQueue.h"
#include "download/DownloadStatus.h"

// The program's shared state as a new window's start leaves it, for a test
// that has no window: the preview list and the download queue open and
// empty, the download status watched by no one, checking on, nothing
// cancelled, and port the window the workers report to. A test with a window
// gets all of it from the window's start.
inline void ResetSharedState(TWindowPort *port)
{
    CreateSharedLists(port);
    DownloadQueue.Open();
    DownloadStatus().Forget(); // as a new window's download panel does
    CheckingStopped = false;
    CancelRequested = false;
}
