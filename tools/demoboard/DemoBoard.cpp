// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "tools/demoboard/DemoBoard.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QLocale>

#include <httplib.h>

namespace {

// Size of httplib's worker pool. A worker stays with its connection while the body is sent, so
// each paced download holds one of the eight until it ends.
constexpr int ServerThreads = 8;
constexpr int ThreadOneId = 100100;
// Thread ids double as the id of the opening post. Thread one counts up in threes from 100100 and
// reaches at most 115112 (post 5004), so its ids stay below those of thread two.
constexpr int ThreadTwoId = 200000;
constexpr int ThreadOneFirstPosts = 5;
constexpr int ThreadTwoPosts = 8;
constexpr int BusyPost = 1; // of thread one
// Caps what thread one can gain however short the posting interval is, which also bounds the two
// name tables and the length of the page.
constexpr int MaxNewPosts = 5000;
// Unit of pacing: a rate-limited picture goes out in pieces of at most this many bytes, with one
// pause before each piece but the first.
constexpr qint64 PieceSize = 16 * 1024;

// Body of every 404, for pages and for pictures alike.
const QByteArray NotFoundPage =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>404 - Not Found</title></head>\n"
    "<body><div class=\"boardlist\">[ <a href=\"/b/\">b</a> ]</div>\n"
    "<h2>404 - Not Found</h2>\n<p>The thread you are looking for has been deleted or never existed.</p>\n"
    "<p><a href=\"/b/\">Return to /b/</a></p></body></html>\n";

const QByteArray BusyPage = "<!DOCTYPE html>\n<html><head><title>503 Service Unavailable</title></head>\n"
                            "<body><h1>503 Service Unavailable</h1><p>The image server is busy, "
                            "try again shortly.</p></body></html>\n";

// Part of the page bytes that the ETag is computed from, so an edit here changes the ETag of both
// the front page and the thread pages.
const QByteArray PageStyle =
    "<style>body{background:#eef2ff;color:#000;font-family:sans-serif;font-size:10pt}"
    ".post{margin:4px 0;padding:4px 8px}.reply{background:#d6daf0;border:1px solid #b7c5d9;display:table}"
    ".name{color:#117743;font-weight:bold}.subject{color:#0f0c5d;font-weight:bold}"
    ".quote{color:#789922}.unimportant{font-size:8pt;color:#555}.post-image{float:left;margin:4px 16px 4px "
    "4px}"
    ".body{margin:4px 0 4px 8px}.boardlist{font-size:9pt;color:#89a}h1{color:#af0a0f;text-align:center}"
    "</style>\n";

// Lines that replies are made of; some quote, some link to other hosts.
const char *const ReplyLines[] = {
    "Took this one on the way home, the light was unreal.",
    "<span class=\"quote\">&gt;that sky</span><br>Which camera?",
    "Same spot last winter: <a href=\"https://i.varnel.org/src/1256003190044.jpg\" target=\"_blank\" "
    "rel=\"nofollow\">https://i.varnel.org/src/1256003190044.jpg</a>",
    "Full album here: <a href=\"http://example.org/albums/lakes?page=2\" rel=\"nofollow\" "
    "target=\"_blank\">http://example.org/albums/lakes?page=2</a>",
    "<span class=\"quote\">&gt;tfw no mountains where you live</span>",
    "Phone camera, no edits. <strong>Really.</strong>",
    "Bump for more landscapes.",
    "<span class=\"spoiler\">it was raining ten minutes later</span>",
    "Saved. <em>Thanks anon.</em>",
    "Looks like the north shore. Map: <a href=\"https://maps.example.com/?q=north+shore\" "
    "rel=\"nofollow\">https://maps.example.com/?q=north+shore</a>",
    "Here's mine from the same trip.",
    "<span class=\"quote\">&gt;mfw I was there the day before</span><br>Wrong day, anon.",
};
constexpr int ReplyLineCount = int(std::size(ReplyLines));

// Only "jpg" needs translating, since its media type is image/jpeg. Any other extension is used as
// it stands, so "png" gives image/png.
QByteArray contentTypeOf(const QString &extension)
{
    if (extension == QLatin1String("jpg"))
        return "image/jpeg";
    return "image/" + extension.toLatin1();
}

// An HTTP date (RFC 9110's IMF-fixdate): "Sun, 06 Nov 1994 08:49:37 GMT".
constexpr const char *HttpDateFormat = "ddd, dd MMM yyyy HH:mm:ss 'GMT'";

// The format's GMT is literal text, so the time must be converted to UTC first. The C locale keeps
// day and month names English whatever the system language. Milliseconds are dropped.
std::string httpDate(const QDateTime &time)
{
    return QLocale::c().toString(time.toUTC(), QLatin1String(HttpDateFormat)).toStdString();
}

// Reads what httpDate() writes. Text that does not fit the format gives an invalid date, which
// callers must check for.
QDateTime parsedHttpDate(const std::string &text)
{
    const QDateTime time =
        QLocale::c().toDateTime(QString::fromStdString(text), QLatin1String(HttpDateFormat));
    // The quoted GMT in the format is matched as plain text and sets no time zone, so the parsed
    // value counts as local time. The same date and clock time are therefore taken again as UTC,
    // without shifting them.
    return QDateTime(time.date(), time.time(), Qt::UTC);
}

// Whether an If-None-Match list names etag (or is "*"), weak tags alike.
bool namesETag(const std::string &list, const std::string &etag)
{
    // Splitting at commas is enough here because the board's own tags are quoted hex digits and
    // hold none. The quotes stay part of the comparison: W/"ab12" is cut to "ab12" and matches the
    // tag "ab12".
    for (QString tag : QString::fromStdString(list).split(QLatin1Char(','))) {
        tag = tag.trimmed();
        if (tag.startsWith(QLatin1String("W/")))
            tag = tag.mid(2);
        if (tag == QLatin1String("*") || tag.toStdString() == etag)
            return true;
    }
    return false;
}

// Units are binary: 1536 bytes give "1.50 KB", and from 1048576 bytes on the text switches to
// "1.00 MB".
QString sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024)
        return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 2) + QStringLiteral(" MB");
    return QString::number(double(bytes) / 1024.0, 'f', 2) + QStringLiteral(" KB");
}

} // namespace

