// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QString>

#include "download/DownloadPicture.h"

// The pictures whose bodies came whole, on their way to their names: a thread
// of its own (the finisher) waits until each file is on the disk, names it and
// records its attempt's end (StorePictures), in the order they came, while the
// download worker already fetches the next one. A picture's flushes on a disk
// take longer than fetching a small picture on a fast link (0.66 ms for 50 KB
// on an ext4 disk, against 0.15 ms on loopback, bench/connections); the
// finisher takes all that wait at once, so pictures that came meanwhile share
// the disk's work.
//
// A picture handed over counts as finished only once it has its name; its
// file stays locked until then, so no sweep takes it. Cancel and shutdown let
// the finisher go on: a picture that came whole is never lost, and a file the
// program leaves behind unnamed at its exit (after ExitWaitMs) is swept as a
// temporary file by the next run.
//
// Threading: Take, WaitUntilNoneMayTake, TakeSpare and DropSpares, the
// download worker; IsHoldingPictures, any thread. The callbacks run on the finisher's
// thread, holding no lock of it.
class TPictureFinisher final
{
public:
    // stored runs after the ends of each batch are recorded, before IsHoldingPictures
    // can turn false; idle each time after it has turned false.
    TPictureFinisher(std::function<void()> stored, std::function<void()> idle);
    TPictureFinisher(const TPictureFinisher &) = delete;
    TPictureFinisher &operator=(const TPictureFinisher &) = delete;

    // Takes picture (moved from) for storing. Waits while MaxHeld pictures or
    // MaxHeldBytes are held. False, with picture left as it was, when no
    // thread can be started: the caller stores it itself.
    bool Take(TFetchedPicture &picture);

    // Waits until no picture held may end under name in folder (MayTakeName).
    void WaitUntilNoneMayTake(const QString &folder, const QString &name);

    // A spare temporary file made ahead in folder, if there is one. A file
    // created while the finisher's flushes write the folder and its inodes
    // waits for those writes (0.3 to 0.5 ms on an ext4 disk, longer than
    // fetching a small picture on a fast link); so the finisher makes spares
    // in the folder of each batch before its flushes, twice as many as the
    // batch has pictures and two more (up to MaxSpares), for the pictures
    // fetched meanwhile.
    std::unique_ptr<TPartFile> TakeSpare(const QString &folder);
    // Removes the spare files: nothing is fetched for now (nothing is due,
    // or an attempt was cancelled).
    void DropSpares();

    // Pictures are held: waiting, or being stored.
    bool IsHoldingPictures() const { return m_held.load() > 0; }

    // Pictures held at once, waiting and being stored. They bound what the
    // end of the program waits for (ExitWaitMs): each holds an open file and
    // bytes still to reach the disk. A picture is always taken when none is
    // held.
    static constexpr size_t MaxHeld = 32;
    static constexpr quint64 MaxHeldBytes = 16 * 1024 * 1024;
    static constexpr size_t MaxSpares = 32;

private:
    [[noreturn]] void run();
    bool mayTake(const QString &folder, const QString &name) const;
    void makeSpares(const QString &folder, size_t wanted);

    const std::function<void()> m_stored;
    const std::function<void()> m_idle;
    mutable std::mutex m_lock;
    std::condition_variable m_came;                   // a picture came (the finisher waits)
    std::condition_variable m_moved;                  // pictures were stored (the worker waits)
    bool m_started = false;                           // guarded by m_lock
    std::deque<TFetchedPicture> m_waiting;            // guarded by m_lock
    std::vector<TFetchedPicture> m_storing;           // guarded by m_lock; the finisher's batch
    quint64 m_heldBytes = 0;                          // guarded by m_lock
    std::atomic<size_t> m_held{0};                    // written under m_lock
    QString m_sparesFolder;                           // guarded by m_lock
    std::vector<std::unique_ptr<TPartFile>> m_spares; // guarded by m_lock; in m_sparesFolder
};
