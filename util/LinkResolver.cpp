// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/LinkResolver.h"

#include <algorithm>

#include <arpa/inet.h>

#include "util/AsciiCase.h"
#include "util/WebSchemes.h"

namespace {

constexpr size_t npos = std::string_view::npos;

bool isAsciiAlpha(char c)
{
    const char folded = char(c | 0x20);
    return folded >= 'a' && folded <= 'z';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The first position in text of a byte for which stop holds, or npos.
// (string_view::find_first_of calls memchr on its set for every byte.)
template <typename TStop> size_t findFirst(std::string_view text, TStop stop)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (stop(text[i]))
            return i;
    return npos;
}

bool isDot(std::string_view segment)
{
    return segment == "." || SameIgnoringAsciiCase(segment, "%2e");
}

bool isDotDot(std::string_view segment)
{
    return segment == ".." || SameIgnoringAsciiCase(segment, ".%2e") ||
           SameIgnoringAsciiCase(segment, "%2e.") || SameIgnoringAsciiCase(segment, "%2e%2e");
}

// The length of the well-formed UTF-8 sequence that starts at bytes[i]
// (Unicode's table 3-7: no overlong form, no surrogate, nothing past
// U+10FFFF), or 0 when none starts there.
size_t utf8SequenceAt(std::string_view bytes, size_t i)
{
    const auto at = [&](size_t n) {
        return i + n < bytes.size() ? static_cast<unsigned char>(bytes[i + n]) : 0u;
    };
    const auto tail = [](unsigned byte) { return byte >= 0x80 && byte <= 0xbf; };
    const unsigned lead = at(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xc2 && lead <= 0xdf)
        return tail(at(1)) ? 2 : 0;
    if (lead >= 0xe0 && lead <= 0xef) {
        const unsigned low = lead == 0xe0 ? 0xa0 : 0x80;
        const unsigned high = lead == 0xed ? 0x9f : 0xbf;
        return at(1) >= low && at(1) <= high && tail(at(2)) ? 3 : 0;
    }
    if (lead >= 0xf0 && lead <= 0xf4) {
        const unsigned low = lead == 0xf0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xf4 ? 0x8f : 0xbf;
        return at(1) >= low && at(1) <= high && tail(at(2)) && tail(at(3)) ? 4 : 0;
    }
    return 0;
}

bool isUtf8(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = utf8SequenceAt(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// Spaces and control bytes cannot stand in a request line, and a byte that
// is not part of well-formed UTF-8 (a page in Latin-1 or Shift_JIS) would not
// survive the address's way as text: they go in as %XX, the bytes the page
// had. Every other byte, UTF-8 included, is kept as the page wrote it.
void appendEncoded(std::string &out, std::string_view bytes)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    size_t run = 0; // start of the bytes not appended yet
    for (size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte > 0x20 && byte != 0x7f) {
            if (const size_t length = utf8SequenceAt(bytes, i)) {
                i += length;
                continue;
            }
        }
        out.append(bytes.substr(run, i - run));
        out += '%';
        out += Hex[byte >> 4];
        out += Hex[byte & 15];
        run = ++i;
    }
    out.append(bytes.substr(run));
}

// Appends the segments of path (without its leading '/') to the path that
// out holds from root on, with the dot segments removed: "." goes, ".."
// takes the segment before it away, never past root. Each byte is appended
// and taken away at most once, so the time is linear however many ".." a
// link holds.
void appendSegments(std::string &out, size_t root, std::string_view path)
{
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        const bool last = slash == npos;
        const std::string_view segment = path.substr(start, last ? npos : slash - start);
        if (isDotDot(segment)) {
            if (out.size() > root)
                out.resize(out.rfind('/')); // out[root] is '/', so this stays at or past root
            if (last)
                out += '/';
        } else if (isDot(segment)) {
            if (last)
                out += '/';
        } else {
            out += '/';
            appendEncoded(out, segment);
        }
        if (last)
            break;
        start = slash + 1;
    }
    if (out.size() == root)
        out += '/';
}

// Appends path, which starts with '/', with its dot segments removed.
void appendPath(std::string &out, std::string_view path)
{
    appendSegments(out, out.size(), path.substr(1));
}

