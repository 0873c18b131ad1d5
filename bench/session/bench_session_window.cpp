// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The window's longest frame while it restores a kept session of THREADS
// threads (5,000) of LINKS picture links (300) and while it saves changes to
// it, beside the sqlite3 shell reading the same file in the same run. A
// timer of 1 ms on the window's thread notes the largest gap between two of
// its ticks: the longest the window did not answer.
//
// Restoring: from the window's making (the store read back on a worker,
// the rows and the models filled on the window's thread) until its rows are
// in, and a second after. Saving: for two seconds, each tick of the status
// timer's pace (500 ms) a worker thread changes every thread's validators
// and appends a link to a hundred of them, as a burst of checks would; the
// gap of the ticks meanwhile.
//
//     bench_session_window [THREADS [LINKS]]

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "SessionBench.h"
#include "app/SessionKeeper.h"
#include "app/Settings.h"
#include "app/mUnit.h"
#include "core/SharedState.h"
#include "store/SessionStore.h"
#include "watch/ThreadWatcher.h"

namespace {

// The largest gap between two ticks of a 1 ms timer on this thread.
class TFrameWatch final
{
public:
    TFrameWatch()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double now = ElapsedMs(m_clock);
            m_longestMs = std::max(m_longestMs, now - m_lastMs);
            m_lastMs = now;
        });
    }
    void Start()
    {
        m_clock.start();
        m_lastMs = 0;
        m_longestMs = 0;
        m_timer.start();
    }
    double LongestMs() const { return m_longestMs; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_lastMs = 0;
    double m_longestMs = 0;
};

// Runs the event loop for ms.
void Run(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void WriteSession(const QString &path, int threads, int links)
{
    TSessionStore store(path);
    store.Open();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int id = 1; id <= threads; ++id) {
        TSavedThread thread;
        thread.id = quint64(id);
        thread.url = QStringLiteral("http://127.0.0.1:1/board/thread/%1").arg(id);
        thread.folder = QStringLiteral("/home/user/Pictures/board/%1").arg(id);
        // Checked just now, every hour: no check comes due while it runs.
        thread.state.interval = 3600;
        thread.state.lastCheckedUtcMs = now;
        for (int i = 0; i < links; ++i)
            thread.pictureLinks.append(
                QStringLiteral("http://127.0.0.1:1/board/%1/%2%3.jpg").arg(id).arg(1700000000000 + i).arg(i));
        store.PutThread(std::move(thread));
    }
    store.Close();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int threads = args.size() > 1 ? args[1].toInt() : 5000;
    const int links = args.size() > 2 ? args[2].toInt() : 300;
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("settings.ini"));
    QFile ini(settings);
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[Session]\nKeepThreads=1\n") < 0)
        return 1;
    ini.close();
    const QString session = SessionFileFor(settings);
    std::printf("window with a kept session of %d threads of %d links\n", threads, links);
    std::fflush(stdout);
    WriteSession(session, threads, links);
    std::printf(
        "  sqlite3 reading every link in order: %.0f ms; every thread: %.0f ms\n",
        TimeShellCommand(session, QStringLiteral("SELECT thread_id, url FROM links ORDER BY thread_id, seq")),
        TimeShellCommand(session, QStringLiteral("SELECT * FROM threads ORDER BY seq")));

    TFrameWatch frames;
    QElapsedTimer restore;
    restore.start();
    auto form = std::make_unique<TmainForm>(TRunOptions(settings));
    const double madeMs = ElapsedMs(restore);
    form->show();
    frames.Start();
    while (!form->Session().IsKeeping())
        Run(10);
    const double restoredMs = ElapsedMs(restore);
    Run(1000);
    std::printf(
        "  restoring: the window made in %.0f ms, its rows in after %.0f ms (%d rows); longest frame %.1f "
        "ms\n",
        madeMs, restoredMs, form->Threads().Model().Count(), frames.LongestMs());

    // The changes come from a thread of their own, as a check worker's do.
    frames.Start();
    const TThreadModel &model = form->Threads().Model();
    std::vector<std::shared_ptr<TchanThread>> records;
    for (int row = 0; row < model.Count(); ++row)
        records.push_back(model.At(row));
    int changes = 0;
    double burstMs = 0;
    for (int round = 0; round < 4; ++round) {
        std::thread burst([&] {
            QElapsedTimer timer;
            timer.start();
            for (size_t row = 0; row < records.size(); ++row) {
                records[row]->SetValidators(QByteArray::number(round), "Mon, 02 Mar 2026 10:00:00 GMT");
                ++changes;
                if (row % (records.size() / 100 + 1) == 0) {
                    const QStringList more = {
                        QStringLiteral("http://127.0.0.1:1/new/%1/%2.jpg").arg(row).arg(round)};
                    records[row]->ClaimLinks(records[row]->Links().size(), more);
                    ++changes;
                }
            }
            burstMs = std::max(burstMs, ElapsedMs(timer));
        });
        Run(500);
        burst.join();
    }
    std::printf(
        "  saving: %d changes in 4 bursts from a worker, 500 ms apart (the longest burst %.0f ms); longest "
        "frame %.1f ms\n",
        changes, burstMs, frames.LongestMs());
    std::fflush(stdout);
    form->CloseOnSignal();
    form.reset();
    return 0;
}
