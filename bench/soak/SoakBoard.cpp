// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "SoakBoard.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <limits>
#include <mutex>
#include <random>
#include <thread>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <httplib.h>

namespace {

// A picture's number is this base plus thread * PostsPerThreadLimit + post: thread 3, post 7 gives
// 1256000300007. pageHtml and pictureFileName build it and answerImage takes it apart, so the
// three must change together.
constexpr qint64 PictureNameBase = 1256000000000LL; // picture names look like the board's: 13 digits
// The stride between the numbers of two threads. A thread with more posts than this would run into
// the numbers of the next one, so makePlan stops adding replies here.
constexpr int PostsPerThreadLimit = 100000;
// Enough for the checks the program runs at once to one host and its idle
// kept-alive connections.
constexpr int PageWorkers = 16;
constexpr int ImageWorkers = 8;
constexpr int BaseJpegCount = 12;
// The program's first back-off after a failed attempt.
constexpr qint64 FirstRetryUs = 5'000'000;
// A request counts as too early only when it is this much sooner than asked:
// the board's and the program's clocks read the same moment a little apart.
constexpr qint64 EarlyToleranceUs = 50'000;

// pageHtml picks a line by (thread * 7 + post * 3) % ReplyLineCount, so a post keeps its text each
// time its page is built: thread 1, post 2 gives 13 % 8 = 5.
const char *const ReplyLines[] = {
    "Nice one, saved.",
    "Does anybody have the rest of this set?",
    "Sauce? I have been looking for this for ages.",
    "Same place, different season. Posted it last year.",
    "Bump for more of these.",
    "The colours on this are unreal.",
    "Taken with an old film camera, scanned at home.",
    "Which lens was that?",
};
constexpr int ReplyLineCount = int(std::size(ReplyLines));

// answerPage sends this both for an address it doesn't know and for a thread whose goneAt has
// passed, so a client can't tell the two apart.
std::string NotFoundPage()
{
    return "<!DOCTYPE html>\n<html><head><title>404 - Not Found</title></head>\n<body>\n"
           "<div class=\"boardlist\">[ <a href=\"/b/\">b</a> ]</div>\n"
           "<h2>404 - Not Found</h2>\n<p>The thread you asked for is no longer here.</p>\n</body></html>\n";
}

// A 32-bit mix of a number, for cheap repeatable choices.
quint32 Mix(quint64 value)
{
    // The shifts bring high bits down and the unsigned products wrap modulo 2^64. Equal input
    // gives equal output, which bodies and plans rely on, and 0 stays 0.
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    value ^= value >> 33;
    return quint32(value);
}

// Photo-like JPEGs of several sizes: a gradient with soft blobs and a few hard
// edges, so that they compress like small photographs.
std::vector<std::string> MakeBaseJpegs(quint32 seed)
{
    std::vector<std::string> jpegs;
    std::mt19937 random(seed);
    for (int k = 0; k < BaseJpegCount; ++k) {
        // Sizes run from 200x150 for the first picture to 640x480 for the last, all 4:3.
        const int width = 200 + 40 * k;
        const int height = 150 + 30 * k;
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                // k, y and x are packed into separate bit ranges, so every pixel of every picture
                // mixes a different number. The grain of 0 to 31 is added to all three channels,
                // whose sums stay below 256, so nothing needs clamping.
                const quint32 noise = Mix(quint64(k) << 40 | quint64(y) << 20 | quint64(x)) & 31;
                line[x] = qRgb(int(40 + 150 * y / height + noise), int(80 + 100 * x / width + noise),
                               int(160 - 60 * y / height + noise));
            }
        }
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int blob = 0; blob < 14; ++blob) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(int(random() % 256), int(random() % 256), int(random() % 256), 140));
            // The radius starts at 10 and stays below 10 + width / 4. The centre lies inside the
            // image, but the blob may run over its edge.
            const int r = 10 + int(random() % quint32(width / 4));
            painter.drawEllipse(int(random() % quint32(width)) - r, int(random() % quint32(height)) - r, 2 * r,
                                2 * r);
        }
        painter.setPen(QPen(Qt::black, 3));
        for (int edge = 0; edge < 4; ++edge)
            painter.drawLine(int(random() % quint32(width)), 0, int(random() % quint32(width)), height);
        // Painting has to be finished before the image is read by save() below.
        painter.end();

        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Without a working JPEG writer the picture is stored as PNG, so that the entry still
        // holds an image.
        if (!image.save(&buffer, "JPEG", 80))
            image.save(&buffer, "PNG");
        jpegs.emplace_back(bytes.constData(), size_t(bytes.size()));
    }
    return jpegs;
}

