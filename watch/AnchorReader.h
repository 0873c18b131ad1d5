// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <functional>
#include <string>
#include <string_view>

// Reads the links of a page's anchors the way a browser's HTML tokenizer
// sees them: the href of every <a> start tag, in page order, whatever the
// letter case of the tag and attribute names, the attributes' order and
// whether the value is in double, single or no quotes. The first href of a
// tag counts, as in HTML. Character references in the value (&amp;, &#38;,
// &#x26;, &quot; ...) are decoded into UTF-8. Anchors inside comments and
// inside script and style elements are no anchors; a tag the page ends in
// before its '>' is none either.
//
// One forward pass. Only anchor tags are read attribute by attribute; the
// reader jumps from one '<' to the next through the rest, so a '<' inside
// another tag's quoted attribute can start a tag that a browser would not
// see. Boards escape what their users write, so only their own markup could
// do that.
//
// Pure: any thread, any number at once.

// Called with each href, decoded; returns false to end the reading.
using TAnchorHrefSink = std::function<bool(std::string_view href)>;

void ReadAnchorHrefs(std::string_view html, const TAnchorHrefSink &sink);

// Decodes the character references of an attribute value into out (cleared
// first), as HTML does in attributes: numeric references always, the named
// ones amp, lt, gt, quot, apos and nbsp when closed by ';' (the first four
// also without it, unless a letter, digit or '=' follows). Others stay as
// written.
void DecodeCharacterReferences(std::string_view value, std::string &out);
