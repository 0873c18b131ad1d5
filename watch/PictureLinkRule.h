// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <string>
#include <string_view>

#include "util/LinkResolver.h"

// The endings of the addresses that count as pictures when no image server
// is set: the pictures and videos boards serve. Compared without regard to
// letter case, on the path (the query does not count).
inline constexpr std::string_view PictureExtensions[] = {
    "jpg", "jpeg", "jpe",  "jfif", "png", "apng", "gif", "webp", "avif",
    "bmp", "tif",  "tiff", "webm", "mp4", "m4v",  "mov", "mkv",  "ogv",
};

// True when the path of link (an absolute address) ends in one of
// PictureExtensions.
bool HasPictureExtension(std::string_view link);

// Which links of a thread page count as pictures, the link resolved against
// the page's address (LinkResolver.h):
// - with the image server's address given, those under it: longer than it
//   and starting with it, http and https counted as the same;
// - without one, those whose path ends in one of PictureExtensions.
// A link to the page itself (a post on it: #p2, /b/res/1.html#q1) never
// counts.
//
// Pure and const: one object may serve any number of threads at once.
class TPictureLinkRule final
{
public:
    // pageUrl: where the page was read from, after redirects; baseUrl: the
    // image server's address, empty for none.
    TPictureLinkRule(std::string_view pageUrl, std::string_view baseUrl);

    // False when no link can count: an image server that is no http or
    // https address.
    bool CanCount() const { return !m_byBase || !m_baseRest.empty(); }

    // A quick look at href as the page wrote it: false only when Take would
    // refuse it, so that most of a page's other links (posts, board pages)
    // need no resolving.
    bool MayCount(std::string_view href) const;

    // Resolves href into link; true when it counts.
    bool Take(std::string_view href, std::string &link) const;

private:
    TLinkResolver m_page;
    bool m_byBase;
    std::string m_baseRest;        // the resolved image server after "scheme://"
    bool m_baseOnPageHost = false; // the image server shares the page's host and port
};
