// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <mutex>

#include <QStringList>

#include "core/SharedState.h"

// A list with storage of its own: the workers change the shared lists in
// place, so a test must not hold a shallow copy of one outside the lock.
inline QStringList ownCopy(const QStringList &list)
{
    QStringList copy;
    for (const QString &entry : list)
        copy.append(entry);
    return copy;
}

// PreviewList as it is now; empty once shutdown released it.
inline QStringList previewList()
{
    std::lock_guard lock(StateLock);
    return PreviewList ? ownCopy(*PreviewList) : QStringList();
}
