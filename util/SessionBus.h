// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

// Whether this session has a bus to ask: its address in the environment
// (DBUS_SESSION_BUS_ADDRESS), or the user's bus socket in XDG_RUNTIME_DIR.
// Without either, Qt would start its D-Bus thread and libdbus a bus of its own
// through X11 (dbus-launch), which no service of the session listens on. Any
// thread.
bool SessionBusConfigured();
