// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QtGlobal>

// The download's progress bar values on their way to the window. The latest
// values are kept here and at most one update is pending on the window's
// thread at any time; that update shows whatever values are latest when it
// runs, and keeps the next one back for a short while (15 ms), after which
// values that changed meanwhile are shown. maximum < 0: the size is unknown.
// Any thread may call these.

// Only keeps the position (it may be called with StateLock held) and, when
// post is set, returns true if the caller must call PostDownloadProgress
// afterwards, without StateLock held.
bool StoreDownloadPosition(int position, bool post = true);
void PostDownloadProgress();

// Keep the values and post them unless an update is pending; not with
// StateLock held.
void ReportDownloadProgress(int maximum, int position);

// The same for the position after each piece, except that it also waits for
// a short interval since the last update, so a fast download wakes the window
// only a few dozen times a second. The next ReportDownloadProgress shows a
// position held back here.
void ReportDownloadPosition(int position);

// The progress bar's range for one attempt, in KiB. A body of unknown size
// shows a busy bar while it comes in; every end of such an attempt gives the
// bar a range again so that it stops its busy animation: the size once the
// download is complete, otherwise an empty bar.
class TProgressRange final
{
public:
    explicit TProgressRange(int maximum) : m_maximum(maximum) { ReportDownloadProgress(maximum, 0); }
    ~TProgressRange()
    {
        if (m_maximum < 0)
            ReportDownloadProgress(0, 0);
    }
    Q_DISABLE_COPY_MOVE(TProgressRange)

    void Show(int position) { ReportDownloadProgress(m_maximum, position); }
    // A download of unknown size is complete: the bar is full at its size.
    void Complete(int size)
    {
        m_maximum = size;
        ReportDownloadProgress(size, size);
    }

private:
    int m_maximum;
};
