// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

// The files of a kept session as the tests of keeping it look at them.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

#include "store/SessionStore.h"

inline void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The file's bytes; "(none)" when it cannot be read.
inline QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// The session kept at path, read back by a store of its own.
inline TSavedSession ReadStore(const QString &path)
{
    TSessionStore store(path);
    TSessionStore::TOpened opened = store.Open();
    [&] { QCOMPARE(int(opened.status), int(TSessionStore::TOpenStatus::Opened)); }();
    store.Close();
    return opened.session;
}

inline QStringList ThreadUrls(const TSavedSession &session)
{
    QStringList urls;
    for (const TSavedThread &thread : session.threads)
        urls.append(thread.url);
    return urls;
}
