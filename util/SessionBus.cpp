// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/SessionBus.h"

#include <sys/stat.h>

#include <QByteArray>
#include <QtGlobal>

bool SessionBusConfigured()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    struct stat info;
    return runtimeDir.startsWith('/') && ::stat((runtimeDir + "/bus").constData(), &info) == 0 &&
           S_ISSOCK(info.st_mode);
}
