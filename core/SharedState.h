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

// Process-wide state shared by the main window and the worker threads.
//
// Threading contract:
// - StateLock guards PreviewList, DownloadQueue, SpeedText, WindowPort and
//   every TchanThread record (except its ChecksRunning counter).
// - PreviewList and DownloadQueue are created by FormCreate and released by
//   FormClose under the lock and set to null; a worker tests them under the
//   lock and leaves them alone once they are null.
// - The flags are atomics, read without the lock.
// - The calls posted for the window wait in a list under a mutex of their own,
//   taken after StateLock, never before it; a TMailbox (core/Mailbox.h) wakes
//   the window's thread to take them.
// - RecentFolders and StartTick belong to the window's thread (the viewer's
//   position and picture are the window's TViewer's).
// - ImageHostBaseUrl and UserAgent are set at start-up, before any worker runs; workers read
//   it under the lock while the shared state is alive.

struct TDownloadQueueEntry
{
    QString Url;
    std::shared_ptr<Tpictodownload> Item;
};
using TDownloadQueue = QList<TDownloadQueueEntry>;

// What the workers ask of the main window. Called on the window's thread only,
// through PostToWindow.
class TWindowPort
{
public:
    virtual ~TWindowPort() = default;
    virtual QObject *context() = 0;
    // maximum < 0: size unknown, show activity only.
    virtual void ShowDownloadProgress(int maximum, int position) = 0;
    // Sets one sub-item of the row that holds record (no-op if it has none).
    virtual void SetThreadRowText(const TchanThread *record, int subItem, const QString &text) = 0;
    // Modal box with the name a server gave a picture.
    virtual void ShowServerFileName(const QString &name) = 0;
};

extern std::mutex StateLock;

extern std::unique_ptr<QStringList> PreviewList;
extern std::unique_ptr<TDownloadQueue> DownloadQueue;
extern std::unique_ptr<QStringList> RecentFolders;
// How many recent folders are kept, and read from and written to settings.ini.
inline constexpr qsizetype MaxRecentFolders = 15;
extern quint32 StartTick;
extern std::atomic<bool> CancelRequested;
extern std::atomic<bool> CheckingStopped;
extern QString SpeedText;

// The window the workers report to; set by the window, cleared at shutdown.
extern TWindowPort *WindowPort;

// Base URL of the image server: the links of a thread page under it are its
// pictures. Empty (the built-in default): the links with a picture's
// extension are (watch/PictureLinkRule.h).
extern QString ImageHostBaseUrl;
inline constexpr const char *DefaultImageHostBaseUrl = "";

// User-Agent sent with every request; empty: the internet client's own
// default. settings.ini may set it at start. Read by workers like
// ImageHostBaseUrl.
extern QString UserAgent;

// True while the shared lists exist. Call with StateLock held.
bool SharedStateAlive();

// Creates PreviewList and DownloadQueue empty, empties SpeedText and makes
// port the window the workers report to; all under StateLock.
void CreateSharedLists(TWindowPort *port);
// Releases the two lists and forgets the window, under StateLock: from then on
// workers leave the shared state alone.
void ReleaseSharedLists();

// Runs fn on the window's thread, unless there is no window or shutdown has
// released the shared state. Callable from any thread; must not be called with
// StateLock held.
void PostToWindow(std::function<void(TWindowPort &)> fn);

// Like PostToWindow, but waits until fn has run or the window dropped it
// (window gone, shutdown). Never call it from the window's thread.
void RunOnWindowAndWait(std::function<void(TWindowPort &)> fn);
