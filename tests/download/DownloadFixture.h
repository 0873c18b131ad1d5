// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTest>

#include "core/SharedState.h"
#include "core/Tpictodownload.h"
#include "download/Dispatcher.h"
#include "download/DownloadPicture.h"
#include "download/DownloadQueue.h"
#include "download/DownloadStatus.h"
#include "core/PreviewList.h"
#include "tests/support/FakeClock.h"
#include "tests/support/SharedStateFixture.h"
#include "util/TickCount.h"

// Shared-state helpers of the download tests.
namespace dltest {

// How the pictures the tests queue are asked for; the defaults unless a test
// sets others (ResetState puts them back).
inline TClientOptions TestClient;

// The shared state as a window's start leaves it, reporting to port, and the
// tests' client options as they come.
inline void ResetState(TWindowPort *port)
{
    TestClient = TClientOptions();
    ResetSharedState(port);
}

// Appends one picture to the queue, as a page check does (without dispatching).
inline std::shared_ptr<Tpictodownload> Enqueue(const QString &url, const QString &folder,
                                               std::shared_ptr<TPictureTrouble> trouble = nullptr,
                                               const TClientOptions &client = TestClient)
{
    auto item = std::make_shared<Tpictodownload>(url, folder, std::move(trouble), nullptr, client);
    DownloadQueue.Append({{url, item}});
    return item;
}

inline QStringList Previewed()
{
    return PreviewList.Paths();
}

inline int QueueCount()
{
    return int(DownloadQueue.Count());
}

inline std::shared_ptr<Tpictodownload> QueueHead()
{
    const QList<TDownloadQueueEntry> entries = DownloadQueue.Entries();
    return entries.isEmpty() ? nullptr : entries.first().Item;
}

// The speed the download status gives now; empty while none comes.
inline QString CurrentSpeedText()
{
    const TDownloadStatus::TSnapshot status = DownloadStatus().Read();
    return status.elapsedMs > 0 ? DownloadSpeedText(status.bytes, status.elapsedMs).value_or(QString()) : QString();
}

// Waits, with the event loop running, until no download worker is left.
inline bool WaitForWorkers(int timeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (Dispatcher().IsWorking() && clock.elapsed() < timeoutMs)
        QTest::qWait(5);
    return !Dispatcher().IsWorking();
}

// Moves the dispatcher's time for the length of a test: its clock stands
// still until the test moves it on.
class TMovedTime final
{
public:
    explicit TMovedTime(quint32 start = 1000000) : m_clock(std::make_shared<TFakeClock>(start)), m_start(start)
    {
        Dispatcher().SetClock(m_clock);
    }
    ~TMovedTime() { Dispatcher().SetClock(SystemTicks()); }
    Q_DISABLE_COPY_MOVE(TMovedTime)

    quint32 now() const { return m_clock->Now(); }
    void advance(quint32 ms) { m_clock->Ticks += ms; }
    // Milliseconds moved since the start.
    quint32 elapsed() const { return m_clock->Now() - m_start; }

private:
    const std::shared_ptr<TFakeClock> m_clock;
    const quint32 m_start;
};

// The worker looks at the queue again, as it does when the earliest waiting
// entry falls due (the tests move the tick count, not the clock it sleeps
// on). Returns once the attempts it started have ended.
inline bool StatusTick()
{
    Dispatcher().Wake();
    return WaitForWorkers();
}

// An entry's retry state.
inline TDownloadQueue::TRetryState RetryStateOf(const Tpictodownload &item)
{
    return DownloadQueue.RetryStateOf(item);
}

// Every entry of a folder, hidden ones included.
inline QStringList FolderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

inline QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Bytes that differ from one picture to the next.
inline QByteArray PictureBytes(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = quint32(seed) * 2654435761u + 1;
    for (char &c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    return bytes;
}

} // namespace dltest
