// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "watch/ThreadInput.h"

#include <QUrl>

#include "util/WebSchemes.h"
#include "util/myUtils.h"

namespace {

// A blank, a control character or other white space (a no-break space that
// came along with a pasted link).
bool isBlank(QStringView character)
{
    return HoldsBlankOrControl(character) || character.front().isSpace();
}

} // namespace

QString TrimBlanks(const QString &text)
{
    const QStringView view(text);
    qsizetype begin = 0;
    qsizetype end = view.size();
    while (begin < end && isBlank(view.sliced(begin, 1)))
        ++begin;
    while (end > begin && isBlank(view.sliced(end - 1, 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool IsThreadUrl(const QString &url)
{
    if (HoldsBlankOrControl(url))
        return false;
    const QUrl parsed(url, QUrl::TolerantMode);
    return parsed.isValid() && !WebScheme(parsed.scheme().toStdString()).empty() && !parsed.host().isEmpty();
}

TThreadInputFault CheckThreadInput(QString &url, QString &folder)
{
    // A URL pasted from a terminal or a chat often brings a line break or
    // blanks along; they are no part of it.
    url = TrimBlanks(url);
    folder = TrimBlanks(folder);
    if (folder.isEmpty() || url.isEmpty())
        return TThreadInputFault::Missing;
    if (HoldsLineBreak(folder))
        return TThreadInputFault::FolderLineBreak;
    if (!IsThreadUrl(url))
        return TThreadInputFault::NotThreadUrl;
    return TThreadInputFault::None;
}
