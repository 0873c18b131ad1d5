// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the signals that ask a program to end (SIGTERM from kill or a logout,
// SIGINT from Ctrl+C in a terminal, SIGHUP when the terminal or session goes)
// into quitRequested on the window's thread, so that the program closes as it
// does when the user confirms the close: settings written, downloads
// cancelled, temporary files removed. The handler itself only writes a byte
// into a pipe, as a signal handler may; the window's event loop reads it. On
// Windows the counterpart is the console control handler and
// WM_QUERYENDSESSION.
//
// Window's thread. One object at a time; it installs the handlers and puts the
// previous ones back when it goes.
class TQuitSignals final : public QObject
{
    Q_OBJECT

public:
    explicit TQuitSignals(QObject *parent = nullptr);
    ~TQuitSignals() override;
    Q_DISABLE_COPY_MOVE(TQuitSignals)

signals:
    void quitRequested();

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};
