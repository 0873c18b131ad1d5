// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include "store/SessionStore.h"

// What session_writer writes, and so what tst_sessionstore expects back
// after killing it: one thread, then steps of three changes each.

inline constexpr quint64 WriterThreadId = 7;

inline TSavedThread WriterThread()
{
    TSavedThread thread;
    thread.id = WriterThreadId;
    thread.url = QStringLiteral("http://127.0.0.1/res/7.html");
    thread.folder = QStringLiteral("/tmp/pictures");
    return thread;
}

inline QString WriterLink(qint64 step)
{
    return QStringLiteral("http://127.0.0.1/src/%1.jpg").arg(step);
}

// Step i: a link, the thread's status, a layout value, in this order.
inline void QueueWriterStep(TSessionStore &store, qint64 step)
{
    store.AppendLinks(WriterThreadId, {WriterLink(step)});
    TSavedThreadState state;
    state.status = QString::number(step);
    store.SetThreadState(WriterThreadId, state);
    store.PutLayout(QStringLiteral("step"), QByteArray::number(step));
}
