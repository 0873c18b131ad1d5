// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "core/PreviewList.h"

#include <utility>

#include "util/AssignShared.h"

TPreviewList PreviewList;

void TPreviewList::Open()
{
    QStringList gone;
    std::shared_ptr<TPreviewObserver> observer; // an earlier run's, let go
    std::lock_guard lock(m_lock);
    gone.swap(m_paths);
    observer.swap(m_observer);
    m_alive = true;
}

void TPreviewList::Release()
{
    QStringList gone; // freed after the lock is let go
    std::shared_ptr<TPreviewObserver> observer;
    std::lock_guard lock(m_lock);
    gone.swap(m_paths);
    observer.swap(m_observer);
    m_alive = false;
}

bool TPreviewList::Append(const QString &path)
{
    std::lock_guard lock(m_lock);
    if (!m_alive)
        return false;
    m_paths.append(path);
    if (m_observer)
        m_observer->PreviewAppended(path);
    return true;
}

void TPreviewList::SetObserver(std::shared_ptr<TPreviewObserver> observer)
{
    std::shared_ptr<TPreviewObserver> before; // released after the lock is let go
    std::lock_guard lock(m_lock);
    before.swap(m_observer);
    if (!m_alive)
        return;
    m_observer = std::move(observer);
    if (m_observer)
        for (const QString &path : std::as_const(m_paths))
            m_observer->PreviewAppended(path);
}

bool TPreviewList::Restore(const QStringList &paths)
{
    std::lock_guard lock(m_lock);
    if (!m_alive)
        return false;
    AssignShared(m_paths, paths + m_paths);
    return true;
}

qsizetype TPreviewList::Count() const
{
    std::lock_guard lock(m_lock);
    return m_paths.size();
}

QString TPreviewList::At(qsizetype index) const
{
    std::lock_guard lock(m_lock);
    return index >= 0 && index < m_paths.size() ? m_paths.at(index) : QString();
}

QStringList TPreviewList::Paths() const
{
    QStringList copy; // an array of its own: the list is changed in place under the lock
    std::lock_guard lock(m_lock);
    copy.reserve(m_paths.size());
    for (const QString &path : m_paths)
        copy.append(path);
    return copy;
}

TPreviewList::TRemoved TPreviewList::RemoveNearest(const QString &path, qsizetype index)
{
    std::lock_guard lock(m_lock);
    TRemoved removed;
    for (qsizetype i = 0; i < m_paths.size(); ++i)
        if (m_paths.at(i) == path && (removed.at < 0 || qAbs(i - index) < qAbs(removed.at - index)))
            removed.at = i;
    if (removed.at >= 0) {
        m_paths.removeAt(removed.at);
        if (m_observer)
            m_observer->PreviewRemoved(path);
    }
    removed.left = m_paths.size();
    return removed;
}
