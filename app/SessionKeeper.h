// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include <QByteArray>
#include <QMap>
#include <QMessageBox>
#include <QObject>
#include <QString>

#include "app/SessionRestore.h"
#include "net/InternetClient.h"
#include "store/SessionStore.h"
#include "util/TickCount.h"

class QTimer;
class TSessionFeed;
class TmainForm;

// The session kept between runs ("Keep watched threads between runs",
// [Session] KeepThreads in settings.ini), owned by the window for the run.
//
// Start opens the store (store/SessionStore.h, the file SessionFileFor names)
// and reads it back on a worker thread of its own (util/WorkerThreads.h),
// which also makes the records (SessionRestore.h) and posts them to the
// window's mailbox (PostToWindow). There they join the models: the threads
// after the rows there are, the queued pictures and the preview list; the
// window's layout comes back; and from then on every change of the models
// goes to the store (SessionFeed.h), as does the layout when it changes
// (looked at twice a second). A store another copy holds is left alone and
// the run keeps nothing; a bad one has been set aside by the store. Either
// is told in one line in a box that waits for no answer, as are writes that
// begin to fail (the store tries them again) and the store giving up this
// run's changes after them (looked at with the layout).
//
// The layout is kept under these keys: "geometry" (the window's size and
// place, QWidget::saveGeometry), "compact" (F2's layout, "1"), "splitter"
// (QSplitter::saveState), "viewMode" ("actual" or "fit"), "slideshowSeconds",
// "panelColor" ("#rrggbb"; empty: the designed colour) and "viewerIndex" (the
// viewer's place in the preview list).
//
// At the close, with the setting on, the store writes what is queued and
// closes; with it off, the store's files are removed (those another copy
// holds are not touched). With the setting off all the run, nothing is
// opened or written.
//
// Threading: every call on the window's thread. The worker touches only the
// store and what it makes; Close and the destructor wait for it.
class TSessionKeeper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSessionKeeper)

public:
    // form: the window, which outlives the keeper; path: the store's file;
    // client and clock: the run's.
    TSessionKeeper(TmainForm &form, QString path, TClientOptions client, TClock clock);
    ~TSessionKeeper() override;

    // The setting at the start, or turned on: opens the store and restores it
    // off the window's thread (once a run).
    void Start();
    // The store's file.
    const QString &Path() const { return m_path; }
    // The session is read back and the run's changes go to it.
    bool IsKeeping() const { return m_feeding; }

    // The window closes (its shared lists released): keep, the setting now.
    void Close(bool keep);

    // What the layout holds now, by the keys above.
    QMap<QString, QByteArray> Layout() const;

private:
    void restoreOnWorker();
    void takeRestored(TSessionRestore &restored);
    void tell(const TSessionRestore &restored);
    void applyLayout(const QMap<QString, QByteArray> &layout);
    void putChangedLayout();
    void lookAtWrites();
    void showBox(QMessageBox::Icon icon, const QString &text);
    void waitForWorker();

    TmainForm &m_form;
    const QString m_path;
    const TClientOptions m_client;
    const TClock m_clock;
    const std::shared_ptr<TSessionStore> m_store;
    const std::shared_ptr<TSessionFeed> m_feed;
    QTimer *m_layoutTimer;
    QMap<QString, QByteArray> m_putLayout; // as the store has it
    bool m_started = false;
    bool m_feeding = false;     // the store is open and the models tell it their changes
    bool m_toldFailing = false; // the writes fail, and the user has been told
    bool m_toldGaveUp = false;

    std::mutex m_workerLock;
    std::condition_variable m_workerDone;
    bool m_workerRunning = false;
};
