// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "watch/PageScan.h"

#include <cstring>
#include <string>
#include <utility>

#include <QSet>

#include "util/myUtils.h"
#include "watch/AnchorReader.h"
#include "watch/PictureLinkRule.h"

namespace {

bool isSet(const std::atomic<bool> *cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

} // namespace

bool IsNotFoundPage(std::string_view page)
{
    // glibc's memmem skips ahead by byte pairs, which beats a first-character
    // search on HTML, where '<' is everywhere.
    if (page.size() < NotFoundMarker.size())
        return false;
    return memmem(page.data(), page.size(), NotFoundMarker.data(), NotFoundMarker.size()) != nullptr;
}

bool IsGoneStatus(int status)
{
    return status == 404 || status == 410;
}

QStringList ScanPageLinks(std::string_view page, std::string_view pageUrl, std::string_view baseUrl,
                          const std::atomic<bool> *cancel, bool *cancelled)
{
    const TPictureLinkRule rule(pageUrl, baseUrl);
    if (!rule.CanCount())
        return {};

    QStringList found;
    size_t foundBytes = 0;
    // The last link added: its href as the page wrote it (the thumbnail's
    // anchor repeats the file's, and needs no resolving then), its address,
    // and its text (equal bytes need no decoding).
    std::string lastHref;
    std::string lastLink;
    QString lastText;
    std::string link;
    ReadAnchorHrefs(page, [&](std::string_view href) {
        if (isSet(cancel)) {
            if (cancelled)
                *cancelled = true;
            return false;
        }
        if (href == lastHref && !found.isEmpty())
            return true;
        if (href.size() > MaxLinkBytes || !rule.MayCount(href) || !rule.Take(href, link) ||
            link.size() > MaxLinkBytes)
            return true;
        if (link == lastLink)
            return true;
        lastHref = href;
        lastLink = link;
        QString text = QString::fromUtf8(link.data(), qsizetype(link.size()));
        if (text == lastText)
            return true;
        lastText = text;
        found.append(std::move(text));
        foundBytes += link.size();
        return found.size() < MaxPageLinks && foundBytes < MaxPageLinkBytes;
    });
    return found;
}

QStringList DecideNewLinks(const QStringList &found, const QStringList &links, const TFileExists &fileExists)
{
    QStringList fresh;
    if (links.size() > 2) {
        // Known-link rule: resume after the newest link that is already known.
        const QSet<QString> known(links.cbegin() + 2, links.cend());
        for (qsizetype n = found.size() - 1; n >= 0; --n) {
            if (known.contains(found[n]))
                break;
            fresh.append(found[n]);
        }
    } else if (links.size() == 2) {
        // File rule: resume after the newest picture already in the folder.
        QString folder = links[1];
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        for (qsizetype n = found.size() - 1; n >= 0; --n) {
            if (fileExists(folder + FileNameFromUrl(found[n])))
                break;
            fresh.append(found[n]);
        }
    }
    return fresh;
}
