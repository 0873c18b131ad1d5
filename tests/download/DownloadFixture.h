#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTest>

#include "app/SharedState.h"
#include "download/DownloadPicture.h"
#include "download/Tpictodownload.h"

// Shared-state helpers of the download tests. The lists are read and written
// under StateLock, as the workers do.
namespace dltest {

// The shared state as FormCreate leaves it, reporting to port.
inline void ResetSharedState(TWindowPort *port)
{
    CreateSharedLists(port);
    CheckingStopped = false;
    CancelRequested = false;
    DownloadBusy = false;
}

// Appends one picture to the queue, as a page check does (without dispatching).
inline std::shared_ptr<Tpictodownload> Enqueue(const QString &url, const QString &folder)
{
    auto item = std::make_shared<Tpictodownload>(url, folder);
    std::lock_guard lock(StateLock);
    DownloadQueue->append({url, item});
    return item;
}

inline QStringList Previewed()
{
    std::lock_guard lock(StateLock);
    return PreviewList ? *PreviewList : QStringList();
}

inline int QueueCount()
{
    std::lock_guard lock(StateLock);
    return DownloadQueue ? int(DownloadQueue->size()) : -1;
}

inline std::shared_ptr<Tpictodownload> QueueHead()
{
    std::lock_guard lock(StateLock);
    return DownloadQueue && !DownloadQueue->isEmpty() ? DownloadQueue->first().Item : nullptr;
}

inline QString CurrentSpeedText()
{
    std::lock_guard lock(StateLock);
    return SpeedText;
}

// Waits, with the event loop running, until no download worker is left.
inline bool WaitForWorkers(int timeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (RunningDownloadWorkers() > 0 && clock.elapsed() < timeoutMs)
        QTest::qWait(5);
    return RunningDownloadWorkers() == 0;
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