// State shared between the constructing thread, the listener thread and httplib's workers, which
// run the answer functions. Pictures, options, port, image host, name tables and start time are
// set before the listener starts and only read afterwards, so they need no lock. The stop flag,
// thread one's clock and first visit, and the busy counter change while requests run and are
// touched only under the mutex.
struct TDemoBoard::Private
{
    QList<TDemoPicture> pictures;
    TDemoBoardOptions options;
    httplib::Server server;
    // Runs the blocking accept loop. The destructor must join it before the members its requests
    // use go away.
    std::thread listener;
    int port = 0;
    QString imageHost; // "http://127.0.0.1:<port>/i/"
    // Every picture and thumbnail name to its thread and post; filled before
    // the server starts and only read afterwards.
    QHash<QString, std::pair<int, int>> sources;
    // Kept apart from sources so that a thumbnail name asked for under src/, or a picture name
    // under thumb/, is not found.
    QHash<QString, std::pair<int, int>> thumbnails;

    // Mutable because changedAt() is const and still has to lock. It is not recursive, so no
    // function that takes it may be called while it is held.
    mutable std::mutex mutex;
    // Signalled once, by the destructor, to cut short the waits in pause().
    std::condition_variable stopped;
    bool stopping = false;
    std::optional<QElapsedTimer> threadOneClock; // from thread one's first visit
    // Set together with threadOneClock. The timer decides how many posts there are, while this
    // date only serves Last-Modified, so changedAt() for thread one needs threadOnePosts() to have
    // run before it.
    QDateTime threadOneFirstVisit;
    // Counts the 503 answers given for the busy picture, and stops rising at options.busyAnswers.
    int busyAnswered = 0;
    // When the board started, to the second: the front page and thread two
    // have not changed since.
    QDateTime startedAt;

