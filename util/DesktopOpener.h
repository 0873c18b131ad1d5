// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <sys/types.h>

#include <vector>

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>
#include <QUrl>

// Hands an address (a web page, a folder, a file) to the desktop's opener,
// xdg-open, which starts the user's browser, file manager or picture program.
// The opener gets none of this program's descriptors but the standard three,
// and default signal handling: no connection, lock or pipe of ours lives on in
// a program the user started, whatever library opened it without
// close-on-exec. On Windows the counterpart is ShellExecute.
//
// An opener that cannot be started (no xdg-open installed) or that fails
// (ends with another status than 0 within OpenerVerdictMs) is reported in a
// message box over the window that owns the handler, with the reason.

// How long the window waits to hear whether an opener failed. A failing
// xdg-open (no program for the address, a file that is not there) ends at
// once; one that still runs by then has started a program, which may run for
// hours (xdg-open waits for it on some desktops): it is taken as opened.
inline constexpr int OpenerVerdictMs = 5000;

// Makes QDesktopServices::openUrl use xdg-open for web pages and local
// files, for as long as the handler object lives; parent: the window whose
// boxes report a failed opening.
//
// Window's thread only. open returns at once: the opener runs on its own,
// and the window's thread looks whether it has ended (waitpid without
// waiting) every few milliseconds until OpenerVerdictMs has passed; a thread
// of ours then waits for it to end so that it leaves no zombie.
class TDesktopOpener final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDesktopOpener)

public:
    explicit TDesktopOpener(QObject *parent = nullptr);
    ~TDesktopOpener() override;

public slots:
    void open(const QUrl &url);

private:
    struct TRunning
    {
        pid_t pid;
        QUrl url;
        QDeadlineTimer verdictDue;
    };

    void lookAtRunning();
    void report(const QString &text);

    std::vector<TRunning> m_running;
    QTimer m_lookTimer;
};
