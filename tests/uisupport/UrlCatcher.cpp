// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "UrlCatcher.h"

#include <QDesktopServices>
#include <QStringList>

namespace {

const QStringList CaughtSchemes = {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};

} // namespace

TUrlCatcher::TUrlCatcher()
{
    for (const QString &scheme : CaughtSchemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

TUrlCatcher::~TUrlCatcher()
{
    for (const QString &scheme : CaughtSchemes)
        QDesktopServices::unsetUrlHandler(scheme);
}
