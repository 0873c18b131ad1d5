#pragma once

#include <atomic>

#include <QString>

// One queued picture. The download queue owns it; the download worker holds a
// reference for the length of its attempt, so the record outlives a queue that
// shutdown released. Url and Folder never change after creation; the two
// counters are written by the worker and read by the dispatcher on any thread.
class Tpictodownload final
{
public:
    Tpictodownload(QString url, QString folder) : Url(std::move(url)), Folder(std::move(folder)) {}

    const QString Url;
    const QString Folder; // with a trailing '/'
    std::atomic<qint32> BytesDone{0};
    std::atomic<qint32> TotalSize{0};

    // Finished: a complete download, or marked 1/1 (file already there, picture gone).
    bool finished() const
    {
        const qint32 done = BytesDone.load();
        return done != 0 && done == TotalSize.load();
    }

    // Marks an entry that needs no download.
    void markFinished()
    {
        TotalSize = 1;
        BytesDone = 1;
    }
};
