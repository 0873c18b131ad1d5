#pragma once

#include <atomic>
#include <functional>
#include <string_view>

#include <QString>
#include <QStringList>

// The pure parts of a page check: finding picture links in a thread page and
// deciding which of them are new. No threads, no network, no widgets; callable
// from any thread.

// The text the board shows in place of a thread that has gone.
inline constexpr std::string_view NotFoundMarker = "<h2>404 - Not Found</h2>";

// What a picture link on a thread page starts with: this, followed at once
// by the image server's base URL.
inline constexpr std::string_view AnchorPrefix = "<a href=\"";

// True when page holds the board's not-found text anywhere.
bool IsNotFoundPage(std::string_view page);

// Scans page in one forward pass for picture links and returns them in page
// order. The result holds only links: it does not start with the two empty
// entries that line a found list up with Links, so found entry n here is
// entry n + 2 of Links' numbering.
//
// The link marker is AnchorPrefix followed by baseUrl (UTF-8), matched
// exactly and case-sensitively. A link is baseUrl followed by the characters
// after the marker up to the next double quote. The page's last character is never
// taken into a link, so a link without a closing quote runs to the
// next-to-last character and a marker at the very end gives the base URL
// alone. A link equal to the one found just before it is dropped (the scan
// starts from the empty link); equal links with another between them are both
// kept. Links compare as the text they decode to from UTF-8, where bytes that
// are not UTF-8 become U+FFFD and a leading byte order mark goes. The next
// search starts at the closing quote.
//
// cancel, when given, is polled before each search and before each link is
// taken: once it is set the scan ends, keeping the links found so far (a link
// begun when it was set holds the base URL alone).
QStringList ScanPageLinks(std::string_view page, std::string_view baseUrl,
                          const std::atomic<bool> *cancel = nullptr);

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
