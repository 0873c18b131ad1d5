// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "watch/HomeFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "util/FileNames.h"

QString HomeFolder()
{
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty())
        return DecodeFileName(home);
    // As the shell does without HOME.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return DecodeFileName(found->pw_dir);
}

QString ExpandHome(const QString &folder, const QString &home)
{
    if (home.isEmpty() || !folder.startsWith(QLatin1Char('~')))
        return folder;
    if (folder.size() > 1 && folder[1] != QLatin1Char('/'))
        return folder;
    QString base = home;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (folder.size() == 1)
        return base;
    // "~/x" in a home of "/" is "/x", not "//x".
    return (base == QLatin1String("/") ? QString() : base) + folder.mid(1);
}
