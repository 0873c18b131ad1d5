// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "watch/PictureLinkRule.h"

#include <algorithm>

#include "util/AsciiCase.h"

namespace {

constexpr size_t npos = std::string_view::npos;

// What follows "scheme://" in a resolved address; empty for an empty one.
std::string_view afterScheme(std::string_view link)
{
    const size_t colon = link.find("://");
    return colon == npos ? std::string_view() : link.substr(colon + 3);
}

// The host and port of what afterScheme gives.
std::string_view authorityOf(std::string_view rest)
{
    return rest.substr(0, rest.find('/'));
}

bool isBreak(char c)
{
    return c == '\t' || c == '\n' || c == '\r';
}

// True when href, as the resolver reads it (line breaks dropped), certainly
// keeps the page's scheme, host and port: it starts with neither "//" nor a
// scheme. A backslash may stand for a slash, so one at the start is not
// certain. Only the start of href is read.
bool staysOnPage(std::string_view href)
{
    size_t i = 0;
    auto next = [&]() -> int {
        while (i < href.size() && isBreak(href[i]))
            ++i;
        return i < href.size() ? static_cast<unsigned char>(href[i++]) : -1;
    };
    const int first = next();
    if (first == '\\')
        return false;
    if (first == '/') {
        const int second = next();
        return second != '/' && second != '\\';
    }
    for (int c = first; c >= 0; c = next()) {
        if (c == '/' || c == '?' || c == '#' || c == '\\')
            return true;
        if (c == ':')
            return false;
    }
    return true;
}

// The longest of PictureExtensions.
constexpr size_t LongestExtension = [] {
    size_t longest = 0;
    for (const std::string_view extension : PictureExtensions)
        longest = std::max(longest, extension.size());
    return longest;
}();

bool isPictureExtension(std::string_view extension)
{
    return std::any_of(std::begin(PictureExtensions), std::end(PictureExtensions),
                       [&](std::string_view known) { return SameIgnoringAsciiCase(extension, known); });
}

// True when path (a link as written, up to its first '?' or '#') ends in one
// of PictureExtensions as the resolver reads it, line breaks dropped. Only
// its last few bytes are read.
bool pathHasPictureExtension(std::string_view path)
{
    char extension[LongestExtension];
    size_t length = 0;
    for (size_t i = path.size(); i-- > 0;) {
        const char c = path[i];
        if (isBreak(c))
            continue;
        if (c == '.')
            return isPictureExtension(std::string_view(extension + LongestExtension - length, length));
        if (c == '/' || c == '\\' || length == LongestExtension)
            return false;
        extension[LongestExtension - 1 - length++] = c;
    }
    return false;
}

} // namespace

bool HasPictureExtension(std::string_view link)
{
    link = link.substr(0, link.find('?')); // a resolved link has no fragment
    const size_t dot = link.rfind('.');
    if (dot == npos || link.find('/', dot) != npos)
        return false;
    return isPictureExtension(link.substr(dot + 1));
}

TPictureLinkRule::TPictureLinkRule(std::string_view pageUrl, std::string_view baseUrl)
    : m_page(pageUrl), m_byBase(!baseUrl.empty())
{
    if (!m_byBase)
        return;
    const TLinkResolver base(baseUrl);
    m_baseRest = afterScheme(base.Base());
    m_baseOnPageHost = authorityOf(m_baseRest) == authorityOf(afterScheme(m_page.Base()));
}

bool TPictureLinkRule::MayCount(std::string_view href) const
{
    href = TLinkResolver::Trimmed(href);

    if (m_byBase) // a relative link stays on the page's host
        return m_baseOnPageHost || !staysOnPage(href);

    // The resolved path ends as the written one does, but for dot segments
    // and a backslash read as a slash, which leave no extension either. A
    // link of a query alone keeps the page's own path.
    std::string_view path = href.substr(0, href.find('?'));
    path = path.substr(0, path.find('#'));
    return path.empty() || pathHasPictureExtension(path);
}

bool TPictureLinkRule::Take(std::string_view href, std::string &link) const
{
    if (!CanCount() || !m_page.Resolve(href, link) || link == m_page.Base())
        return false;
    if (!m_byBase)
        return HasPictureExtension(link);
    const std::string_view rest = afterScheme(link);
    return rest.size() > m_baseRest.size() && rest.substr(0, m_baseRest.size()) == m_baseRest;
}
