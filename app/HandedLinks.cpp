// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "app/HandedLinks.h"

#include <QMimeData>

#include "app/Log.h"

namespace {

const QString UriListType = QStringLiteral("text/uri-list");
const QString PlainTextType = QStringLiteral("text/plain");

// QChar::isLetter would also take letters such as "é", which no scheme may hold.
bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The length of the scheme text starts with (RFC 3986: a letter, then
// letters, digits, '+', '-' and '.'), its colon not counted; 0 for none.
qsizetype schemeLength(QStringView text)
{
    if (text.isEmpty() || !isAsciiLetter(text.front()))
        return 0;
    qsizetype n = 1;
    while (n < text.size() && (isAsciiLetter(text[n]) || (text[n] >= u'0' && text[n] <= u'9') ||
                               text[n] == u'+' || text[n] == u'-' || text[n] == u'.'))
        ++n;
    // The size is tested first: in "https" the loop runs to the end, and no character is left to
    // compare with the colon.
    return n < text.size() && text[n] == u':' ? n : 0;
}

// Control characters count as blanks too, so a NUL or an escape ends a word in LinksInText.
bool isBlank(QChar c)
{
    return c.unicode() <= u' ' || c.isSpace();
}

} // namespace

// Exactly MaxHandedLinks links of exactly MaxHandedLinkLength characters are still kept, and so is
// an empty list. The count is tested first and is the bound reported when both are broken.
TLinkBound CheckLinkBounds(const QStringList &links)
{
    if (links.size() > MaxHandedLinks)
        return TLinkBound::TooManyLinks;
    for (const QString &link : links)
        if (link.size() > MaxHandedLinkLength)
            return TLinkBound::LinkTooLong;
    return TLinkBound::Kept;
}

QStringList LinksOfUriList(QByteArrayView list)
{
    QStringList links;
    // The lines below are views into this string, so it has to live as long as the loop.
    const QString text = QString::fromUtf8(list);
    for (QStringView line : QStringView(text).tokenize(u'\n')) {
        // Lines of this format end in CR LF; splitting at the LF leaves the CR, which trimmed()
        // takes off.
        line = line.trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#'))
            links.append(line.toString());
    }
    return links;
}

QStringList LinksInText(QStringView text)
{
    QStringList links;
    qsizetype n = 0;
    while (n < text.size()) {
        while (n < text.size() && isBlank(text[n]))
            ++n;
        const qsizetype begin = n;
        while (n < text.size() && !isBlank(text[n]))
            ++n;
        const QStringView word = text.mid(begin, n - begin);
        const qsizetype scheme = schemeLength(word);
        if (scheme > 0 && word.mid(scheme + 1).startsWith(u"//"))
            links.append(word.toString());
    }
    return links;
}

bool HasUrlScheme(QStringView text)
{
    return schemeLength(text) > 0;
}

QStringList DroppedLinks(const QMimeData &data)
{
    const bool asList = data.hasFormat(UriListType);
    if (!asList && !data.hasFormat(PlainTextType))
        return {};
    const QByteArray bytes = data.data(asList ? UriListType : PlainTextType);
    // The size is tested on the raw bytes, before any decoding or splitting makes further copies
    // of them.
    if (bytes.size() > MaxDroppedTextBytes) {
        qCInfo(lcApp) << "a drop of" << bytes.size() << "bytes refused, over" << MaxDroppedTextBytes;
        return {};
    }
    const QStringList links = asList ? LinksOfUriList(bytes) : LinksInText(QString::fromUtf8(bytes));
    if (CheckLinkBounds(links) != TLinkBound::Kept) {
        qCInfo(lcApp) << "a drop of" << links.size() << "links refused, over" << MaxHandedLinks
                      << "or one over" << MaxHandedLinkLength << "characters";
        return {};
    }
    return links;
}
