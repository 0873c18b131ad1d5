// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "core/DownloadPort.h"

#include <atomic>
#include <cassert>

namespace {

std::atomic<TDownloadPort *> installed{nullptr};

} // namespace

void SetDownloadPort(TDownloadPort *port)
{
    installed.store(port, std::memory_order_release);
}

TDownloadPort &DownloadPort()
{
    TDownloadPort *port = installed.load(std::memory_order_acquire);
    assert(port && "the window installs the download port before any check runs");
    return *port;
}
