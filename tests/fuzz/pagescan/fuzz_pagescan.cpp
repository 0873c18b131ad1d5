// The page check's reading of a thread page on any bytes: the gone test, the
// link scan and the decision which found links are new. An input is
//     base URL [TAB choices] LF page
// (without a LF the whole input is the base URL and the page is empty). The
// page and the base URL are each copied into a buffer of exactly their size,
// so a read past either end is caught by AddressSanitizer. Then:
//  - IsNotFoundPage agrees with a plain substring search;
//  - ScanPageLinks agrees with a slow scan written here from its contract
//    (a character-by-character marker search, one character taken at a time);
//  - every link starts with the base URL, and no link equals the one before
//    it (the first one is not empty);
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

#include "tests/fuzz/FuzzSupport.h"
#include "util/myUtils.h"
#include "watch/PageScan.h"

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

// The scan as its contract says it, in the slowest plain way.
QStringList ReferenceScan(std::string_view page, std::string_view base)
{
    const std::string marker = std::string(AnchorPrefix) + std::string(base);
    const size_t length = page.size();
    QStringList found;
    QString last; // the last link added starts empty
    size_t p = 0;
    for (;;) {
        // The next occurrence of the marker at or after p.
        size_t hit = p;
        while (hit + marker.size() <= length && page.substr(hit, marker.size()) != marker)
            ++hit;
        if (hit + marker.size() > length)
            break;
        p = hit + marker.size();

        // Characters up to the next quote; the page's last character is never taken.
        std::string link(base);
        while (p + 1 < length && page[p] != '"') {
            link += page[p];
            ++p;
        }
        const QString text = QString::fromUtf8(link.data(), qsizetype(link.size()));
        if (text != last) {
            last = text;
            found.append(text);
        }
        if (p + 1 >= length)
            break;
    }
    return found;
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
    if (const size_t tab = head.find('\t'); tab != std::string_view::npos) {
        choices = head.substr(tab + 1);
        head = head.substr(0, tab);
    }

    const TExactCopy page(pageBytes);
    const TExactCopy base(head);

    FUZZ_CHECK(IsNotFoundPage(page.view()) == (pageBytes.find(NotFoundMarker) != std::string_view::npos),
               "the gone test differs from a substring search");

    const QStringList found = ScanPageLinks(page.view(), base.view());
    FUZZ_CHECK(found == ReferenceScan(pageBytes, head), "the scan differs from the slow scan");

    // Every link is the base URL and what followed the marker: it starts with
    // the base URL, as far as that reads back from UTF-8 unchanged.
    const QString baseText = QString::fromUtf8(head.data(), qsizetype(head.size()));
    const bool baseKept = baseText.toUtf8() == QByteArrayView(head.data(), qsizetype(head.size()));
    for (qsizetype n = 0; n < found.size(); ++n) {
        FUZZ_CHECK(!baseKept || found[n].startsWith(baseText),
                   "a link that does not start with the base URL");
        FUZZ_CHECK(n == 0 ? !found[n].isEmpty() : found[n] != found[n - 1],
                   "a link equal to the one before it");
    }

    const std::atomic<bool> clear{false};
    FUZZ_CHECK(ScanPageLinks(page.view(), base.view(), &clear) == found,
               "a clear cancel flag changed the scan");
    const std::atomic<bool> set{true};
    FUZZ_CHECK(ScanPageLinks(page.view(), base.view(), &set).isEmpty(), "a cancelled scan found links");

    CheckDecision(found, head, choices);
    return 0;
}
