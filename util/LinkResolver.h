// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <string>
#include <string_view>

// Turns the links a page holds into absolute http and https addresses, the way
// a browser resolves them against the page's own address: absolute
// (http://host/x), protocol-relative (//host/x), root-relative (/x), query
// only (?x) and relative (x, ../x) references. The result is written
//     scheme://host[:port]/path[?query]
// with the scheme and host in lower case, the scheme's default port left
// out, dot segments removed, the fragment dropped, backslashes before the
// query read as slashes (as browsers do for http), and spaces, control bytes
// and bytes that are not part of well-formed UTF-8 percent-encoded; other
// bytes (UTF-8 included) are kept as written. A result is therefore always
// well-formed UTF-8, and the text it decodes to encodes back to the same
// bytes. Anything else names no address: a fragment alone (#p2), an empty
// link, another scheme (javascript:, mailto:, data:), a link with a user name
// (user@host), a host of characters no host name has (bytes that are not
// UTF-8 included), a port that is no number.
//
// Pure and const: one object may serve any number of threads at once.
class TLinkResolver final
{
public:
    // base: the page's address, an absolute http or https URL. With any
    // other base only absolute http and https links resolve.
    explicit TLinkResolver(std::string_view base);

    // The base as it resolves itself, empty when it is no http or https URL.
    const std::string &Base() const { return m_base; }

    // Resolves reference (an attribute's value, character references already
    // decoded) into out; false, with out unspecified, when it names no http
    // or https address.
    bool Resolve(std::string_view reference, std::string &out) const;

    // reference without the spaces and control bytes at its ends, which the
    // resolving drops first (as browsers do).
    static std::string_view Trimmed(std::string_view reference);

private:
    // A reference without a scheme or "//" of its own, read on the page.
    void appendOnPage(std::string_view reference, std::string &out) const;

    std::string m_base;
    std::string m_scheme;    // "http" or "https", empty without a base
    std::string m_authority; // host[:port] of the base
    std::string m_path;      // the base's path, starting with '/'
    std::string m_query;     // the base's query with its '?', or empty
};
