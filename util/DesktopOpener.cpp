// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/DesktopOpener.h"

#include <csignal>
#include <system_error>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDesktopServices>

#include "util/Log.h"

namespace {

constexpr const char *Opener = "xdg-open";
const char *const Schemes[] = {"http", "https", "file"};

// Waits for the child to end, off the caller's thread.
void ReapLater(pid_t pid)
{
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error &error) {
        qCWarning(lcUtil) << "no thread waits for" << Opener
                          << "- it stays a zombie until the program ends:" << error.what();
    }
}

} // namespace

bool OpenWithDesktop(const QUrl &url)
{
    // An address the opener could read as an option never leaves here.
    QByteArray address = url.toEncoded();
    if (address.isEmpty() || address.startsWith('-'))
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // A session of its own: a Ctrl+C or a hang-up meant for this program
    // does not end the browser it started.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    QByteArray program(Opener);
    char *argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, Opener, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        qCWarning(lcUtil) << "cannot start" << Opener << "-" << qt_error_string(result);
        return false;
    }
    ReapLater(pid);
    return true;
}

TDesktopOpener::TDesktopOpener(QObject *parent) : QObject(parent)
{
    for (const char *scheme : Schemes)
        QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
}

TDesktopOpener::~TDesktopOpener()
{
    for (const char *scheme : Schemes)
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

void TDesktopOpener::open(const QUrl &url)
{
    OpenWithDesktop(url);
}
