// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QObject>
#include <QUrl>

// Hands an address (a web page, a folder, a file) to the desktop's opener,
// xdg-open, which starts the user's browser, file manager or picture program.
// The opener gets none of this program's descriptors but the standard three,
// and default signal handling: no connection, lock or pipe of ours lives on in
// a program the user started, whatever library opened it without
// close-on-exec. On Windows the counterpart is ShellExecute.
//
// Any thread; returns at once. The opener runs on its own; a thread of ours
// only waits for it to end so that it leaves no zombie. False when it could
// not be started (no xdg-open installed).
bool OpenWithDesktop(const QUrl &url);

// Makes QDesktopServices::openUrl use OpenWithDesktop for web pages and local
// files, for as long as the handler object lives. Window's thread.
class TDesktopOpener final : public QObject
{
    Q_OBJECT

public:
    explicit TDesktopOpener(QObject *parent = nullptr);
    ~TDesktopOpener() override;

public slots:
    void open(const QUrl &url);
};