// An HTTP date (IMF-fixdate) for a Retry-After.
std::string HttpDate(std::time_t when)
{
    // Handlers on several threads come here at once, hence gmtime_r with a buffer of its own.
    // 1700000000 gives "Tue, 14 Nov 2023 22:13:20 GMT".
    std::tm parts{};
    gmtime_r(&when, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

// One running httplib server: its object and its accept loop.
struct TServerRun
{
    httplib::Server server;
    std::thread listener;

    // The accept loop runs on the server object, so it must have ended before the members are
    // destroyed. A thread still joinable at its destruction would end the process.
    ~TServerRun()
    {
        server.stop();
        // Not joinable when startServer gave up on the port before it started the thread.
        if (listener.joinable())
            listener.join();
    }
};

} // namespace

const char *FailModeName(TFailMode mode)
{
    switch (mode) {
    case TFailMode::None:
        return "none";
    case TFailMode::Status503:
        return "503";
    case TFailMode::Status500:
        return "500";
    case TFailMode::TooMany429:
        return "429 + Retry-After";
    case TFailMode::CutBody:
        return "body cut short";
    }
    return "?";
}

// The handlers of both servers run on pool threads and share this one object. The plan part is
// filled before the first server starts and is read without a lock; the counters change under the
// mutex.
struct TSoakBoard::Private
{
    TBoardPlan plan;
    // Atomic because startClock() moves it while the servers already run and may read it in
    // micros().
    std::atomic<qint64> startNs{0};

    // The plan, immutable after construction.
    struct TPlannedThread
    {
        // Seconds on the board's clock; negative for posts that are there from the start.
        // answerPage searches this list by halving, which needs the ascending order.
        std::vector<double> postTimes;   // ascending
        // Has one entry for each entry of postTimes.
        std::vector<int> pictureOfPost;  // picture index, or -1
        std::vector<int> pictures;       // in page order
        // Second from which the page answers 404; negative means it stays.
        double goneAt = -1;
    };
    std::vector<TPlannedThread> threads; // the soak's, then the burst thread
    std::vector<TPlannedPicture> pictures;
    std::vector<std::string> baseJpegs;

    // What was seen, guarded by mutex.
    mutable std::mutex mutex;
    // Wakes the page handlers that sit out their delay when the board is being destroyed.
    std::condition_variable stopped;
    bool stopping = false;
    // This list and the next two are indexed like pictures.
    std::vector<TPictureCounts> pictureCounts;
    // -1 until the picture has failed once; requiredGapUs means something only after that.
    std::vector<qint64> lastFailureUs;
    std::vector<qint64> requiredGapUs;
    std::vector<TThreadCounts> threadCounts;
    TBoardCounts counts;
    std::vector<TEarlyRetry> early;
    std::vector<float> lateness;
    // Page requests being answered right now; counts.pageConcurrentMax keeps the peak.
    int pageConcurrent = 0;
    // -1 while no outage is being timed.
    qint64 outageStartUs = -1;

    std::atomic<quint64> requestSerial{0};
    std::unique_ptr<TServerRun> pageServer;
    std::unique_ptr<TServerRun> imageServer;
    int pagePort = 0;
    // Kept through an outage: startImageServer() binds the same port again, so links in pages
    // already served stay valid.
    int imagePort = 0;

    void makePlan();
    qint64 micros() const;
    std::string pageHtml(int thread, int posts) const;
    void answerPage(const httplib::Request &request, httplib::Response &response);
    void answerImage(const httplib::Request &request, httplib::Response &response);
    std::string makeBody(int index) const;
    void sendBody(httplib::Response &response, int index, bool curl, qint64 cutAt);
    void delivered(int index, bool curl);
    std::unique_ptr<TServerRun> startServer(int port, int workers, bool images);
};

// The steady clock doesn't jump when the system time is set, so differences between two stamps
// hold. Stamps taken before startClock() count from an earlier zero and can't be compared with
// later ones.
qint64 TSoakBoard::Private::micros() const
{
    const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    return (now - startNs.load()) / 1000;
}

// Works in two passes: first the post times of all threads, then the pictures, so a thread's
// pictures have consecutive indices. Everything draws from one generator, so an added or dropped
// draw changes all that is planned after it.
void TSoakBoard::Private::makePlan()
{
    std::mt19937 random(plan.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // unit gives 0 up to but not including 1, so 0 percent is never true and 100 percent is true
    // each time. Every call uses up one draw.
    const auto percent = [&](int p) { return unit(random) * 100.0 < p; };

    threads.resize(size_t(plan.threads) + 1);
    for (int t = 0; t < plan.threads; ++t) {
        TPlannedThread &thread = threads[size_t(t)];
        // Two to eight posts exist before the start, a minute apart: three of them get the times
        // -180, -120 and -60.
        const int firstPosts = 2 + int(random() % 7);
        for (int post = 0; post < firstPosts; ++post)
            thread.postTimes.push_back(-double(firstPosts - post) * 60.0);
        // Exponential gaps with a mean of postEverySeconds make posts arrive at random, sometimes
        // close together. The mean must be above zero.
        std::exponential_distribution<double> gap(1.0 / plan.postEverySeconds);
        for (double at = gap(random); at < plan.endSeconds && thread.postTimes.size() < PostsPerThreadLimit;
             at += gap(random))
            thread.postTimes.push_back(at);
        if (percent(plan.gonePercent))
            thread.goneAt = plan.goneFromSeconds + unit(random) * (plan.goneUntilSeconds - plan.goneFromSeconds);
    }
    // The burst thread has all its posts one second before the start, so its first page shows
    // every picture at once. It isn't given a goneAt or failing pictures.
    TPlannedThread &burst = threads.back();
    for (int post = 0; post < plan.burstPictures; ++post)
        burst.postTimes.push_back(-1.0);

    for (int t = 0; t <= plan.threads; ++t) {
        TPlannedThread &thread = threads[size_t(t)];
        const bool isBurst = t == plan.threads;
        for (int post = 0; post < int(thread.postTimes.size()); ++post) {
            // The opening post of a thread and all posts of the burst thread have a picture; other
            // posts get one by chance. The -1 keeps pictureOfPost in step with postTimes.
            if (!isBurst && post > 0 && !percent(plan.picturePercent)) {
                thread.pictureOfPost.push_back(-1);
                continue;
            }
            TPlannedPicture picture;
            picture.thread = t;
            picture.post = post;
            picture.postedAt = thread.postTimes[size_t(post)];
            if (!isBurst && percent(plan.failPercent)) {
                // A 429 pauses every picture of the image host in the program,
                // so it is rare (1 in 20 failing pictures) and asked once: a
                // board that limits its rate serves the request after the pause.
                const quint32 roll = random() % 20;
                constexpr TFailMode Others[] = {TFailMode::Status503, TFailMode::Status500, TFailMode::CutBody};
                // Of 20 rolls, 0 means 429; the other 19 fall to 503 six times, to 500 seven times
                // and to a cut body six times.
                picture.fail = roll == 0 ? TFailMode::TooMany429 : Others[roll % 3];
                // Counted from the picture's first request, from 2 seconds up to healMaxSeconds. A
                // maximum below 2 gives exactly 2.
                picture.healAfter = 2.0 + unit(random) * std::max(0.0, plan.healMaxSeconds - 2.0);
                // Drawn for every failing picture, though only a 429 sends it; one in four goes
                // out as a date instead of seconds.
                picture.retryAfter = 1 + int(random() % quint32(std::max(1, plan.retryAfterMaxSeconds)));
                picture.retryAfterDate = random() % 4 == 0;
            }
            // The size before the push below is the index the new picture will get, so these two
            // lines must come first.
            thread.pictureOfPost.push_back(int(pictures.size()));
            thread.pictures.push_back(int(pictures.size()));
            pictures.push_back(picture);
        }
    }
}

// Depends on nothing but the plan, the image port and its arguments, so the same thread and number
// of posts give the same text; the ETag in answerPage rests on that. posts must not exceed the
// thread's planned posts.
std::string TSoakBoard::Private::pageHtml(int thread, int posts) const
{
    const std::string base = "http://127.0.0.1:" + std::to_string(imagePort) + "/";
    const std::string path = "/b/res/" + std::to_string(thread) + ".html";
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>/b/ - Random</title>\n"
                       "</head>\n<body>\n<div class=\"boardlist\">[ <a href=\"/b/\">b</a> / <a href=\"/p/\">p</a> ]"
                       "</div>\n<header><h1>/b/ - Random</h1></header>\n"
                       "<form name=\"postcontrols\" action=\"/post.php\" method=\"post\">\n<div class=\"thread\">\n";
    page.reserve(size_t(posts) * 720 + 512);
    const TPlannedThread &planned = threads[size_t(thread)];
    for (int post = 0; post < posts; ++post) {
        // Thread 2, post 5 gets the id 200005. The cast comes before the product so that it is
        // computed in 64 bits.
        const std::string id = std::to_string(qint64(thread) * PostsPerThreadLimit + post);
        page += post == 0 ? "<div class=\"post op\" id=\"op_" + id + "\">"
                          : "<div class=\"post reply\" id=\"reply_" + id + "\">";
        const int picture = planned.pictureOfPost[size_t(post)];
        if (picture >= 0) {
            // The post's id on top of PictureNameBase, which answerImage turns back into thread
            // and post. It knows /src/ addresses alone, so the thumbnail links below get a 404.
            const std::string name = std::to_string(PictureNameBase + qint64(thread) * PostsPerThreadLimit + post);
            // The file line and the thumbnail both link to the picture, as on
            // the real board.
            page += "<div class=\"files\"><div class=\"file\"><p class=\"fileinfo\">File: <a href=\"" + base +
                    "src/" + name + ".jpg\">" + name + ".jpg</a> <span class=\"unimportant\">(" +
                    std::to_string(20 + picture % 40) + " KB)</span></p><a href=\"" + base + "src/" + name +
                    ".jpg\" target=\"_blank\"><img class=\"post-image\" src=\"" + base + "thumb/" + name +
                    "s.jpg\" alt=\"\"></a></div></div>\n";
        }
        page += "<p class=\"intro\"><span class=\"name\">Anonymous</span> <a class=\"post_no\" href=\"" + path +
                "#" + id + "\">No.</a>" + id + "</p>\n<div class=\"body\">";
        if (post > 0)
            page += "<a href=\"" + path + "#q" + id + "\">&gt;&gt;" + id + "</a><br>";
        page += ReplyLines[(thread * 7 + post * 3) % ReplyLineCount];
        page += "</div></div>\n<br class=\"clear\">\n<hr>\n";
    }
    page += "</div>\n</form>\n</body></html>\n";
    return page;
}

// Counts the request in, waits out a delay without holding the mutex, then decides by the clock
// what the page shows and counts the request out. Every way out after counting in must lower
// inFlight and pageConcurrent again.
void TSoakBoard::Private::answerPage(const httplib::Request &request, httplib::Response &response)
{
    int thread = -1;
    // 12 is the length of "/b/res/" and ".html" together, so a longer path has something in
    // between: "/b/res/12.html" has 14 characters and yields the two digits "12".
    if (request.path.rfind("/b/res/", 0) == 0 && request.path.size() > 12 &&
        request.path.compare(request.path.size() - 5, 5, ".html") == 0) {
        const std::string digits = request.path.substr(7, request.path.size() - 12);
        // At most eight digits, so the number fits an int and stoi can't throw.
        if (!digits.empty() && digits.size() < 9 && std::all_of(digits.begin(), digits.end(), ::isdigit))
            thread = std::stoi(digits);
    }
    // Requests for unknown threads leave before any counter is touched.
    if (thread < 0 || thread >= int(threads.size())) {
        response.status = 404;
        response.set_content(NotFoundPage(), "text/html");
        return;
    }
    const double arrived = double(micros()) / 1e6;
    {
        std::lock_guard lock(mutex);
        ++counts.pageRequests;
        counts.pageConcurrentMax = std::max(counts.pageConcurrentMax, ++pageConcurrent);
        TThreadCounts &seen = threadCounts[size_t(thread)];
        seen.inFlightMax = std::max(seen.inFlightMax, ++seen.inFlight);
        // Lateness is measured from the last answer, and only when no other request for this
        // thread is open. With an interval of 60 and an answer at 100, arrival at 162.5 is 2.5
        // late, 159.5 is noted as 0, and 158 is left out as a request outside the rhythm.
        if (seen.inFlight == 1 && seen.lastAnsweredAt >= 0) {
            const double late = arrived - seen.lastAnsweredAt - plan.checkIntervalSeconds;
            if (late > -1.0) {
                lateness.push_back(float(std::max(0.0, late)));
                seen.longestLate = std::max(seen.longestLate, late);
            }
        }
    }

    // A random delay: most pages come quickly, some slowly; the burst
    // thread's page at once.
    const quint32 roll = Mix(requestSerial.fetch_add(1) ^ (quint64(plan.seed) << 32));
    // The low part of the roll decides whether the page is slow, the bits above the lowest eight
    // how slow. Quick pages take 0 to 299 ms; with slowPageMaxMs at 2000 slow ones take 300 to
    // 2299 ms.
    int delayMs = 0;
    if (thread < plan.threads)
        delayMs = int(roll % 100) < plan.slowPagePercent ? 300 + int((roll >> 8) % quint32(plan.slowPageMaxMs))
                                                         : int((roll >> 8) % 300);
    {
        // The wait gives up the mutex, so other handlers go on meanwhile. The destructor's
        // stopping flag ends it early, even if it was set before the wait began.
        std::unique_lock lock(mutex);
        stopped.wait_for(lock, std::chrono::milliseconds(delayMs), [&] { return stopping; });
    }

    // Read again after the delay: the answer shows the thread as it is when sent, including posts
    // that came during the wait.
    const double now = double(micros()) / 1e6;
    const TPlannedThread &planned = threads[size_t(thread)];
    if (planned.goneAt >= 0 && now >= planned.goneAt) {
        {
            // This way out skips the bookkeeping at the end, so it does its own. The 404 also
            // counts as an answer from which the next lateness is measured.
            std::lock_guard lock(mutex);
            ++threadCounts[size_t(thread)].goneAnswers;
            threadCounts[size_t(thread)].lastAnsweredAt = double(micros()) / 1e6;
            counts.pageAnswerSeconds += double(micros()) / 1e6 - arrived;
            --threadCounts[size_t(thread)].inFlight;
            --pageConcurrent;
        }
        response.status = 404;
        response.set_content(NotFoundPage(), "text/html");
        return;
    }
    // The plan has no posts from endSeconds on, so any page answered later is the final one.
    const double shown = std::min(now, plan.endSeconds);
    // Counts the posts with a time up to shown: for times -120, -60 and 30, second 10 gives 2 and
    // second 45 gives 3.
    const int posts = int(std::upper_bound(planned.postTimes.begin(), planned.postTimes.end(), shown) -
                          planned.postTimes.begin());
    // The page changes with its posts alone: they make its validators.
    const std::string etag = "\"" + std::to_string(thread) + "-" + std::to_string(posts) + "\"";
    // Compares the header as a whole with a tag such as "4-17", quotes included. A list of tags or
    // a weak tag doesn't match and gets the full page.
    const bool notModified = plan.validators && request.get_header_value("If-None-Match") == etag;
    qint64 bodyBytes = 0;
    if (plan.validators) {
        response.set_header("ETag", etag);
        // The time of the newest post shown is added to a fixed moment, so the date moves only
        // with the posts: a last post at second 90 gives 1700000090. If-Modified-Since isn't
        // looked at; the tag alone decides.
        const double changedAt = posts > 0 ? planned.postTimes[size_t(posts - 1)] : 0;
        response.set_header("Last-Modified", HttpDate(std::time_t(1700000000 + changedAt)));
    }
    if (notModified) {
        response.status = 304;
    } else {
        std::string html = pageHtml(thread, posts);
        bodyBytes = qint64(html.size());
        response.set_content(std::move(html), "text/html; charset=utf-8");
    }
    // Taken only now, so that building a long page doesn't hold up the other handlers.
    std::lock_guard lock(mutex);
    TThreadCounts &seen = threadCounts[size_t(thread)];
    // A read that brought nothing new. A 304 adds 0 bytes here, so the byte sum shows what
    // repeated full pages cost.
    if (seen.lastServedPosts == posts) {
        ++counts.unchangedPageReads;
        counts.unchangedPageBodyBytes += bodyBytes;
    }
    if (notModified)
        ++counts.notModifiedAnswers;
    else
        ++counts.pageBodies;
    counts.pageBodyBytes += bodyBytes;
    seen.lastServedPosts = posts;
    ++seen.pages;
    // Two requests for one thread can finish out of order, so the highest number is kept apart
    // from the last one.
    seen.servedPosts = std::max(seen.servedPosts, posts);
    if (now >= plan.endSeconds)
        seen.servedFinal = true;
    seen.lastAnsweredAt = double(micros()) / 1e6;
    counts.pageAnswerSeconds += seen.lastAnsweredAt - arrived;
    --seen.inFlight;
    --pageConcurrent;
}

// Called from the content provider on a worker thread once the last piece is written to the
// socket. It takes the mutex, so a caller must not hold it. Repeated deliveries raise the count
// and overwrite the time.
void TSoakBoard::Private::delivered(int index, bool curl)
{
    const qint64 now = micros();
    std::lock_guard lock(mutex);
    TPictureCounts &seen = pictureCounts[size_t(index)];
    if (curl) {
        ++seen.curlDeliveries;
        seen.curlDeliveredUs = now;
    } else {
        ++seen.deliveries;
        seen.deliveredUs = now;
    }
}

// The picture's bytes: one of the base JPEGs and a tail of its own.
std::string TSoakBoard::Private::makeBody(int index) const
{
    // The result depends on the index and the base pictures alone, so pictureBody() gives the very
    // bytes that were served. Nothing read here changes after construction, so no lock is needed.
    const TPlannedPicture &picture = pictures[size_t(index)];
    std::string bytes = baseJpegs[size_t(Mix(quint64(index) * 7919) % baseJpegs.size())];
    // Bytes after the end of the JPEG data are ignored by decoders; they make
    // every picture's body its own.
    const size_t trailer = 16 + Mix(quint64(index) + 1) % 4096;
    bytes += "picture " + std::to_string(index) + " of thread " + std::to_string(picture.thread) + "\n";
    // The lowest bit is set because a zero state would stay zero through all the shifts below.
    quint32 state = Mix(quint64(index) + 2) | 1;
    for (size_t i = 0; i < trailer; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes += char(state & 0xFF);
    }
    return bytes;
}

// The picture's body, whole or cut at cutAt, from a provider that counts a
// body sent whole.
void TSoakBoard::Private::sendBody(httplib::Response &response, int index, bool curl, qint64 cutAt)
{
    // httplib calls the provider after the handler has returned, so the lambda shares ownership of
    // the body to keep it alive.
    auto body = std::make_shared<std::string>(makeBody(index));
    response.status = 200;
    const size_t size = body->size();
    // The full size is announced even for a body that will be cut; that is how the client can
    // notice the cut.
    response.set_content_provider(
        size, "image/jpeg",
        [this, body, index, curl, cutAt](size_t offset, size_t length, httplib::DataSink &sink) {
            // Hands over at most 16 KiB a call; httplib calls again with a higher offset until the
            // announced size is reached.
            size_t end = std::min(body->size(), offset + std::min<size_t>(length, 16 * 1024));
            if (cutAt >= 0) {
                // With cutAt at 20000 the calls send 16384 bytes, then 3616, and the third one
                // stops here.
                if (offset >= size_t(cutAt))
                    return false; // the connection closes before the announced length
                end = std::min(end, size_t(cutAt));
            }
            const bool written = sink.write(body->data() + offset, end - offset);
            // A cut body ends before its full size and so isn't counted as delivered.
            if (written && end == body->size())
                delivered(index, curl);
            return written;
        });
}

// Finds the picture from its name, then decides under the mutex whether this request fails, and
// answers after releasing it. Neither postedAt nor goneAt is checked: a planned picture is served
// at any time.
void TSoakBoard::Private::answerImage(const httplib::Request &request, httplib::Response &response)
{
    int index = -1;
    if (request.path.rfind("/src/", 0) == 0 && request.path.size() == 5 + 13 + 4 &&
        request.path.compare(request.path.size() - 4, 4, ".jpg") == 0) {
        const std::string digits = request.path.substr(5, 13);
        if (std::all_of(digits.begin(), digits.end(), ::isdigit)) {
            // Undoes the naming: 1256000300007 leaves 300007, which is thread 3, post 7. Thirteen
            // digits fit in 64 bits.
            const qint64 id = std::stoll(digits) - PictureNameBase;
            const qint64 thread = id / PostsPerThreadLimit;
            const qint64 post = id % PostsPerThreadLimit;
            // The tests run from left to right, so names below the base and unknown threads are
            // ruled out before the lists are indexed. A post without a picture leaves index at -1.
            if (id >= 0 && thread < qint64(threads.size()) &&
                post < qint64(threads[size_t(thread)].pictureOfPost.size()))
                index = threads[size_t(thread)].pictureOfPost[size_t(post)];
        }
    }
    if (index < 0) {
        response.status = 404;
        response.set_content("<html><body><h1>404 Not Found</h1></body></html>", "text/html");
        return;
    }
    // Requests from curl are counted apart and aren't made to fail, so they don't disturb the
    // failure record of the program's own requests.
    const bool curl = request.get_header_value("User-Agent").rfind("curl/", 0) == 0;
    const qint64 now = micros();
    const TPlannedPicture &picture = pictures[size_t(index)];

    bool failing = false;
    {
        std::lock_guard lock(mutex);
        ++counts.imageRequests;
        TPictureCounts &seen = pictureCounts[size_t(index)];
        if (curl) {
            if (seen.firstCurlRequestUs < 0)
                seen.firstCurlRequestUs = now;
        } else {
            ++seen.requests;
            if (seen.deliveredUs >= 0)
                ++seen.afterDelivery;
            // Must be set before failing is worked out below, since the healing time counts from
            // it.
            if (seen.firstRequestUs < 0)
                seen.firstRequestUs = now;
            // Checks the wait since the last failure. If 10 s were required, a request after 9.9 s
            // is 100,000 us short and counts as early; one after 9.96 s is within the tolerance.
            if (lastFailureUs[size_t(index)] >= 0) {
                const qint64 gap = now - lastFailureUs[size_t(index)];
                const qint64 short_ = requiredGapUs[size_t(index)] - gap;
                if (short_ > EarlyToleranceUs) {
                    // Only the first 20 are kept in detail; the counters below go on.
                    if (early.size() < 20)
                        early.push_back({index, double(now) / 1e6, double(gap) / 1e6,
                                         double(requiredGapUs[size_t(index)]) / 1e6, seen.failures});
                    ++seen.earlyRetries;
                    seen.worstEarlySeconds = std::max(seen.worstEarlySeconds, double(short_) / 1e6);
                }
            }
            // A picture fails until healAfter has passed since its first request, so that first
            // request fails too. A 429 is answered just once, however soon the next request comes.
            failing = picture.fail != TFailMode::None &&
                      now < seen.firstRequestUs + qint64(picture.healAfter * 1e6) &&
                      !(picture.fail == TFailMode::TooMany429 && seen.failures > 0);
            if (failing) {
                ++seen.failures;
                ++counts.failuresByMode[int(picture.fail)];
                lastFailureUs[size_t(index)] = now;
                // A date has whole seconds only, so the real wait may be up to a second shorter
                // than retryAfter: 5 s asked at 10.9 reads as 15, which is 4.1 s away. One second
                // is therefore taken off for dates.
                qint64 asked = 0;
                if (picture.fail == TFailMode::TooMany429)
                    asked = qint64(picture.retryAfter - (picture.retryAfterDate ? 1 : 0)) * 1'000'000;
                // An answer that asks for less than the program's own first back-off doesn't
                // shorten it: 3 s asked still requires 5.
                requiredGapUs[size_t(index)] = std::max(FirstRetryUs, asked);
            }
        }
    }

    if (!failing) {
        sendBody(response, index, curl, -1);
        return;
    }
    switch (picture.fail) {
    case TFailMode::Status503:
        response.status = 503;
        response.set_content("<html><body><h1>503 Service Temporarily Unavailable</h1></body></html>",
                             "text/html");
        return;
    case TFailMode::Status500:
        response.status = 500;
        response.set_content("<html><body><h1>500 Internal Server Error</h1></body></html>", "text/html");
        return;
    case TFailMode::TooMany429:
        response.status = 429;
        // The date is made from the system clock, as the client compares it with its own; the
        // board's other times use the steady clock.
        response.set_header("Retry-After", picture.retryAfterDate
                                               ? HttpDate(std::time(nullptr) + picture.retryAfter)
                                               : std::to_string(picture.retryAfter));
        response.set_content("<html><body><h1>429 Too Many Requests</h1></body></html>", "text/html");
        return;
    case TFailMode::CutBody:
        // Cuts after 1000 to 6999 bytes, at the same place each time for a given picture.
        sendBody(response, index, curl, 1000 + Mix(quint64(index) + 3) % 6000);
        return;
    // Not reached, since failing is false for this mode; listed so that the switch names every
    // mode.
    case TFailMode::None:
        break;
    }
}

// Port 0 takes any free port, another number that very port. Returns null if it can't bind;
// otherwise it returns once the server accepts connections, with the port stored.
std::unique_ptr<TServerRun> TSoakBoard::Private::startServer(int port, int workers, bool images)
{
    auto run = std::make_unique<TServerRun>();
    // httplib takes ownership of the queue and deletes it when the accept loop ends.
    run->server.new_task_queue = [workers] { return new httplib::ThreadPool(size_t(workers)); };
    // Connections kept alive, as a board's server does, so that the
    // program's reuse of them counts.
    run->server.set_keep_alive_max_count(1000);
    run->server.set_tcp_nodelay(true); // else an answer's last piece waits for the client's delayed ACK
    run->server.Get(".*", [this, images](const httplib::Request &request, httplib::Response &response) {
        if (images)
            answerImage(request, response);
        else
            answerPage(request, response);
    });
    if (port == 0) {
        port = run->server.bind_to_any_port("127.0.0.1");
        if (port <= 0)
            return nullptr;
    } else if (!run->server.bind_to_port("127.0.0.1", port)) {
        return nullptr;
    }
    (images ? imagePort : pagePort) = port;
    // The server lives on the heap inside run, so this pointer stays good when the unique_ptr is
    // moved. The destructor joins the thread before the server goes.
    httplib::Server *server = &run->server;
    run->listener = std::thread([server] { server->listen_after_bind(); });
    // Once this returns, callers can connect at once, and a stop() can't come before the loop has
    // begun.
    while (!run->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return run;
}

TSoakBoard::TSoakBoard(const TBoardPlan &plan) : d(std::make_unique<Private>())
{
    d->plan = plan;
    d->startNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count();
    d->makePlan();
    d->baseJpegs = MakeBaseJpegs(plan.seed);
    // Sized from the finished plan and before the servers start: the handlers index these lists
    // without checking and the lists don't grow later.
    d->pictureCounts.resize(d->pictures.size());
    d->lastFailureUs.assign(d->pictures.size(), -1);
    d->requiredGapUs.assign(d->pictures.size(), 0);
    d->threadCounts.resize(d->threads.size());
    for (size_t t = 0; t < d->threads.size(); ++t)
        d->threadCounts[t].goneAt = d->threads[t].goneAt;
    // The image server comes first because pages contain its port.
    d->imageServer = d->startServer(0, ImageWorkers, true);
    d->pageServer = d->startServer(0, PageWorkers, false);
    // qFatal ends the process, so a constructed board has both servers running.
    if (!d->imageServer || !d->pageServer)
        qFatal("the soak board cannot bind to 127.0.0.1");
}

TSoakBoard::~TSoakBoard()
{
    {
        // The flag is set under the mutex so that a handler between its test and its wait can't
        // miss the wake-up. Then each reset waits for its server's handlers to end, without
        // sitting out the page delays.
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->stopped.notify_all();
    d->pageServer.reset();
    d->imageServer.reset();
}

// Moves second 0 of the plan to now. Stamps and counts already taken aren't changed, so it belongs
// before the first request.
void TSoakBoard::startClock()
{
    d->startNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count();
}

double TSoakBoard::seconds() const
{
    return double(d->micros()) / 1e6;
}

qint64 TSoakBoard::micros() const
{
    return d->micros();
}

QString TSoakBoard::imageHostBaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(d->imagePort);
}

// The highest valid number, plan.threads, is the burst thread.
QString TSoakBoard::threadUrl(int thread) const
{
    return QStringLiteral("http://127.0.0.1:%1/b/res/%2.html").arg(d->pagePort).arg(thread);
}

// Includes the burst thread, so it is one more than plan.threads.
int TSoakBoard::threadCount() const
{
    return int(d->threads.size());
}

int TSoakBoard::pictureCount() const
{
    return int(d->pictures.size());
}

// The index isn't checked. The reference stays good as long as the board, since the plan doesn't
// change.
const TPlannedPicture &TSoakBoard::plannedPicture(int index) const
{
    return d->pictures[size_t(index)];
}

QString TSoakBoard::pictureFileName(int index) const
{
    const TPlannedPicture &picture = d->pictures[size_t(index)];
    return QString::number(PictureNameBase + qint64(picture.thread) * PostsPerThreadLimit + picture.post) +
           QStringLiteral(".jpg");
}

QString TSoakBoard::pictureUrl(int index) const
{
    return imageHostBaseUrl() + QStringLiteral("src/") + pictureFileName(index);
}

// Builds the body anew at each call, equal to what the image server sends when it isn't cut, so a
// saved file can be compared with it.
std::string TSoakBoard::pictureBody(int index) const
{
    return d->makeBody(index);
}

const std::vector<int> &TSoakBoard::threadPictures(int thread) const
{
    return d->threads[size_t(thread)].pictures;
}

// The pictures a reader of a page with that many posts has seen. For a thread whose posts have the
// pictures 5, -1, 6 and 7, three posts give 5 and 6. More posts than planned give all pictures,
// zero or fewer none.
std::vector<int> TSoakBoard::picturesOfPosts(int thread, int posts) const
{
    std::vector<int> result;
    const auto &ofPost = d->threads[size_t(thread)].pictureOfPost;
    for (int post = 0; post < posts && post < int(ofPost.size()); ++post)
        if (ofPost[size_t(post)] >= 0)
            result.push_back(ofPost[size_t(post)]);
    return result;
}

void TSoakBoard::stopImageServer()
{
    // Done before the mutex is taken: it waits for running handlers, and those need the mutex to
    // finish.
    d->imageServer.reset();
    std::lock_guard lock(d->mutex);
    ++d->counts.outages;
    d->outageStartUs = d->micros();
}

bool TSoakBoard::startImageServer()
{
    // Binds the port used before. On failure there is no image server and the outage goes on being
    // timed, so the call can be repeated.
    d->imageServer = d->startServer(d->imagePort, ImageWorkers, true);
    if (!d->imageServer)
        return false;
    std::lock_guard lock(d->mutex);
    if (d->outageStartUs >= 0)
        d->counts.outageSeconds += double(d->micros() - d->outageStartUs) / 1e6;
    d->outageStartUs = -1;
    return true;
}

std::vector<TPictureCounts> TSoakBoard::pictureCounts() const
{
    // The copy is made under the mutex, so it is one consistent moment, and the caller can read it
    // while the servers go on.
    std::lock_guard lock(d->mutex);
    return d->pictureCounts;
}

std::vector<TThreadCounts> TSoakBoard::threadCounts() const
{
    std::lock_guard lock(d->mutex);
    return d->threadCounts;
}

int TSoakBoard::serverThreads() const
{
    // Both pools plus the accept thread of each server. The number stays the same during an
    // outage.
    return PageWorkers + ImageWorkers + 2;
}

std::vector<float> TSoakBoard::pageLateness() const
{
    std::lock_guard lock(d->mutex);
    return d->lateness;
}

TBoardCounts TSoakBoard::counts() const
{
    // outageSeconds holds finished outages only; one still going on is added by
    // startImageServer().
    std::lock_guard lock(d->mutex);
    return d->counts;
}

std::vector<TEarlyRetry> TSoakBoard::earlyRetries() const
{
    std::lock_guard lock(d->mutex);
    return d->early;
}
