// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <mutex>

#include <QStringList>

// How many recent folders are kept, and read from and written to settings.ini.
inline constexpr qsizetype MaxRecentFolders = 15;

// The download folders used last, most recent first: the add dialog offers
// them, settings.ini keeps them between runs.
//
// Threading: the window's thread uses it, but every call is one step under
// the list's own lock, so another thread may read it too.
class TRecentFolders final
{
public:
    TRecentFolders() = default;
    TRecentFolders(const TRecentFolders &) = delete;
    TRecentFolders &operator=(const TRecentFolders &) = delete;

    // The folders, in a list of their own.
    QStringList Folders() const;
    // Replaces the folders (at most MaxRecentFolders are kept).
    void Set(const QStringList &folders);
    // Puts folder on top, without a duplicate (letter case counts), dropping
    // the least recently used one beyond MaxRecentFolders.
    void Remember(const QString &folder);

private:
    mutable std::mutex m_lock;
    QStringList m_folders;
};

// The recent folders of the program.
extern TRecentFolders RecentFolders;
