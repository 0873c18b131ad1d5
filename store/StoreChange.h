// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <variant>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "store/SavedSession.h"

// One change to a session, as the store queues it for its writer: a value,
// moved from the caller's thread to the writer's.
namespace StoreChange {

struct TPutThread
{
    TSavedThread thread;
};
struct TSetThreadState
{
    quint64 id;
    TSavedThreadState state;
};
struct TRemoveThread
{
    quint64 id;
};
struct TAppendLinks
{
    quint64 threadId;
    QStringList links;
};
struct TPutQueueEntry
{
    TSavedQueueEntry entry;
};
struct TRemoveQueueEntry
{
    quint64 id;
};
struct TAppendPreview
{
    QString path;
};
struct TRemovePreview
{
    QString path;
};
struct TPutLayout
{
    QString key;
    QByteArray value;
};

} // namespace StoreChange

using TStoreChange =
    std::variant<StoreChange::TPutThread, StoreChange::TSetThreadState, StoreChange::TRemoveThread,
                 StoreChange::TAppendLinks, StoreChange::TPutQueueEntry, StoreChange::TRemoveQueueEntry,
                 StoreChange::TAppendPreview, StoreChange::TRemovePreview, StoreChange::TPutLayout>;