    int maxNewPosts() const;
    QString pictureName(int thread, int post) const;
    QString thumbnailName(int thread, int post) const;
    void indexPictures();
    bool hasPicture(int thread, int post) const;
    int pictureIndex(int thread, int post) const;
    int postId(int thread, int post) const;
    QString threadPath(int thread) const;
    // The post count of thread one now, or -1 when it has gone. Starts its
    // clock on the first call.
    int threadOnePosts();
    QByteArray threadPage(int thread, int posts) const;
    QByteArray postHtml(int thread, int post) const;
    QByteArray frontPage() const;
    // When the page of thread (0: the front page) with posts posts last changed.
    QDateTime changedAt(int thread, int posts) const;
    // Sends page with its validators (an ETag of its bytes, Last-Modified),
    // or 304 without it where the request's If-None-Match, or without one
    // its If-Modified-Since, says the client has it. The status it answered.
    int answerWithValidators(const httplib::Request &request, httplib::Response &response,
                             const QByteArray &page, const QDateTime &changed) const;

    void answerPage(const httplib::Request &request, httplib::Response &response);
    void answerPicture(const httplib::Request &request, httplib::Response &response, bool thumbnail);
    void log(const httplib::Request &request, int status, const QString &note) const;
    // Waits ms or until the board stops; false when it stops.
    bool pause(qint64 ms);
};

// The most posts thread one can gain in its lifetime: with a post every 10 s and gone after 95 s,
// that is 9. An interval of zero or less means no new posts and avoids the division. The cap is
// applied while the value is still a double, so a huge quotient cannot overflow the int.
int TDemoBoard::Private::maxNewPosts() const
{
    if (options.postEverySeconds <= 0)
        return 0;
    return int(
        std::min<double>(MaxNewPosts, std::floor(options.goneAfterSeconds / options.postEverySeconds)));
}

// Post 0 gets the thread's own id, which the thread's path also uses. Post 4 of thread one is
// 100112, and post 4 of thread two is 200008.
int TDemoBoard::Private::postId(int thread, int post) const
{
    return thread == 1 ? ThreadOneId + post * 3 : ThreadTwoId + post * 2;
}

QString TDemoBoard::Private::threadPath(int thread) const
{
    return QStringLiteral("/b/res/%1").arg(thread == 1 ? ThreadOneId : ThreadTwoId);
}

// Posts 3 and 6 of thread two are text only, which leaves that thread six pictures in its eight
// posts.
bool TDemoBoard::Private::hasPicture(int thread, int post) const
{
    return thread == 1 || (post != 3 && post != 6);
}

// Pictures are reused in rotation when there are more posts than pictures. Thread two starts six
// further on: with 12 pictures its post 7 takes index 13 % 12 = 1. The list must not be empty,
// which the constructor checks before the first call.
int TDemoBoard::Private::pictureIndex(int thread, int post) const
{
    return (thread == 1 ? post : post + 6) % int(pictures.size());
}

// Names like a board's: the upload time in milliseconds, rising with the post.
QString TDemoBoard::Private::pictureName(int thread, int post) const
{
    // The post % 7 term makes the gaps uneven but adds at most 6054, less than the 83117 between
    // posts, so names still rise. Post 1 of thread one gives 1257064884126. The two bases lie
    // 835200000 apart, and even 5005 posts cover only about 416 million, so the threads never
    // share a name.
    const qint64 stamp =
        (thread == 1 ? 1257064800000LL : 1257900000000LL) + qint64(post) * 83117 + qint64(post % 7) * 1009;
    return QString::number(stamp) + QLatin1Char('.') + pictures[pictureIndex(thread, post)].extension;
}

// Takes the digits before the dot and appends "s.jpg", whatever the picture's own extension:
// 1257064884126.png has the thumbnail 1257064884126s.jpg.
QString TDemoBoard::Private::thumbnailName(int thread, int post) const
{
    return pictureName(thread, post).section(QLatin1Char('.'), 0, 0) + QStringLiteral("s.jpg");
}