// Appends host[:port] in its written form; false when authority holds a user
// name, no host, a character no host name has, or a port that is no number.
bool appendAuthority(std::string &out, std::string_view authority, std::string_view scheme)
{
    if (authority.find('@') != npos)
        return false;
    std::string_view host = authority;
    std::string_view port;
    if (!host.empty() && host.front() == '[') {
        const size_t close = host.find(']');
        if (close == npos || close - 1 >= INET6_ADDRSTRLEN)
            return false;
        char literal[INET6_ADDRSTRLEN];
        in6_addr address;
        host.copy(literal, close - 1, 1);
        literal[close - 1] = '\0';
        if (inet_pton(AF_INET6, literal, &address) != 1)
            return false;
        const std::string_view after = host.substr(close + 1);
        if (!after.empty() && after.front() != ':')
            return false;
        port = after.empty() ? after : after.substr(1);
        host = host.substr(0, close + 1);
    } else {
        if (const size_t colon = host.find(':'); colon != npos) {
            port = host.substr(colon + 1);
            host = host.substr(0, colon);
        }
        if (host.empty() || !isUtf8(host))
            return false;
        for (const char c : host) {
            const auto byte = static_cast<unsigned char>(c);
            if (!(byte >= 0x80 || isAsciiAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_'))
                return false;
        }
    }

    unsigned long number = 0;
    if (port.size() > 5)
        return false;
    for (const char c : port) {
        if (!isDigit(c))
            return false;
        number = number * 10 + unsigned(c - '0');
    }
    if (number > 65535)
        return false;

    for (const char c : host)
        out += AsciiLower(c);
    const unsigned long defaultPort = scheme == "https" ? 443 : 80;
    if (!port.empty() && number != defaultPort) {
        out += ':';
        out += std::to_string(number);
    }
    return true;
}

// Splits what follows the authority into the path and the query (with its
// '?'); the fragment is dropped.
void splitTail(std::string_view tail, std::string_view &path, std::string_view &query)
{
    tail = tail.substr(0, tail.find('#'));
    const size_t question = tail.find('?');
    path = tail.substr(0, question);
    query = question == npos ? std::string_view() : tail.substr(question);
}

// scheme://authority followed by rest, which starts at the authority.
bool appendAbsolute(std::string &out, std::string_view scheme, std::string_view rest)
{
    const size_t end = findFirst(rest, [](char c) { return c == '/' || c == '?' || c == '#'; });
    out.assign(scheme);
    out += "://";
    if (!appendAuthority(out, rest.substr(0, end), scheme))
        return false;
    std::string_view path;
    std::string_view query;
    splitTail(end == npos ? std::string_view() : rest.substr(end), path, query);
    appendPath(out, path.empty() || path.front() != '/' ? std::string_view("/") : path);
    appendEncoded(out, query);
    return true;
}

// reference as browsers read it: spaces and control bytes at its ends
// dropped, tabs and line breaks anywhere dropped, a backslash before the
// query read as a slash. Most links need none of that and are not copied;
// the others are copied into cleaned.
std::string_view asBrowsersRead(std::string_view reference, std::string &cleaned)
{
    reference = TLinkResolver::Trimmed(reference);
    if (findFirst(reference, [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == '\\'; }) == npos)
        return reference;
    const size_t query = findFirst(reference, [](char c) { return c == '?' || c == '#'; });
    for (size_t i = 0; i < reference.size(); ++i) {
        const char c = reference[i];
        if (c == '\t' || c == '\n' || c == '\r')
            continue;
        cleaned += c == '\\' && (query == npos || i < query) ? '/' : c;
    }
    return cleaned;
}

// The length of the scheme reference starts with (a letter, then letters,
// digits, '+', '-' or '.', then ':'), without its ':'; 0 when it has none.
size_t schemeLength(std::string_view reference)
{
    if (reference.empty() || !isAsciiAlpha(reference.front()))
        return 0;
    size_t i = 1;
    while (i < reference.size() && (isAsciiAlpha(reference[i]) || isDigit(reference[i]) ||
                                    reference[i] == '+' || reference[i] == '-' || reference[i] == '.'))
        ++i;
    return i < reference.size() && reference[i] == ':' ? i : 0;
}

std::string_view withoutLeadingSlashes(std::string_view text)
{
    while (!text.empty() && text.front() == '/')
        text.remove_prefix(1);
    return text;
}

} // namespace

TLinkResolver::TLinkResolver(std::string_view base)
{
    std::string resolved;
    if (!Resolve(base, resolved))
        return;
    m_base = resolved;
    const size_t schemeEnd = resolved.find(':');
    const size_t pathStart = resolved.find('/', schemeEnd + 3);
    const size_t queryStart = resolved.find('?', pathStart);
    m_scheme = resolved.substr(0, schemeEnd);
    m_authority = resolved.substr(schemeEnd + 3, pathStart - schemeEnd - 3);
    m_path = resolved.substr(pathStart, queryStart - pathStart);
    m_query = queryStart == npos ? std::string() : resolved.substr(queryStart);
}

std::string_view TLinkResolver::Trimmed(std::string_view reference)
{
    while (!reference.empty() && static_cast<unsigned char>(reference.front()) <= 0x20)
        reference.remove_prefix(1);
    while (!reference.empty() && static_cast<unsigned char>(reference.back()) <= 0x20)
        reference.remove_suffix(1);
    return reference;
}

bool TLinkResolver::Resolve(std::string_view reference, std::string &out) const
{
    std::string cleaned;
    reference = asBrowsersRead(reference, cleaned);
    if (reference.empty() || reference.front() == '#')
        return false;

    if (const size_t schemeEnd = schemeLength(reference)) {
        const std::string_view scheme = WebScheme(reference.substr(0, schemeEnd));
        const std::string_view rest = reference.substr(schemeEnd + 1);
        if (scheme.empty())
            return false;
        // "http:x" on an http page is a relative link, as browsers read it.
        if ((rest.empty() || rest.front() != '/') && scheme == m_scheme)
            return Resolve(rest, out);
        return appendAbsolute(out, scheme, withoutLeadingSlashes(rest));
    }

    if (m_scheme.empty())
        return false;
    if (reference.size() >= 2 && reference[0] == '/' && reference[1] == '/')
        return appendAbsolute(out, m_scheme, withoutLeadingSlashes(reference));
    appendOnPage(reference, out);
    return true;
}

void TLinkResolver::appendOnPage(std::string_view reference, std::string &out) const
{
    std::string_view path;
    std::string_view query;
    splitTail(reference, path, query);
    out.assign(m_scheme);
    out += "://";
    out += m_authority;
    if (!path.empty() && path.front() == '/') {
        appendPath(out, path);
    } else if (path.empty()) {
        appendPath(out, m_path); // "?x": the page's own path with another query
    } else {
        // Relative: the page's folder (whose path has no dot segment left),
        // then the link.
        const size_t root = out.size();
        out.append(m_path, 0, m_path.rfind('/'));
        appendSegments(out, root, path);
    }
    appendEncoded(out, query);
}
