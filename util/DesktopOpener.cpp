// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/DesktopOpener.h"

#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QWidget>

#include "util/Log.h"
#include "util/PlainBox.h"

namespace {

constexpr const char *Opener = "xdg-open";
const char *const Schemes[] = {"http", "https", "file"};
// How often the window's thread looks whether a running opener has ended:
// a waitpid that does not wait, a few microseconds.
constexpr int LookEveryMs = 50;

// Waits for the child to end, off the caller's thread.
void reapLater(pid_t pid)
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

// Starts the opener for address, without its descriptors above the standard
// three and in a session of its own: its pid, or -1 with posix_spawnp's
// error in error.
pid_t startOpener(QByteArray address, int &error)
{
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
    error = posix_spawnp(&pid, Opener, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// The address as the user knows it: a local file's path, else the URL.
QString shownAddress(const QUrl &url)
{
    return url.toDisplayString(QUrl::PreferLocalFile);
}

QString notStartedText(const QUrl &url, int error)
{
    if (error == ENOENT)
        return TDesktopOpener::tr("Cannot open %1: the program that opens it, xdg-open, is not installed "
                                  "(it comes with the package xdg-utils).")
            .arg(shownAddress(url));
    return TDesktopOpener::tr("Cannot open %1: xdg-open cannot be started: %2.")
        .arg(shownAddress(url), qt_error_string(error));
}

// What xdg-open's exit status means, as its manual page says; empty for
// another status.
QString exitStatusMeaning(int exitStatus)
{
    switch (exitStatus) {
    case 1:
        return TDesktopOpener::tr("an error in its command line");
    case 2:
        return TDesktopOpener::tr("it does not exist");
    case 3:
        return TDesktopOpener::tr("no program to open it with was found");
    case 4:
        return TDesktopOpener::tr("the program that opens it failed");
    default:
        return QString();
    }
}

// The words for an opener that ended with status (as waitpid gives it);
// empty where it succeeded.
QString failedText(const QUrl &url, int status)
{
    if (WIFSIGNALED(status))
        return TDesktopOpener::tr("Cannot open %1: xdg-open was ended by signal %2.")
            .arg(shownAddress(url))
            .arg(WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 0)
        return QString();
    const int exitStatus = WEXITSTATUS(status);
    const QString meaning = exitStatusMeaning(exitStatus);
    if (meaning.isEmpty())
        return TDesktopOpener::tr("Cannot open %1: xdg-open ended with status %2.")
            .arg(shownAddress(url))
            .arg(exitStatus);
    return TDesktopOpener::tr("Cannot open %1: xdg-open ended with status %2 (%3).")
        .arg(shownAddress(url))
        .arg(exitStatus)
        .arg(meaning);
}

} // namespace

TDesktopOpener::TDesktopOpener(QObject *parent) : QObject(parent)
{
    for (const char *scheme : Schemes)
        QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    m_lookTimer.setInterval(LookEveryMs);
    connect(&m_lookTimer, &QTimer::timeout, this, &TDesktopOpener::lookAtRunning);
}

TDesktopOpener::~TDesktopOpener()
{
    for (const char *scheme : Schemes)
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    for (const TRunning &running : m_running)
        reapLater(running.pid);
}

void TDesktopOpener::open(const QUrl &url)
{
    // An address the opener could read as an option never leaves here (the
    // schemes handled here never encode so).
    const QByteArray address = url.toEncoded();
    if (address.isEmpty() || address.startsWith('-')) {
        qCWarning(lcUtil) << "not handed to" << Opener << "-" << address;
        return;
    }
    int error = 0;
    const pid_t pid = startOpener(address, error);
    if (pid < 0) {
        qCWarning(lcUtil) << "cannot start" << Opener << "-" << qt_error_string(error);
        report(notStartedText(url, error));
        return;
    }
    m_running.push_back({pid, url, QDeadlineTimer(OpenerVerdictMs)});
    if (!m_lookTimer.isActive())
        m_lookTimer.start();
}

// Each opener that has ended is reported if it failed; one still running
// once its verdict is due is left to a thread that waits for it.
void TDesktopOpener::lookAtRunning()
{
    for (auto it = m_running.begin(); it != m_running.end();) {
        int status = 0;
        const pid_t ended = waitpid(it->pid, &status, WNOHANG);
        const bool stillRunning = ended == 0 || (ended < 0 && errno == EINTR);
        if (stillRunning && !it->verdictDue.hasExpired()) {
            ++it;
            continue;
        }
        if (stillRunning)
            reapLater(it->pid);
        const QString failure = ended == it->pid ? failedText(it->url, status) : QString();
        if (!failure.isEmpty())
            qCWarning(lcUtil) << Opener << "failed for" << it->url << "- status" << status;
        it = m_running.erase(it);
        if (!failure.isEmpty())
            report(failure);
    }
    if (m_running.empty())
        m_lookTimer.stop();
}

// A box that does not wait for its answer: the opening's command has long
// returned, and this runs from the timer.
void TDesktopOpener::report(const QString &text)
{
    auto *owner = qobject_cast<QWidget *>(parent());
    if (!owner)
        owner = QApplication::activeWindow();
    auto *box = new TPlainBox(QMessageBox::Warning, QCoreApplication::translate("Quorvex", "Quorvex"), text,
                              QMessageBox::Ok, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
