// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The page check's reading of a thread page on any bytes: the gone test, the
// link scan and the decision which found links are new. An input is
//     base URL [TAB choices [TAB page URL]] LF page
// (without a LF the whole input is the base URL and the page is empty; the
// page URL is a board's thread address unless given). The page and the two
// URLs are each copied into a buffer of exactly their size, so a read past
// either end is caught by AddressSanitizer. Then:
//  - IsNotFoundPage agrees with a plain substring search;
//  - every link ScanPageLinks returns is an absolute http or https address
//    that libcurl's own URL parser takes whole, no longer than MaxLinkBytes,
//    without fragment, blank or control byte, and resolves to itself again;
//  - with a base URL every link lies under it (http and https alike), without
//    one every link ends in a picture's extension; no link equals the one
//    before it, and there are no more than MaxPageLinks;
//  - the rule's quick look at a link as written (MayCount) refuses none that
//    it takes once resolved;
//  - a cancel flag that is clear changes nothing, one that is set finds nothing;
//  - DecideNewLinks, with Links and the files in the folder chosen by the
//    choice bytes, agrees with a slow walk written here: its answer read
//    backwards is a suffix of the found links, none of it is known (or, by
//    the file rule, has its file), the link before that suffix is known (or
//    has its file), and the file rule asks for exactly the paths it walks.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <QSet>
#include <QString>
#include <QStringList>

#include <curl/curl.h>

#include "tests/fuzz/FuzzSupport.h"
#include "util/LinkResolver.h"
#include "util/myUtils.h"
#include "watch/AnchorReader.h"
#include "watch/PageScan.h"
#include "watch/PictureLinkRule.h"

namespace {

// A copy of bytes in a heap block of exactly their size: nothing after the
// last byte may be read.
struct TExactCopy
{
    explicit TExactCopy(std::string_view bytes)
        : data(new char[bytes.size() ? bytes.size() : 1]), size(bytes.size())
    {
        if (size > 0)
            std::memcpy(data.get(), bytes.data(), size);
    }
    std::string_view view() const { return {data.get(), size}; }

