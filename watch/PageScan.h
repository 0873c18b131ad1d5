// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>
#include <functional>
#include <string_view>

#include <QString>
#include <QStringList>

#include "watch/PictureLinkRule.h"

// The pure parts of a page check: finding picture links in a thread page and
// deciding which of them are new. No threads, no network, no widgets; callable
// from any thread.

// The text the board shows in place of a thread that has gone.
inline constexpr std::string_view NotFoundMarker = "<h2>404 - Not Found</h2>";

// True when page holds the board's not-found text anywhere.
bool IsNotFoundPage(std::string_view page);

// True for the statuses that say a thread page has gone (404, 410), whatever
// the page with them says.
bool IsGoneStatus(int status);

// What one page may yield, whatever it holds: a link longer than
// MaxLinkBytes (once resolved) is none, and the scan ends after MaxPageLinks
// links or MaxPageLinkBytes of them. Together with the page cap
// (MaxPageBytes) they bound what a check holds: a page of short relative
// links on a long address cannot grow into gigabytes of text.
inline constexpr size_t MaxLinkBytes = 2048;
inline constexpr qsizetype MaxPageLinks = 100000;
inline constexpr size_t MaxPageLinkBytes = 8 * 1024 * 1024;

// Scans page in one forward pass for picture links and returns them in page
// order. The result holds only links: it does not start with the two empty
// entries that line a found list up with Links, so found entry n here is
// entry n + 2 of Links' numbering.
//
// A link is the href of an <a> tag (AnchorReader.h), resolved against
// pageUrl, the address the page was read from after redirects
// (LinkResolver.h): always an absolute http or https address. Which links
// count is TPictureLinkRule's: with baseUrl (the image server's address)
// those under it, with baseUrl empty those with a picture's extension. A
// link equal to the one found just before it is dropped; equal links with
// another between them are both kept. A link is well-formed UTF-8 (the
// resolver percent-encodes any other byte), so its text is its bytes and
// MaxLinkBytes holds for the address as sent.
//
// cancel, when given, is polled before each link is taken: once it is set
// the scan ends, keeping the links found so far, and sets *cancelled when
// that is given.
QStringList ScanPageLinks(std::string_view page, std::string_view pageUrl, std::string_view baseUrl,
                          const std::atomic<bool> *cancel = nullptr, bool *cancelled = nullptr);

// Answers whether a file exists at a path.
using TFileExists = std::function<bool(const QString &path)>;

// Decides which found links are new and returns them newest first. found is
// a list as ScanPageLinks returns it; links is the thread's Links (entry 0 the
// page URL, entry 1 the folder, picture URLs from entry 2).
//
// The walk goes from the last found link back to the first, and stops at the
// first link that is not new:
// - while links holds no picture URL (2 entries), a link is not new when a
//   file under its FileNameFromUrl name exists in the folder (entry 1, a '/'
//   added when missing);
// - once it holds picture URLs, a link is not new when it equals one of them
//   exactly (case-sensitive).
QStringList DecideNewLinks(const QStringList &found, const QStringList &links, const TFileExists &fileExists);