// Enters every picture thread one may ever show, not just those posted so far, so the tables never
// change while requests read them. Needs pictures and options to be set. Lookups do not consult
// thread one's clock, so its pictures are still served after the page has gone.
void TDemoBoard::Private::indexPictures()
{
    for (int thread = 1; thread <= 2; ++thread) {
        const int count = thread == 1 ? ThreadOneFirstPosts + maxNewPosts() : ThreadTwoPosts;
        for (int post = 0; post < count; ++post) {
            if (!hasPicture(thread, post))
                continue;
            sources.insert(pictureName(thread, post), {thread, post});
            thumbnails.insert(thumbnailName(thread, post), {thread, post});
        }
    }
}

int TDemoBoard::Private::threadOnePosts()
{
    std::lock_guard lock(mutex);
    // Done under the lock so that two first visits at the same moment start one clock between
    // them.
    if (!threadOneClock) {
        threadOneClock.emplace();
        threadOneClock->start();
        threadOneFirstVisit = QDateTime::currentDateTimeUtc();
    }
    const double elapsed = double(threadOneClock->elapsed()) / 1000.0;
    // Tested before the posts are counted, so the thread is gone from exactly goneAfterSeconds on.
    if (elapsed >= options.goneAfterSeconds)
        return -1;
    // Only whole intervals count: with a post every 10 s, a visit after 25 s finds 2 new posts, 7
    // in all. The limit below is the one indexPictures() used, so a page never links to a picture
    // that is not in the tables.
    const int gained = options.postEverySeconds > 0 ? int(std::floor(elapsed / options.postEverySeconds)) : 0;
    return ThreadOneFirstPosts + std::min(gained, maxNewPosts());
}

// The result depends only on the thread, the post number and data fixed at start. The dates are
// computed too, not read from the clock. The same post count therefore gives the same page bytes,
// which the ETag relies on to recognise an unchanged page.
QByteArray TDemoBoard::Private::postHtml(int thread, int post) const
{
    const int id = postId(thread, post);
    const QDateTime time = QDateTime(QDate(2009, 11, 1), QTime(12, 0), Qt::UTC).addSecs(qint64(post) * 97);
    QString html;
    html += post == 0 ? QStringLiteral("<div class=\"post op\" id=\"op_%1\">").arg(id)
                      : QStringLiteral("<div class=\"post reply\" id=\"reply_%1\">").arg(id);
    if (hasPicture(thread, post)) {
        const TDemoPicture &picture = pictures[pictureIndex(thread, post)];
        const QString name = pictureName(thread, post);
        // Fits the longer side into 250 pixels and never enlarges: 1000x500 is shown as 250x125,
        // while 200x100 keeps its size.
        const double scale = std::min(1.0, 250.0 / std::max(picture.width, picture.height));
        // The file line and the thumbnail both link to the picture, as on the
        // real board; the program takes the two as one.
        html += QStringLiteral("<div class=\"files\"><div class=\"file\"><p class=\"fileinfo\">File: "
                               "<a href=\"%1\">%2</a> <span class=\"unimportant\">(%3, %4x%5, "
                               "<span class=\"postfilename\">%6</span>)</span></p>"
                               "<a href=\"%1\" target=\"_blank\"><img class=\"post-image\" src=\"%7\" "
                               "style=\"width:%8px;height:%9px\" alt=\"\"></a></div></div>\n")
                    .arg(imageHost + QStringLiteral("src/") + name, name, sizeText(picture.bytes.size()))
                    .arg(picture.width)
                    .arg(picture.height)
                    .arg(picture.posterFileName,
                         imageHost + QStringLiteral("thumb/") + thumbnailName(thread, post))
                    .arg(int(picture.width * scale))
                    .arg(int(picture.height * scale));
    }
    html +=
        QStringLiteral("<p class=\"intro\"><input type=\"checkbox\" class=\"delete\" name=\"delete_%1\"> ")
            .arg(id);
    if (post == 0)
        html += thread == 1 ? QStringLiteral("<span class=\"subject\">Landscape thread</span> ")
                            : QStringLiteral("<span class=\"subject\">Quiet thread</span> ");
    html += QStringLiteral("<span class=\"name\">Anonymous</span> <time datetime=\"%1\">%2</time> "
                           "<a class=\"post_no\" href=\"%3#%4\">No.</a><a class=\"post_no\" "
                           "href=\"%3#q%4\">%4</a></p>\n")
                .arg(time.toString(Qt::ISODate), time.toString(QStringLiteral("MM/dd/yy (ddd) HH:mm:ss")),
                     threadPath(thread))
                .arg(id);
    html += QStringLiteral("<div class=\"body\">");
    if (post == 0) {
        html += thread == 1 ? QStringLiteral(
                                  "Post your landscapes. Photos only, no edits.<br>"
                                  "Rules: <a href=\"http://example.org/rules\">http://example.org/rules</a>")
                            : QStringLiteral("A slow thread. It stays.");
    } else {
        // Every third reply and the first one answer the opening post, the others the post before
        // them: post 3 links to post 0, posts 4 and 5 to posts 3 and 4.
        const int target = post > 1 && post % 3 != 0 ? postId(thread, post - 1) : postId(thread, 0);
        html += QStringLiteral("<a onclick=\"highlightReply('%1');\" href=\"%2#%1\">&gt;&gt;%1</a><br>")
                    .arg(target)
                    .arg(threadPath(thread));
        html += QLatin1String(ReplyLines[(post * 5 + thread) % ReplyLineCount]);
        if (post % 4 == 2)
            html += QStringLiteral("<br>") + QLatin1String(ReplyLines[(post * 7 + 3) % ReplyLineCount]);
    }
    html += QStringLiteral("</div></div>\n<br class=\"clear\">\n<hr>\n");
    return html.toUtf8();
}

