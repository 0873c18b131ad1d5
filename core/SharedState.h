// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>
#include <functional>

#include <QString>

class QObject;
class TchanThread;

// Process-wide state shared by the main window and the worker threads: the
// flags, and the window's mailbox through which the workers reach it. The
// shared lists are objects with their own locks (core/PreviewList.h,
// core/RecentFolders.h, download/DownloadQueue.h), as are the watched
// threads' records (watch/TchanThread.h).
//
// Threading contract:
// - CreateSharedLists, ReleaseSharedLists and ForgetWindow run on the
//   window's thread; PostToWindow and RunOnWindowAndWait on any thread.
// - The calls posted for the window wait in a list under a mutex of their
//   own, which also guards which window they go to; a TMailbox
//   (core/Mailbox.h) wakes the window's thread to take them. Nothing else is
//   called with that mutex held.
// - The flags are atomics, read without a lock.
// - StartTick belongs to the window's thread (the viewer's position and
//   picture are the window's TViewer's).

// What the workers ask of the main window. Called on the window's thread only,
// through PostToWindow.
class TWindowPort
{
public:
    virtual ~TWindowPort() = default;
    virtual QObject *context() = 0;
    // The download status (download/DownloadStatus.h) changed while the
    // window was not watching it.
    virtual void DownloadStatusChanged() = 0;
    // The row of record (a watched thread's, watch/TchanThread.h) is to
    // show what the record holds now; nothing when it has no row.
    virtual void ThreadChanged(const TchanThread *record) = 0;
    // Modal box with the name a server gave a picture.
    virtual void ShowServerFileName(const QString &name) = 0;
};

extern quint32 StartTick;
extern std::atomic<bool> CancelRequested;
extern std::atomic<bool> CheckingStopped;

// Opens PreviewList and makes port the window the workers report to (none:
// no window; nothing posted is delivered).
void CreateSharedLists(TWindowPort *port);
// Releases PreviewList and forgets the window: from then on nothing posted
// reaches a window, and what waits is dropped.
void ReleaseSharedLists();
// The window port goes: nothing posted reaches it any more.
void ForgetWindow(TWindowPort *port);

// Runs fn on the window's thread, unless there is no window or shutdown has
// released the shared state. Callable from any thread.
void PostToWindow(std::function<void(TWindowPort &)> fn);

// Like PostToWindow, but waits until fn has run or the window dropped it
// (window gone, shutdown). Never call it from the window's thread.
void RunOnWindowAndWait(std::function<void(TWindowPort &)> fn);
