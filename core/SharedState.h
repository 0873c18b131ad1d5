// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include <QList>
#include <QString>
#include <QStringList>

#include "core/Tpictodownload.h"

class QObject;
class TchanThread;

// Process-wide state shared by the main window and the worker threads. The
// shared lists are objects with their own locks (core/PreviewList.h,
// core/RecentFolders.h, download/DownloadQueue.h); what is left here:
//
// Threading contract:
// - StateLock guards SpeedText, WindowPort and every TchanThread record
//   (except its ChecksRunning counter).
// - CreateSharedLists and ReleaseSharedLists, on the window's thread, open
//   and release PreviewList and the window's mailbox; a worker finds
//   SharedStateAlive() false under the lock once released and leaves the
//   shared state alone.
// - The flags are atomics, read without the lock.
// - The calls posted for the window wait in a list under a mutex of their own,
//   taken after StateLock, never before it; a TMailbox (core/Mailbox.h) wakes
//   the window's thread to take them.
// - StartTick belongs to the window's thread (the viewer's position and
//   picture are the window's TViewer's).

// What the workers ask of the main window. Called on the window's thread only,
// through PostToWindow.
class TWindowPort
{
public:
    virtual ~TWindowPort() = default;
    virtual QObject *context() = 0;
    // maximum < 0: size unknown, show activity only.
    virtual void ShowDownloadProgress(int maximum, int position) = 0;
    // The row of record (a watched thread's, watch/TchanThread.h) is to
    // show what the record holds now; nothing when it has no row.
    virtual void ThreadChanged(const TchanThread *record) = 0;
    // Modal box with the name a server gave a picture.
    virtual void ShowServerFileName(const QString &name) = 0;
};

extern std::mutex StateLock;

extern quint32 StartTick;
extern std::atomic<bool> CancelRequested;
extern std::atomic<bool> CheckingStopped;
extern QString SpeedText;

// The window the workers report to; set by the window, cleared at shutdown.
extern TWindowPort *WindowPort;

// True between CreateSharedLists and ReleaseSharedLists. Call with StateLock held.
bool SharedStateAlive();

// Opens PreviewList, empties SpeedText and makes port the window the workers
// report to; the state is alive.
void CreateSharedLists(TWindowPort *port);
// Releases PreviewList and forgets the window: from then on workers leave
// the shared state alone.
void ReleaseSharedLists();

// Runs fn on the window's thread, unless there is no window or shutdown has
// released the shared state. Callable from any thread; must not be called with
// StateLock held.
void PostToWindow(std::function<void(TWindowPort &)> fn);

// Like PostToWindow, but waits until fn has run or the window dropped it
// (window gone, shutdown). Never call it from the window's thread.
void RunOnWindowAndWait(std::function<void(TWindowPort &)> fn);
