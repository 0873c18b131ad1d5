// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// Times the picture-link scan of a generated 30 MB thread page with 50,000
// picture links (25,000 pictures, a file anchor and a thumbnail anchor each),
// once with the image server set and once by extension, and in the same run
// `grep -c '<a '` over the same file, and prints each in MB/s (best of
// several runs each). grep only counts the lines that hold an anchor; the
// scan reads every anchor's attributes, resolves its link and keeps it.
//
//     bench_pagescan [runs]

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "util/HeapArenas.h"
#include "watch/PageScan.h"

namespace {

constexpr int Pictures = 25000;
constexpr qsizetype PageSize = 30 * 1024 * 1024;
const QByteArray Base = "http://i.varnel.org/";
const QByteArray PageUrl = "http://varnel.org/b/res/100000.html";

// One reply of a thread page: a header with links inside the board, the file
// line and the thumbnail, both anchors to the picture, and a body of filler
// markup padded so that the whole page comes to PageSize.
QByteArray post(int n, qsizetype bodySize)
{
    const QByteArray id = QByteArray::number(100000 + n);
    const QByteArray picture = Base + "src/" + QByteArray::number(1257000000000LL + n) + ".jpg";
    QByteArray text;
    text += "<div class=\"post reply\" id=\"reply" + id +
            "\"><div class=\"intro\"><input type=\"checkbox\" "
            "class=\"delete\" name=\"delete_" +
            id +
            "\"><label><span class=\"name\">Anonymous</span> "
            "<time datetime=\"2009-11-28T12:00:00Z\">11/28/09 (Sat) 12:00:00</time></label> "
            "<a class=\"post_no\" href=\"/b/res/100000.html#" +
            id +
            "\">No.</a>"
            "<a class=\"post_no\" href=\"/b/res/100000.html#q" +
            id + "\">" + id + "</a></div>\n";
    text += "<div class=\"files\"><div class=\"file\"><p class=\"fileinfo\">File: <a href=\"" + picture +
            "\">" + picture.mid(picture.lastIndexOf('/') + 1) +
            "</a> <span class=\"unimportant\">(117.74 KB, 800x600)"
            "</span></p><a href=\"" +
            picture + "\" target=\"_blank\"><img class=\"post-image\" src=\"" + Base + "thumb/" + id +
            "s.jpg\" style=\"width:255px;height:191px\" alt=\"\"></a></div></div>\n";
    text += "<div class=\"body\">";
    static const QByteArray filler[] = {
        "<a onclick=\"highlightReply('99999');\" href=\"/b/res/100000.html#99999\">&gt;&gt;99999</a><br/>",
        "<span class=\"quote\">&gt;implying the scan is slow</span><br/>",
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut "
        "labore. ",
        "<a href=\"http://example.org/page?id=1\" rel=\"nofollow\" "
        "target=\"_blank\">http://example.org/page</a> ",
        "<strong>bold</strong> <em>em</em> <s>strike</s> <span class=\"spoiler\">spoiler</span><br/>",
    };
    for (int i = n; text.size() < bodySize; ++i)
        text += filler[i % 5];
    text += "</div></div>\n<br/>\n";
    return text;
}

QByteArray makePage()
{
    QByteArray page = "<!DOCTYPE html>\n<html><head><title>/b/ - Random</title></head><body>\n"
                      "<form name=\"postcontrols\" action=\"/post.php\" method=\"post\">\n";
    page.reserve(PageSize + 64 * 1024);
    for (int n = 0; n < Pictures; ++n) {
        // Each post takes an even share of what is left.
        const qsizetype share = (PageSize - page.size()) / (Pictures - n);
        page += post(n, share - 950);
    }
    page += "</form><footer>All trademarks belong to their owners.</footer></body></html>\n";
    return page;
}

double megabytesPerSecond(qsizetype bytes, qint64 nanoseconds)
{
    return (double(bytes) / (1024.0 * 1024.0)) / (double(nanoseconds) / 1e9);
}

} // namespace

int main(int argc, char **argv)
{
    KeepLargeBlocksMapped(); // as the program does
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 7;

    const QByteArray page = makePage();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("thread.html"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    file.close();

    const std::string_view text(page.constData(), size_t(page.size()));
    const std::string_view pageUrl(PageUrl.constData(), size_t(PageUrl.size()));
    struct TScanFigure
    {
        const char *label;
        std::string_view base;
        qint64 best = std::numeric_limits<qint64>::max();
        qsizetype links = 0;
    };
    TScanFigure scans[] = {
        {"ScanPageLinks, server set:", std::string_view(Base.constData(), size_t(Base.size()))},
        {"ScanPageLinks, extension:", std::string_view()},
    };
    for (TScanFigure &figure : scans) {
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer clock;
            clock.start();
            const QStringList found = ScanPageLinks(text, pageUrl, figure.base);
            figure.best = qMin(figure.best, clock.nsecsElapsed());
            figure.links = found.size();
        }
    }

    const QString command = QStringLiteral("grep -c '<a ' '%1'").arg(path);
    qint64 bestGrep = std::numeric_limits<qint64>::max();
    QByteArray grepCount;
    for (int run = 0; run < runs; ++run) {
        QProcess grep;
        QElapsedTimer clock;
        clock.start();
        grep.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
        if (!grep.waitForFinished(-1) || grep.exitCode() != 0) {
            std::fprintf(stderr, "grep failed\n");
            return 1;
        }
        bestGrep = qMin(bestGrep, clock.nsecsElapsed());
        grepCount = grep.readAllStandardOutput().trimmed();
    }

    std::printf("page: %.1f MB, %d pictures with two anchors each, best of %d runs\n",
                double(page.size()) / (1024.0 * 1024.0), Pictures, runs);
    for (const TScanFigure &figure : scans)
        std::printf("%-28s %8.1f MB/s  (%.2f ms, %lld links)\n", figure.label,
                    megabytesPerSecond(page.size(), figure.best), double(figure.best) / 1e6,
                    qlonglong(figure.links));
    std::printf("%-28s %8.1f MB/s  (%.2f ms, %s lines)\n", "grep -c '<a ':", megabytesPerSecond(page.size(), bestGrep),
                double(bestGrep) / 1e6, grepCount.constData());
    return 0;
}
