// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "watch/AnchorReader.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "util/AsciiCase.h"

namespace {

constexpr size_t npos = std::string_view::npos;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// What may follow a tag's name: a space, '/' or '>'.
bool endsTagName(char c)
{
    return isSpace(c) || c == '/' || c == '>';
}

bool isAlphanumeric(char c)
{
    const char folded = AsciiLower(c);
    return (folded >= 'a' && folded <= 'z') || (c >= '0' && c <= '9');
}

// True when text at pos starts with name (lower case), in any letter case,
// followed by the end of a tag's name.
bool tagNameAt(std::string_view text, size_t pos, std::string_view name)
{
    if (pos + name.size() >= text.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (AsciiLower(text[pos + i]) != name[i])
            return false;
    return endsTagName(text[pos + name.size()]);
}

size_t findByte(std::string_view text, char byte, size_t from)
{
    if (from >= text.size())
        return npos;
    const void *hit = std::memchr(text.data() + from, byte, text.size() - from);
    return hit ? size_t(static_cast<const char *>(hit) - text.data()) : npos;
}

// Whether the three bytes at p can start what the reader looks at: "<a"
// with the end of a name after it, "<sc" or "<st" (script, style, and
// others to be told apart) or "<!-" (a comment).
bool startsWantedTag(const char *p)
{
    const char first = AsciiLower(p[1]);
    return p[0] == '<' && ((first == 'a' && endsTagName(p[2])) ||
                           (first == 's' && (AsciiLower(p[2]) == 'c' || AsciiLower(p[2]) == 't')) ||
                           (p[1] == '!' && p[2] == '-'));
}

// The next position at or after from where startsWantedTag holds, or npos.
// HTML has a '<' every few dozen bytes, mostly of tags the reader skips:
// looking at 16 positions at a time, and at the bytes after a '<' only in
// blocks that hold one, instead of stopping at every '<' is what keeps the
// reader ahead of grep (bench/watch/bench_pagescan).
size_t findWantedTag(std::string_view html, size_t from)
{
    const char *data = html.data();
    const size_t n = html.size();
#ifdef __SSE2__
    auto load = [](const char *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
    auto equal = [](__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    const __m128i fold = _mm_set1_epi8(0x20);
    while (from + 18 <= n) {
        const __m128i lt = equal(load(data + from), '<');
        if (_mm_movemask_epi8(lt) == 0) {
            from += 16;
            continue;
        }
        const __m128i next = load(data + from + 1);
        const __m128i third = load(data + from + 2);
        const __m128i nextFolded = _mm_or_si128(next, fold);
        const __m128i thirdFolded = _mm_or_si128(third, fold);
        // The end of a name: a space, '/' or '>'.
        const __m128i nameEnd = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(equal(third, ' '), equal(third, '\t')),
                         _mm_or_si128(equal(third, '\n'), equal(third, '\r'))),
            _mm_or_si128(_mm_or_si128(equal(third, '\f'), equal(third, '/')), equal(third, '>')));
        const __m128i anchor = _mm_and_si128(equal(nextFolded, 'a'), nameEnd);
        const __m128i raw = _mm_and_si128(equal(nextFolded, 's'),
                                          _mm_or_si128(equal(thirdFolded, 'c'), equal(thirdFolded, 't')));
        const __m128i comment = _mm_and_si128(equal(next, '!'), equal(third, '-'));
        const __m128i wanted = _mm_and_si128(lt, _mm_or_si128(_mm_or_si128(anchor, raw), comment));
        if (const int mask = _mm_movemask_epi8(wanted))
            return from + size_t(__builtin_ctz(unsigned(mask)));
        from += 16;
    }
#endif
    for (; from + 2 < n; ++from)
        if (startsWantedTag(data + from))
            return from;
    return npos;
}

// Reads the attributes of a start tag from pos (just after its name) to its
// '>'. Returns the position after the '>', or npos when the page ends first.
// href, when given, gets the raw value of the first href attribute, and
// hasHref tells whether there was one.
size_t readAttributes(std::string_view html, size_t pos, std::string_view *href, bool &hasHref)
{
    const size_t n = html.size();
    hasHref = false;
    for (;;) {
        while (pos < n && (isSpace(html[pos]) || html[pos] == '/'))
            ++pos;
        if (pos >= n)
            return npos;
        if (html[pos] == '>')
            return pos + 1;

        // The name: its first character may even be '='.
        const size_t nameStart = pos++;
        while (pos < n && !isSpace(html[pos]) && html[pos] != '/' && html[pos] != '>' && html[pos] != '=')
            ++pos;
        const std::string_view name = html.substr(nameStart, pos - nameStart);
        while (pos < n && isSpace(html[pos]))
            ++pos;

        std::string_view value;
        if (pos < n && html[pos] == '=') {
            ++pos;
            while (pos < n && isSpace(html[pos]))
                ++pos;
            if (pos >= n)
                return npos;
            const char quote = html[pos];
            if (quote == '"' || quote == '\'') {
                const size_t close = findByte(html, quote, pos + 1);
                if (close == npos)
                    return npos;
                value = html.substr(pos + 1, close - pos - 1);
                pos = close + 1;
            } else {
                const size_t valueStart = pos;
                while (pos < n && !isSpace(html[pos]) && html[pos] != '>')
                    ++pos;
                value = html.substr(valueStart, pos - valueStart);
            }
        }
        if (href && !hasHref && SameIgnoringAsciiCase(name, "href")) {
            hasHref = true;
            *href = value;
        }
    }
}

// The position after the end tag </name ...> from pos on, or npos.
size_t skipRawText(std::string_view html, size_t pos, std::string_view name)
{
    for (;;) {
        const size_t lt = findByte(html, '<', pos);
        if (lt == npos)
            return npos;
        if (lt + 1 < html.size() && html[lt + 1] == '/' && tagNameAt(html, lt + 2, name)) {
            const size_t gt = findByte(html, '>', lt + 2);
            return gt == npos ? npos : gt + 1;
        }
        pos = lt + 1;
    }
}

void appendUtf8(std::string &out, uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xc0 | (code >> 6));
        out += char(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += char(0xe0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3f));
        out += char(0x80 | (code & 0x3f));
    } else {
        out += char(0xf0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3f));
        out += char(0x80 | ((code >> 6) & 0x3f));
        out += char(0x80 | (code & 0x3f));
    }
}

int digitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const char folded = AsciiLower(c);
    if (hex && folded >= 'a' && folded <= 'f')
        return folded - 'a' + 10;
    return -1;
}

// A numeric reference "&#..." at value[i]: appends its character and returns
// the position after it, or npos when no digit follows.
size_t decodeNumeric(std::string_view value, size_t i, std::string &out)
{
    size_t j = i + 2;
    const bool hex = j < value.size() && AsciiLower(value[j]) == 'x';
    if (hex)
        ++j;
    const size_t digits = j;
    uint32_t code = 0;
    for (int digit; j < value.size() && (digit = digitValue(value[j], hex)) >= 0; ++j)
        if (code <= 0x10ffff) // past it the value stays too large; no overflow
            code = code * (hex ? 16 : 10) + uint32_t(digit);
    if (j == digits)
        return npos;
    if (j < value.size() && value[j] == ';')
        ++j;
    if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        code = 0xfffd;
    appendUtf8(out, code);
    return j;
}

struct TNamedReference
{
    std::string_view name;
    std::string_view text;
    bool withoutSemicolon; // also read without its ';', as HTML still does
};

constexpr TNamedReference NamedReferences[] = {
    {"amp", "&", true},   {"lt", "<", true},    {"gt", ">", true},
    {"quot", "\"", true}, {"apos", "'", false}, {"nbsp", "\xc2\xa0", true},
};

} // namespace

void DecodeCharacterReferences(std::string_view value, std::string &out)
{
    out.clear();
    size_t i = 0;
    while (i < value.size()) {
        const size_t amp = findByte(value, '&', i);
        if (amp == npos) {
            out.append(value.substr(i));
            return;
        }
        out.append(value.substr(i, amp - i));
        i = amp;
        if (i + 1 < value.size() && value[i + 1] == '#') {
            if (const size_t next = decodeNumeric(value, i, out); next != npos) {
                i = next;
                continue;
            }
        } else {
            bool decoded = false;
            for (const TNamedReference &reference : NamedReferences) {
                if (value.substr(i + 1, reference.name.size()) != reference.name)
                    continue;
                const size_t end = i + 1 + reference.name.size();
                if (end < value.size() && value[end] == ';') {
                    out.append(reference.text);
                    i = end + 1;
                    decoded = true;
                } else if (reference.withoutSemicolon &&
                           (end >= value.size() || !(isAlphanumeric(value[end]) || value[end] == '='))) {
                    out.append(reference.text);
                    i = end;
                    decoded = true;
                }
                break;
            }
            if (decoded)
                continue;
        }
        out += '&';
        ++i;
    }
}

void ReadAnchorHrefs(std::string_view html, const TAnchorHrefSink &sink)
{
    std::string decoded;
    size_t pos = 0;
    for (;;) {
        const size_t lt = findWantedTag(html, pos);
        if (lt == npos)
            return;
        pos = lt + 1;

        if (html[lt + 1] == '!') {
            if (html.substr(lt + 2, 2) != "--")
                continue;
            // A comment, "<!-->" and "<!--->" included, ends at the next "-->".
            const size_t close = html.find("-->", lt + 2);
            if (close == npos)
                return;
            pos = close + 3;
        } else if (AsciiLower(html[lt + 1]) == 's') {
            const std::string_view name = tagNameAt(html, lt + 1, "script")  ? "script"
                                          : tagNameAt(html, lt + 1, "style") ? "style"
                                                                             : "";
            if (name.empty())
                continue;
            bool hasHref = false;
            pos = readAttributes(html, lt + 1 + name.size(), nullptr, hasHref);
            if (pos == npos)
                return;
            pos = skipRawText(html, pos, name);
            if (pos == npos)
                return;
        } else {
            std::string_view href;
            bool hasHref = false;
            pos = readAttributes(html, lt + 2, &href, hasHref);
            if (pos == npos)
                return;
            if (!hasHref)
                continue;
            if (href.find('&') != npos) {
                DecodeCharacterReferences(href, decoded);
                href = decoded;
            }
            if (!sink(href))
                return;
        }
    }
}