    std::unique_ptr<char[]> data;
    size_t size;
};

// What follows "scheme://" in an address.
std::string_view afterScheme(std::string_view link)
{
    const size_t colon = link.find("://");
    return colon == std::string_view::npos ? std::string_view() : link.substr(colon + 3);
}

// The checks every link passes, whatever the page held.
void CheckLink(const QString &text, const TLinkResolver &base, bool byBase)
{
    const QByteArray bytes = text.toUtf8();
    const std::string_view link(bytes.constData(), size_t(bytes.size()));
    FUZZ_CHECK(link.substr(0, 7) == "http://" || link.substr(0, 8) == "https://", "a link that is not http(s)");
    FUZZ_CHECK(link.size() <= MaxLinkBytes, "a link longer than the cap");
    for (const char c : link)
        FUZZ_CHECK(static_cast<unsigned char>(c) > 0x20 && c != 0x7f && c != '#',
                   "a blank, control byte or fragment in a link");
    const std::string_view rest = afterScheme(link);
    const size_t slash = rest.find('/');
    FUZZ_CHECK(slash != std::string_view::npos && slash > 0, "a link without host or path");
    FUZZ_CHECK(rest.substr(0, slash).find('@') == std::string_view::npos, "a user name in a link");

    // libcurl, which fetches it, reads it as a whole URL.
    CURLU *url = curl_url();
    const CURLUcode parsed = curl_url_set(url, CURLUPART_URL, bytes.constData(), 0);
    curl_url_cleanup(url);
    FUZZ_CHECK(parsed == CURLUE_OK, "a link libcurl does not take");

    // The form the resolver writes is its own fixed point.
    const TLinkResolver again(link);
    FUZZ_CHECK(again.Base() == link, "a link that resolves to another address");

    // (A link's text is its bytes read as UTF-8; where the base's bytes are
    // no UTF-8 the link no longer holds them.)
    const QByteArray baseBytes = QByteArray::fromStdString(base.Base());
    if (byBase) {
        const std::string_view under = afterScheme(base.Base());
        FUZZ_CHECK(QString::fromUtf8(baseBytes).toUtf8() != baseBytes ||
                       (rest.size() > under.size() && rest.substr(0, under.size()) == under),
                   "a link that is not under the base URL");
    } else {
        FUZZ_CHECK(HasPictureExtension(link), "a link without a picture's extension");
    }
}

// The decision as its contract says it.
QStringList ReferenceDecide(const QStringList &found, const QStringList &links, const QSet<QString> &files)
{
    QStringList fresh;
    if (links.size() < 2)
        return fresh;
    QString folder = links[1];
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    for (qsizetype n = found.size() - 1; n >= 0; --n) {
        bool old = false;
        if (links.size() > 2) {
            for (qsizetype k = links.size() - 1; k >= 2 && !old; --k)
                old = links[k] == found[n];
        } else {
            old = files.contains(folder + FileNameFromUrl(found[n]));
        }
        if (old)
            break;
        fresh.append(found[n]);
    }
    return fresh;
}

void CheckDecision(const QStringList &found, std::string_view base, std::string_view choices)
{
    const unsigned char mode = choices.empty() ? 0 : static_cast<unsigned char>(choices.front());
    if (!choices.empty())
        choices.remove_prefix(1);
    const bool knownRule = mode & 1;
    const bool trailingSlash = mode & 2;
    const bool pageOnly = mode & 4; // a Links without its folder entry

    const QString baseText = QString::fromUtf8(base.data(), qsizetype(base.size()));
    QStringList links{QStringLiteral("https://board.varnel.example/b/res/100"),
                      trailingSlash ? QStringLiteral("/pics/b/") : QStringLiteral("/pics/b")};
    QSet<QString> files;
    for (const char c : choices) {
        const auto pick = static_cast<unsigned char>(c);
        const qsizetype index = pick % (found.size() + 1);
        const QString link =
            index < found.size() ? found[index] : baseText + QStringLiteral("gone/%1.jpg").arg(pick);
        if (knownRule)
            links.append(link);
        else
            files.insert(QStringLiteral("/pics/b/") + FileNameFromUrl(link));
    }
    if (knownRule && links.size() == 2)
        links.append(baseText + QStringLiteral("gone/0.jpg"));
    if (pageOnly)
        links.resize(1);

    QStringList asked;
    const QStringList fresh = DecideNewLinks(found, links, [&](const QString &path) {
        asked.append(path);
        return files.contains(path);
    });
    FUZZ_CHECK(fresh == ReferenceDecide(found, links, files), "the decision differs from the slow walk");

    // Read backwards, the answer is the tail of the found list.
    FUZZ_CHECK(fresh.size() <= found.size(), "more new links than found");
    const qsizetype first = found.size() - fresh.size();
    for (qsizetype n = 0; n < fresh.size(); ++n)
        FUZZ_CHECK(fresh[n] == found[found.size() - 1 - n], "the new links are no suffix of the found ones");

    const QSet<QString> known(links.size() > 2 ? links.cbegin() + 2 : links.cend(), links.cend());
    auto hasFile = [&](const QString &link) {
        return files.contains(QStringLiteral("/pics/b/") + FileNameFromUrl(link));
    };
    if (links.size() > 2) {
        for (const QString &link : fresh)
            FUZZ_CHECK(!known.contains(link), "a known link was taken for new");
        FUZZ_CHECK(first == 0 || known.contains(found[first - 1]),
                   "the walk stopped at a link that is not known");
        FUZZ_CHECK(asked.isEmpty(), "the known-link rule looked at the folder");
    } else if (links.size() == 2) {
        for (const QString &link : fresh)
            FUZZ_CHECK(!hasFile(link), "a link whose file exists was taken for new");
        FUZZ_CHECK(first == 0 || hasFile(found[first - 1]), "the walk stopped at a link without a file");
        // Exactly one question per link walked, newest first, under the folder.
        QStringList expected;
        for (qsizetype n = found.size() - 1; n >= std::max<qsizetype>(first - 1, 0); --n)
            expected.append(QStringLiteral("/pics/b/") + FileNameFromUrl(found[n]));
        FUZZ_CHECK(asked == expected, "the file rule asked for other paths than the ones it walked");
    } else {
        FUZZ_CHECK(fresh.isEmpty() && asked.isEmpty(), "a Links without its folder gave new links");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view input(reinterpret_cast<const char *>(data), size);
    const size_t lineEnd = input.find('\n');
    std::string_view head = input.substr(0, lineEnd);
    const std::string_view pageBytes =
        lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);
    std::string_view choices;
    std::string_view pageUrlBytes = "https://board.varnel.example/b/res/100.html";
    if (const size_t tab = head.find('\t'); tab != std::string_view::npos) {
        choices = head.substr(tab + 1);
        head = head.substr(0, tab);
        if (const size_t second = choices.find('\t'); second != std::string_view::npos) {
            pageUrlBytes = choices.substr(second + 1);
            choices = choices.substr(0, second);
        }
    }

    const TExactCopy page(pageBytes);
    const TExactCopy base(head);
    const TExactCopy pageUrl(pageUrlBytes);

    FUZZ_CHECK(IsNotFoundPage(page.view()) == (pageBytes.find(NotFoundMarker) != std::string_view::npos),
               "the gone test differs from a substring search");

    const QStringList found = ScanPageLinks(page.view(), pageUrl.view(), base.view());
    FUZZ_CHECK(found.size() <= MaxPageLinks, "more links than the cap");
    const TLinkResolver baseResolver(head);
    for (qsizetype n = 0; n < found.size(); ++n) {
        CheckLink(found[n], baseResolver, !head.empty());
        FUZZ_CHECK(n == 0 || found[n] != found[n - 1], "a link equal to the one before it");
    }

    // The quick look that spares most links the resolving never turns away
    // one the rule takes.
    const TPictureLinkRule rule(pageUrl.view(), base.view());
    std::string resolved;
    ReadAnchorHrefs(page.view(), [&](std::string_view href) {
        FUZZ_CHECK(rule.MayCount(href) || !rule.Take(href, resolved), "the quick look refused a link that counts");
        return true;
    });

    const std::atomic<bool> clear{false};
    FUZZ_CHECK(ScanPageLinks(page.view(), pageUrl.view(), base.view(), &clear) == found,
               "a clear cancel flag changed the scan");
    const std::atomic<bool> set{true};
    FUZZ_CHECK(ScanPageLinks(page.view(), pageUrl.view(), base.view(), &set).isEmpty(),
               "a cancelled scan found links");

    CheckDecision(found, head, choices);
    return 0;
}
