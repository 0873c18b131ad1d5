// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "core/RecentFolders.h"

TRecentFolders RecentFolders;

QStringList TRecentFolders::Folders() const
{
    QStringList copy; // an array of its own: the list is changed in place under the lock
    std::lock_guard lock(m_lock);
    for (const QString &folder : m_folders)
        copy.append(folder);
    return copy;
}

void TRecentFolders::Set(const QStringList &folders)
{
    QStringList kept = folders.first(std::min(folders.size(), MaxRecentFolders));
    std::lock_guard lock(m_lock);
    m_folders.swap(kept);
}

void TRecentFolders::Remember(const QString &folder)
{
    std::lock_guard lock(m_lock);
    const qsizetype known = m_folders.indexOf(folder);
    if (known >= 0)
        m_folders.removeAt(known);
    m_folders.insert(0, folder);
    if (m_folders.size() > MaxRecentFolders)
        m_folders.removeLast();
}
