#include "watch/PageScan.h"

#include <cstring>
#include <string>
#include <utility>

#include <QSet>

#include "util/myUtils.h"

namespace {

bool cancelled(const std::atomic<bool> *cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Index of the first occurrence of needle in text at or after from, or npos.
// glibc's memmem skips ahead by byte pairs, which beats a first-character
// search on HTML, where '<' is everywhere.
size_t findFrom(std::string_view text, std::string_view needle, size_t from)
{
    if (from > text.size())
        return std::string_view::npos;
    const void *hit = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
    return hit ? size_t(static_cast<const char *>(hit) - text.data()) : std::string_view::npos;
}

} // namespace

bool IsNotFoundPage(std::string_view page)
{
    return findFrom(page, NotFoundMarker, 0) != std::string_view::npos;
}

QStringList ScanPageLinks(std::string_view page, std::string_view baseUrl, const std::atomic<bool> *cancel)
{
    std::string marker;
    marker.reserve(AnchorPrefix.size() + baseUrl.size());
    marker.append(AnchorPrefix).append(baseUrl);

    QStringList found;
    const size_t length = page.size();
    // The last link added, as text; it starts as the empty link. Links compare
    // as the text they decode to (two links whose bytes differ only where they
    // are not UTF-8 are equal), so that no link equals the one before it in
    // the result. lastTail is the part after the base URL of the last link
    // taken, whose text is always lastText: equal bytes need no decoding.
    QString lastText;
    bool haveTail = false;
    std::string_view lastTail;
    std::string link(baseUrl);

    size_t pos = 0;
    for (;;) {
        if (cancelled(cancel))
            break;
        const size_t hit = findFrom(page, marker, pos);
        if (hit == std::string_view::npos)
            break;
        pos = hit + marker.size();

        // Take characters up to the next quote; the page's last character
        // (index length - 1) is never taken.
        size_t end = pos;
        if (pos + 1 < length && !cancelled(cancel)) {
            const void *quote = memchr(page.data() + pos, '"', length - 1 - pos);
            end = quote ? size_t(static_cast<const char *>(quote) - page.data()) : length - 1;
        }
        const std::string_view tail = page.substr(pos, end - pos);
        pos = end;

        if (!haveTail || tail != lastTail) {
            link.resize(baseUrl.size());
            link.append(tail);
            QString text = QString::fromUtf8(link.data(), qsizetype(link.size()));
            if (text != lastText) {
                lastText = text;
                found.append(std::move(text));
            }
            haveTail = true;
            lastTail = tail;
        }
        if (pos + 1 >= length)
            break;
    }
    return found;
}

QStringList DecideNewLinks(const QStringList &found, const QStringList &links, const TFileExists &fileExists)
{
    QStringList fresh;
    if (links.size() > 2) {
        // Known-link rule: resume after the newest link that is already known.
        const QSet<QString> known(links.cbegin() + 2, links.cend());
        for (qsizetype n = found.size() - 1; n >= 0; --n) {
            if (known.contains(found[n]))
                break;
            fresh.append(found[n]);
        }
    } else if (links.size() == 2) {
        // File rule: resume after the newest picture already in the folder.
        QString folder = links[1];
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        for (qsizetype n = found.size() - 1; n >= 0; --n) {
            if (fileExists(folder + FileNameFromUrl(found[n])))
                break;
            fresh.append(found[n]);
        }
    }
    return fresh;
}
