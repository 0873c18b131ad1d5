// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// While it lives, takes the file, http and https URLs the program hands to
// the desktop's opener (QDesktopServices::openUrl) instead of the desktop.
// The window's thread.
class TUrlCatcher final : public QObject
{
    Q_OBJECT

public:
    TUrlCatcher();
    ~TUrlCatcher() override;

    QList<QUrl> urls; // in the order asked

public slots:
    void open(const QUrl &url) { urls.append(url); }
};
