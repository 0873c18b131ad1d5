// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "download/PictureFinisher.h"

#include <algorithm>
#include <iterator>
#include <system_error>
#include <thread>
#include <utility>

#include "core/Tpictodownload.h"

// Hands whole pictures from the download worker to one background thread that stores them in
// batches. Take queues a picture and wakes run, which moves the whole queue into m_storing, makes
// spare files, calls StorePictures without the lock, then lowers the held counts and wakes the
// waiters on m_moved. The counts cover queue and batch together, so Take stays limited until a
// batch is done.
TPictureFinisher::TPictureFinisher(std::function<void()> stored, std::function<void()> idle)
    : m_stored(std::move(stored)), m_idle(std::move(idle))
{
}

bool TPictureFinisher::Take(TFetchedPicture &picture)
{
    std::unique_lock lock(m_lock);
    if (!m_started) {
        try {
            // The thread is detached and run never returns, so this object has to outlive it. It
            // first blocks on m_lock, until Take waits or returns.
            std::thread(&TPictureFinisher::run, this).detach();
        } catch (const std::system_error &) {
            return false; // no thread now; the next picture tries again
        }
        m_started = true;
    }
    // With nothing held any size is taken, or a picture above MaxHeldBytes would wait forever: 20
    // MiB goes in alone, and the next picture waits until it is stored.
    m_moved.wait(lock, [&] {
        return m_held == 0 || (m_held < MaxHeld && m_heldBytes + picture.written <= MaxHeldBytes);
    });
    m_heldBytes += picture.written;
    m_waiting.push_back(std::move(picture));
    ++m_held;
    m_came.notify_one();
    return true;
}

bool TPictureFinisher::mayTake(const QString &folder, const QString &name) const
{
    // Needs m_lock held. The running batch counts too, as its pictures may not have their names
    // yet.
    const auto mayTakeName = [&](const TFetchedPicture &picture) {
        return MayTakeName(picture, folder, name);
    };
    return std::any_of(m_waiting.begin(), m_waiting.end(), mayTakeName) ||
           std::any_of(m_storing.begin(), m_storing.end(), mayTakeName);
}

void TPictureFinisher::WaitUntilNoneMayTake(const QString &folder, const QString &name)
{
    std::unique_lock lock(m_lock);
    m_moved.wait(lock, [&] { return !mayTake(folder, name); });
}

std::unique_ptr<TPartFile> TPictureFinisher::TakeSpare(const QString &folder)
{
    std::lock_guard lock(m_lock);
    if (m_spares.empty() || m_sparesFolder != folder)
        return nullptr;
    std::unique_ptr<TPartFile> spare = std::move(m_spares.back());
    m_spares.pop_back();
    return spare;
}

void TPictureFinisher::DropSpares()
{
    // Declared before the guard because locals are destroyed in reverse order.
    std::vector<std::unique_ptr<TPartFile>> spares; // removed once the lock is let go
    std::lock_guard lock(m_lock);
    spares.swap(m_spares);
}

void TPictureFinisher::makeSpares(const QString &folder, size_t wanted)
{
    std::vector<std::unique_ptr<TPartFile>> spares;
    {
        std::lock_guard lock(m_lock);
        if (m_sparesFolder != folder) {
            spares.swap(m_spares); // another folder's, removed below
            m_sparesFolder = folder;
        }
        // The min keeps the unsigned count from wrapping: 4 wanted with 10 at hand gives 0.
        wanted -= std::min(wanted, m_spares.size());
    }
    spares.clear();
    for (; wanted > 0; --wanted) {
        auto spare = std::make_unique<TPartFile>();
        if (spare->CreateSpare(folder) != TFileFault::None)
            break;
        spares.push_back(std::move(spare));
    }
    std::lock_guard lock(m_lock);
    if (m_sparesFolder == folder)
        std::move(spares.begin(), spares.end(), std::back_inserter(m_spares));
}

void TPictureFinisher::run()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_came.wait(lock, [this] { return !m_waiting.empty(); });
        // Everything that waits, in its order. The worker reads the batch's
        // names meanwhile (mayTake); storing changes nothing of them.
        m_storing.assign(std::make_move_iterator(m_waiting.begin()),
                         std::make_move_iterator(m_waiting.end()));
        m_waiting.clear();
        const QString folder = m_storing.front().item->Folder;
        // 3 pictures ask for 8 spares; 16 would ask for 34 and get 32.
        const size_t spares = std::min(2 * m_storing.size() + 2, MaxSpares);
        lock.unlock();
        makeSpares(folder, spares);
        StorePictures(m_storing);
        m_stored();
        lock.lock();
        for (const TFetchedPicture &picture : std::as_const(m_storing))
            m_heldBytes -= picture.written;
        m_held -= m_storing.size();
        m_storing.clear();
        m_moved.notify_all();
        if (m_held == 0) {
            // Take may queue a picture while the lock is open; the wait above tests m_waiting
            // before sleeping, so it is not missed.
            lock.unlock();
            m_idle();
            lock.lock();
        }
    }
}
