// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// A second process on a session, for tst_sessionstore:
//
//   session_writer write PATH LOG   opens the session and changes it without
//                                   end, a step a millisecond; after queuing
//                                   step i it appends "i ms" to LOG (ms on
//                                   the monotonic clock), until it is killed
//   session_writer open PATH        opens it, prints the status and cause
//   session_writer remove PATH      removes it
//
// Exit status: 0 done, 1 refused or failed, 2 wrong use.

#include <chrono>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>

#include "SessionWriterSteps.h"
#include "store/SessionStore.h"

namespace {

int WriteWithoutEnd(TSessionStore &store, const char *logPath)
{
    const TSessionStore::TOpened opened = store.Open();
    if (opened.status != TSessionStore::TOpenStatus::Opened)
        return 1;
    const int log = open(logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0)
        return 1;
    store.PutThread(WriterThread());
    for (qint64 step = 0;; ++step) {
        QueueWriterStep(store, step);
        const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
        const QByteArray line = QByteArray::number(step) + ' ' + QByteArray::number(ms) + '\n';
        if (write(log, line.constData(), size_t(line.size())) != line.size())
            return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    TSessionStore store(args[2]);
    if (args[1] == QLatin1String("write") && args.size() == 4)
        return WriteWithoutEnd(store, argv[3]);
    if (args[1] == QLatin1String("open")) {
        const TSessionStore::TOpened opened = store.Open();
        std::printf("%d %s\n", int(opened.status), qPrintable(opened.cause));
        return opened.status == TSessionStore::TOpenStatus::Opened ? 0 : 1;
    }
    if (args[1] == QLatin1String("remove"))
        return store.Remove() ? 0 : 1;
    return 2;
}