// Shows posts 0 to posts - 1. The caller passes the count, so the page stays in step with the date
// and the log note made from the same number.
QByteArray TDemoBoard::Private::threadPage(int thread, int posts) const
{
    QByteArray page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>/b/ - Random</title>\n";
    page += PageStyle;
    page += "</head>\n<body>\n<div class=\"boardlist\">[ <a href=\"/b/\">b</a> / <a href=\"/p/\">p</a> ] "
            "[ <a href=\"http://example.org/\" target=\"_top\">Home</a> ]</div>\n"
            "<header><h1>/b/ - Random</h1><div class=\"subtitle\">Demo board for Quorvex</div></header>\n"
            "<form name=\"postcontrols\" action=\"/post.php\" method=\"post\">\n";
    page += QStringLiteral("<div class=\"thread\" id=\"thread_%1\">\n").arg(postId(thread, 0)).toUtf8();
    for (int post = 0; post < posts; ++post)
        page += postHtml(thread, post);
    page +=
        "</div>\n</form>\n<footer><p class=\"unimportant\">All trademarks and copyrights on this page are "
        "owned by their respective parties. <a href=\"http://example.org/legal\">Legal</a></p></footer>\n"
        "</body></html>\n";
    return page;
}

// Built from the options and fixed ids alone, so its bytes stay the same for the whole run, which
// fits the start time being given as its last change.
QByteArray TDemoBoard::Private::frontPage() const
{
    QByteArray page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>/b/ - Random</title>\n";
    page += PageStyle;
    page += "</head><body><h1>/b/ - Random</h1>\n<p>Quorvex demo board. Threads:</p><ul>\n";
    page +=
        QStringLiteral("<li><a href=\"%1\">Thread %2</a> (gains a picture every %3 s, gone %4 s after its "
                       "first visit)</li>\n<li><a href=\"%5\">Thread %6</a> (stays)</li>\n")
            .arg(threadPath(1))
            .arg(ThreadOneId)
            .arg(options.postEverySeconds)
            .arg(options.goneAfterSeconds)
            .arg(threadPath(2))
            .arg(ThreadTwoId)
            .toUtf8();
    page += "</ul></body></html>\n";
    return page;
}

