// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/mUnit.h"
#include "core/SharedState.h"
#include "watch/TchanThread.h"
#include "download/DownloadQueue.h"
#include "tests/support/FakeClock.h"
#include "tests/support/SharedListCopies.h"
#include "util/TickCount.h"
#include "watch/ThreadListView.h"

// Helpers for the tests that drive the thread list of a real main window.

// The clock of the tests' windows, which the tests set.
inline const std::shared_ptr<TFakeClock> FakeClock = std::make_shared<TFakeClock>();
inline std::atomic<quint32> &FakeNow = FakeClock->Ticks;

// A record's fields, copied at once.
struct TRecordCopy
{
    QStringList Links;
    QString Status;
    quint32 LastChecked = 0;
    bool MarkedForDeletion = false;
};

inline TRecordCopy copyOf(const TchanThread &record)
{
    const TchanThread::TState state = record.State();
    return {record.Links(), state.Status, state.LastChecked, state.MarkedForDeletion};
}

// The record as a check that ended at lastChecked left it, showing status.
inline void setRecord(TchanThread &record, const QString &status, quint32 lastChecked)
{
    record.EndCheck(QString(), lastChecked, QString(), false);
    record.SetStatus(status);
}

inline QStringList queuedUrls()
{
    return DownloadQueue.Urls();
}

// The main window with its settings file in dir, and its status timer
// stopped, so that only the test drives TimerStatusTimer.
class TWatchWindow final
{
public:
    explicit TWatchWindow(const QTemporaryDir &dir)
    {
        TRunOptions run{dir.filePath(QStringLiteral("settings.ini"))};
        run.Clock = FakeClock;
        form = new TmainForm(run);
        form->TimerStatus->stop();
    }

    // Waits for every check worker to end, then removes the window.
    ~TWatchWindow()
    {
        waitForChecks();
        delete form;
    }

    TThreadListView *list() const { return form->ThreadsListView; }

    // True once no check worker holds a row; their reports are delivered then.
    bool waitForChecks(int timeoutMs = 15000)
    {
        const bool done = QTest::qWaitFor(
            [&] {
                for (int i = 0; i < list()->RowCount(); ++i)
                    if (list()->Row(i)->Data->ChecksRunning.load() > 0)
                        return false;
                return true;
            },
            timeoutMs);
        // Every report was posted before its worker lowered the count.
        QCoreApplication::processEvents(); // delivers the reports posted so far
        return done;
    }

    TThreadRow *addThread(const QString &url, const QString &folder, qint32 checkInterval = 30)
    {
        return form->Threads().AppendThread(url, folder, checkInterval);
    }

    // Makes row the selected and focused one, as a click would.
    void focus(TThreadRow *row) { list()->setCurrentItem(row); }

    TmainForm *form;
};
