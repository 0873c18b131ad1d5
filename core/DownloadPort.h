// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QList>
#include <QString>

#include "core/Tpictodownload.h"

// What a page check asks of the downloads without knowing them: the watch
// folder does not include the download folder. The window installs the
// dispatcher's port before it creates the shared lists, so every check that
// runs finds one. Any thread may call the port.
class TDownloadPort
{
public:
    virtual ~TDownloadPort() = default;
    // A check is about to use folder: temporary files a crash or a kill left
    // there go, the first time a run uses it.
    virtual void FolderInUse(const QString &folder) = 0;
    // A check's new pictures, to be downloaded in their order; false, with
    // none queued, once the downloads have been released (shutdown).
    virtual bool Enqueue(const QList<TDownloadQueueEntry> &entries) = 0;
};

// Installs port (not owned; it lives as long as the process). Window's thread,
// before any check runs.
void SetDownloadPort(TDownloadPort *port);

// The installed port. Any thread, once installed.
TDownloadPort &DownloadPort();
