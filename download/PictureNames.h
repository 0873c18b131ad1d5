// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>
#include <QStringList>

// What a picture's file may be called. Pure, any thread.

// A name any file can carry, whatever the file system: not empty, not "." or
// "..", no slash, no NUL.
bool IsSavableName(const QString &name);

// A server's name is used for the file only when it is a plain name: not
// empty, not "." or "..", no slash, no control character (below U+0020,
// U+007F, or the C1 range U+0080..U+009F), no leading dot (a hidden file), not
// of the temporary-file pattern, and not "file.dat" (the name servers give
// when they have none). Otherwise the picture keeps the name its URL gives.
bool IsPlainServerName(const QString &name);

// The names a picture is given, tried in their order: the name chosen (the
// server's or the URL's), then the URL's when it differs and any file can
// carry it. Once they are taken, numbered names beside the last one follow.
QStringList PlainNames(const QString &chosen, const QString &urlName);

// "123 (2).jpg" for "123.jpg", "name (2)" for a name without an extension.
QString NumberedName(const QString &name, int number);

// True when name is a numbered name beside base ("123 (7).jpg" for "123.jpg").
bool IsNumberedName(const QString &name, const QString &base);
