// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "app/QuitSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "app/Log.h"

namespace {

// Carries a signal from its handler to the event loop through a pipe: the handler writes a byte,
// the notifier wakes on the read end, and readPipe drains it and emits quitRequested. Handler and
// object share the pipe's ends as atomics, set before the handlers go in and cleared after the
// former ones are back.
const int QuitSignalNumbers[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's ends; -1 while no object is installed.
std::atomic<int> pipeRead{-1};
std::atomic<int> pipeWrite{-1};
struct sigaction previous[std::size(QuitSignalNumbers)];

void onQuitSignal(int)
{
    // The handler can interrupt code that is about to read errno, and write may change it.
    const int saved = errno;
    const int fd = pipeWrite.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1); // a full pipe has the news already
    }
    errno = saved;
}

} // namespace

TQuitSignals::TQuitSignals(QObject *parent) : QObject(parent)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcApp) << "no pipe for the quit signals, they end the program at once:"
                         << qt_error_string(errno);
        return; // the signals keep their default
    }
    pipeRead = ends[0];
    pipeWrite = ends[1];
    m_notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TQuitSignals::readPipe);

    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are restarted where the system allows it, and do not
    // fail with EINTR.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(QuitSignalNumbers); ++i)
        sigaction(QuitSignalNumbers[i], &action, &previous[i]);
}

TQuitSignals::~TQuitSignals()
{
    // No pipe was made, so no handler was installed and there is none to put back.
    if (pipeRead < 0)
        return;
    for (size_t i = 0; i < std::size(QuitSignalNumbers); ++i)
        sigaction(QuitSignalNumbers[i], &previous[i], nullptr);
    // The notifier goes before its descriptor is closed, so it never watches a closed or reused
    // number.
    delete m_notifier;
    close(pipeWrite.exchange(-1));
    close(pipeRead.exchange(-1));
}

void TQuitSignals::readPipe()
{
    char bytes[64];
    // Empties the pipe, so several signals that came together end in one quitRequested. The read
    // end does not block: once empty, read returns -1 and the loop ends.
    while (read(pipeRead, bytes, sizeof bytes) > 0) {
    }
    emit quitRequested();
}