QDateTime TDemoBoard::Private::changedAt(int thread, int posts) const
{
    if (thread != 1)
        return startedAt;
    std::lock_guard lock(mutex);
    // The moment the newest post appeared, not the moment of the request: 7 posts at 10 s each
    // give the first visit plus 20 s. With the first five posts only, it is the first visit
    // itself.
    const qint64 sincePosted = qint64((posts - ThreadOneFirstPosts) * options.postEverySeconds * 1000);
    return threadOneFirstVisit.addMSecs(sincePosted);
}

int TDemoBoard::Private::answerWithValidators(const httplib::Request &request, httplib::Response &response,
                                              const QByteArray &page, const QDateTime &changed) const
{
    // Half of the SHA-1 digest, 20 hex digits, inside the quotes that HTTP makes part of the tag.
    // namesETag() compares with the quotes included.
    const std::string etag =
        '"' + QCryptographicHash::hash(page, QCryptographicHash::Sha1).toHex().left(20).toStdString() + '"';
    const std::string lastModified = httpDate(changed);
    // Both validators are set before the decision, so a 304 carries them as well.
    response.set_header("ETag", etag);
    response.set_header("Last-Modified", lastModified);
    bool unchanged = false;
    // If-None-Match takes precedence: when it is present but names another tag, the page is sent
    // in full even if the date in If-Modified-Since would have matched.
    if (request.has_header("If-None-Match")) {
        unchanged = namesETag(request.get_header_value("If-None-Match"), etag);
    } else if (request.has_header("If-Modified-Since")) {
        const QDateTime since = parsedHttpDate(request.get_header_value("If-Modified-Since"));
        // The page's date goes through its text form to lose its milliseconds. A change at
        // 12:00:00.700 is sent as 12:00:00, and when the client returns that, it would otherwise
        // look older than the page and never give a 304. An unreadable date counts as changed.
        unchanged = since.isValid() && since >= parsedHttpDate(lastModified);
    }
    if (unchanged) {
        response.status = 304;
        return 304;
    }
    // The status is left unset here, and httplib fills in the one for success.
    response.set_content(page.toStdString(), "text/html; charset=utf-8");
    return 200;
}

// Runs on the worker that handles the request and with the mutex not held, so the callback in
// options.log can be entered by several threads at once.
void TDemoBoard::Private::log(const httplib::Request &request, int status, const QString &note) const
{
    if (!options.log)
        return;
    QString line = QStringLiteral("%1 %2 %3 %4")
                       .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")),
                            QString::fromStdString(request.method), QString::fromStdString(request.path))
                       .arg(status);
    if (!note.isEmpty())
        line += QStringLiteral(" (") + note + QLatin1Char(')');
    options.log(line);
}

// Answers everything the two picture routes do not match. A path that is neither the front page
// nor a thread leaves thread at 0, which turns into a count of -1 and a 404.
void TDemoBoard::Private::answerPage(const httplib::Request &request, httplib::Response &response)
{
    const QString path = QString::fromStdString(request.path);
    int thread = 0;
    if (path == threadPath(1))
        thread = 1;
    else if (path == threadPath(2))
        thread = 2;

    if (path == QLatin1String("/") || path == QLatin1String("/b/")) {
        const int status = answerWithValidators(request, response, frontPage(), startedAt);
        log(request, status, status == 304 ? QStringLiteral("not modified") : QString());
        return;
    }
    // Asked once per request, and the number is then used for page, date and log note. A second
    // call could already count another post and make them disagree. This call also starts thread
    // one's clock, so only a visit to that page does so.
    const int posts = thread == 1 ? threadOnePosts() : thread == 2 ? ThreadTwoPosts : -1;
    if (posts < 0) {
        response.status = 404;
        response.set_content(NotFoundPage.toStdString(), "text/html; charset=utf-8");
        log(request, 404, thread == 1 ? QStringLiteral("thread has gone") : QString());
        return;
    }
    const int status =
        answerWithValidators(request, response, threadPage(thread, posts), changedAt(thread, posts));
    const QString note = QStringLiteral("%1 posts").arg(posts);
    log(request, status, status == 304 ? note + QStringLiteral(", not modified") : note);
}

