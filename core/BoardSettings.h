// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>

#include "net/InternetClient.h"

// The board's settings the checks and downloads use, read at start from
// settings.ini ([Board]) and the run's options, and fixed for the run. The
// window holds them; a check gets a copy when it starts and gives each
// picture it queues the client options to ask with, so no worker reads a
// setting another thread holds. A plain value: any thread, each its own copy.
struct TBoardSettings
{
    // Base URL of the image server: the links of a thread page under it are
    // its pictures. Empty (the built-in default): the links with a picture's
    // extension are (watch/PictureLinkRule.h).
    QString ImageHostBaseUrl;
    // How its pages and pictures are asked for: the User-Agent (settings.ini;
    // empty: the internet client's own default), the limits and the
    // authorities trusted (the run's).
    TClientOptions Client;
};
