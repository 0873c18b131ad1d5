// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QStringList>

#include "core/PreviewList.h"

// A list with storage of its own: the workers change the records' lists in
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
    return PreviewList.Paths();
}