void TDemoBoard::Private::answerPicture(const httplib::Request &request, httplib::Response &response,
                                        bool thumbnail)
{
    const QString name = QString::fromStdString(request.path).section(QLatin1Char('/'), -1);
    // A reference, as copying the table for each request is not needed: it no longer changes once
    // the server runs.
    const auto &names = thumbnail ? thumbnails : sources;
    const auto found = names.constFind(name);
    if (found == names.cend()) {
        response.status = 404;
        response.set_content(NotFoundPage.toStdString(), "text/html; charset=utf-8");
        log(request, 404, {});
        return;
    }

    const auto [thread, post] = *found;
    // Only the full picture of this one post is ever busy. Its thumbnail is served at once and
    // does not use up a busy answer.
    if (!thumbnail && thread == 1 && post == BusyPost) {
        bool busy = false;
        int answer = 0;
        {
            // Test and increment share one lock, so parallel requests cannot get more than
            // busyAnswers refusals between them. The number is copied out for the log, and the
            // lock ends before the answer is written. With busyAnswers at 2, the third request
            // gets the picture.
            std::lock_guard lock(mutex);
            if (busyAnswered < options.busyAnswers) {
                busy = true;
                answer = ++busyAnswered;
            }
        }
        if (busy) {
            response.status = 503;
            response.set_header("Retry-After", std::to_string(options.retryAfterSeconds));
            response.set_content(BusyPage.toStdString(), "text/html; charset=utf-8");
            log(request, 503,
                QStringLiteral("busy %1 of %2, Retry-After: %3")
                    .arg(answer)
                    .arg(options.busyAnswers)
                    .arg(options.retryAfterSeconds));
            return;
        }
    }

    const TDemoPicture &picture = pictures[pictureIndex(thread, post)];
    const QByteArray bytes = thumbnail ? picture.thumbnail : picture.bytes;
    const std::string type = thumbnail ? "image/jpeg" : contentTypeOf(picture.extension).toStdString();
    // Logged before the body goes out, so for a paced picture the line marks the start of the
    // download.
    log(request, 200, sizeText(bytes.size()));
    // Thumbnails are never paced, and a rate of zero or less turns pacing off for the pictures
    // too.
    if (options.rateKBps <= 0 || thumbnail) {
        response.set_content(bytes.constData(), size_t(bytes.size()), type);
        return;
    }
    // Paced in pieces, so that a download takes long enough to be watched.
    const qint64 pieceMs = std::max<qint64>(1, PieceSize * 1000 / (qint64(options.rateKBps) * 1024));
    response.set_content_provider(
        size_t(bytes.size()), type,
        [this, bytes, pieceMs](size_t offset, size_t length, httplib::DataSink &sink) {
            // The first piece goes out without delay. When the board stops during a wait,
            // returning false makes httplib abandon the transfer.
            if (offset > 0 && !pause(pieceMs))
                return false;
            const qint64 piece = std::min<qint64>(qint64(length), PieceSize);
            return sink.write(bytes.constData() + offset, size_t(piece));
        });
}

bool TDemoBoard::Private::pause(qint64 ms)
{
    std::unique_lock lock(mutex);
    // The lock is released during the wait, so other requests go on. The predicate sees through
    // spurious wake-ups and ends the wait at once if the board is already stopping.
    stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    return !stopping;
}

TDemoBoard::TDemoBoard(QList<TDemoPicture> pictures, TDemoBoardOptions options)
    : d(std::make_unique<Private>())
{
    // Must come before indexPictures(), where the picture count is a divisor.
    if (pictures.isEmpty())
        throw std::runtime_error("the demo board needs pictures");
    d->pictures = std::move(pictures);
    // Also needed before indexPictures(), which derives the number of posts from the options.
    d->options = std::move(options);
    d->indexPictures();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // HTTP dates carry whole seconds, so the fraction is cut off here.
    d->startedAt = now.addMSecs(-now.time().msec());

    // httplib takes ownership of the pool returned here and deletes it when the accept loop ends.
    d->server.new_task_queue = [] { return new httplib::ThreadPool(ServerThreads); };
    // In seconds: an idle kept-alive connection gives its worker back after this time.
    d->server.set_keep_alive_timeout(2);
    d->server.Get("/i/src/[^/]+", [this](const httplib::Request &request, httplib::Response &response) {
        d->answerPicture(request, response, false);
    });
    d->server.Get("/i/thumb/[^/]+", [this](const httplib::Request &request, httplib::Response &response) {
        d->answerPicture(request, response, true);
    });
    // httplib tries the patterns in the order they were added, so this catch-all has to stay last
    // or it would take the picture requests too.
    d->server.Get(".*", [this](const httplib::Request &request, httplib::Response &response) {
        d->answerPage(request, response);
    });

    if (d->options.port > 0)
        d->port = d->server.bind_to_port("127.0.0.1", d->options.port) ? d->options.port : -1;
    else
        d->port = d->server.bind_to_any_port("127.0.0.1");
    // Both ways of binding report failure as -1. Throwing here is still simple, as no listener
    // thread has been started that would need joining.
    if (d->port <= 0)
        throw std::runtime_error("cannot listen on 127.0.0.1" + (d->options.port > 0
                                                                     ? ":" + std::to_string(d->options.port)
                                                                     : std::string()));
    // Needs the port actually bound, which is known only now when any free one was asked for, and
    // must be set before the listener starts because page requests read it without a lock.
    d->imageHost = QStringLiteral("http://127.0.0.1:%1/i/").arg(d->port);
    d->listener = std::thread([this] { d->server.listen_after_bind(); });
    // stop() only takes effect once the accept loop runs.
    while (!d->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The order matters: the flag first, so that paced downloads give up, then the wake-up, then the
// server, and last the join. Without the flag, the join would wait for every paced download to run
// to its end.
TDemoBoard::~TDemoBoard()
{
    {
        // Setting the flag under the lock keeps a waiter from testing it just before the change
        // and then missing the notification.
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->stopped.notify_all();
    d->server.stop();
    d->listener.join();
}

int TDemoBoard::port() const
{
    return d->port;
}

QString TDemoBoard::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(d->port);
}

QString TDemoBoard::imageHostBaseUrl() const
{
    return d->imageHost;
}

QString TDemoBoard::threadUrl(int thread) const
{
    return baseUrl() + d->threadPath(thread).mid(1);
}

// The links to full pictures in page order, as the page shows them once newPosts posts were added.
// newPosts is clamped to what thread one can gain and has no effect on thread two. Calling this
// does not start thread one's clock.
QStringList TDemoBoard::pictureUrls(int thread, int newPosts) const
{
    const int posts =
        thread == 1 ? ThreadOneFirstPosts + std::clamp(newPosts, 0, d->maxNewPosts()) : ThreadTwoPosts;
    QStringList urls;
    for (int post = 0; post < posts; ++post)
        if (d->hasPicture(thread, post))
            urls.append(imageHostBaseUrl() + QStringLiteral("src/") + d->pictureName(thread, post));
    return urls;
}

QString TDemoBoard::busyPictureUrl() const
{
    return imageHostBaseUrl() + QStringLiteral("src/") + d->pictureName(1, BusyPost);
}

// Accepts only full-size picture addresses of this board. Any other address, thumbnails included,
// gives an empty array. It reads the tables directly, so it neither counts as a request nor uses
// up a busy answer.
QByteArray TDemoBoard::pictureBytes(const QString &url) const
{
    const QString prefix = imageHostBaseUrl() + QStringLiteral("src/");
    if (!url.startsWith(prefix))
        return {};
    const auto found = d->sources.constFind(url.mid(prefix.size()));
    if (found == d->sources.cend())
        return {};
    return d->pictures[d->pictureIndex(found->first, found->second)].bytes;
}
