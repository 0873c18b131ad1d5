// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QtGlobal>

// A busy imageboard on 127.0.0.1 for the soak: a page server and an image
// server, each an in-process cpp-httplib server of its own.
//
// Every watched thread starts with a few posts and gains posts at random
// times until the end of the soak; most posts carry a picture. Some pictures
// fail for a while from their first request on (503, 500, a body cut short)
// and then heal, a few answer their first request with 429 and a Retry-After
// (the program then pauses the whole image host); the image server can be
// taken away for a while, so that its connections are refused. Some threads go: their
// page becomes the board's 404 page. Pages answer after a random delay, a few
// of them slowly. Both servers keep connections alive, as boards do.
//
// The board counts, per picture, the requests of the program (its
// User-Agent does not start with "curl/") and the answers that sent the whole
// body with status 200, and separately those of curl. It also checks the
// program's waits between two requests for a picture that failed.
//
// All methods may be called from any thread.

// What the board serves; fixed at construction.
struct TBoardPlan
{
    int threads = 50;
    int burstPictures = 200;       // pictures of the extra thread of the throughput burst
    double endSeconds = 60;        // posts arrive until then; pages stay as they are afterwards
    double postEverySeconds = 60;  // mean time between two new posts of one thread
    int picturePercent = 75;       // posts with a picture (the first post always has one)
    int failPercent = 15;          // pictures that fail for a while
    double healMaxSeconds = 60;    // a failing picture heals 2 s to this long after its first request
    int retryAfterMaxSeconds = 5;  // Retry-After of a 429: 1 s to this long
    int gonePercent = 2;           // threads whose page becomes the 404 page
    double goneFromSeconds = 60;   // ... at a time between these two
    double goneUntilSeconds = 54;
    int slowPagePercent = 20;      // pages that answer after up to slowPageMaxMs; the others within 300 ms
    int slowPageMaxMs = 3000;
    double checkIntervalSeconds = 30; // the program's check interval, for the lateness of page reads
    // Pages carry an ETag and a Last-Modified, and a request that sends back
    // the ETag of the page as it stands gets a 304 without a body. Off: the
    // whole page every time, as a board without validators.
    bool validators = true;
    quint32 seed = 1;
};

// How a failing picture answers until it heals.
enum class TFailMode { None, Status503, Status500, TooMany429, CutBody };
inline constexpr int FailModeCount = 5;
const char *FailModeName(TFailMode mode);

// One picture of the board, as planned.
struct TPlannedPicture
{
    int thread = 0;
    int post = 0;
    double postedAt = 0; // seconds on the board's clock; <= 0 for the first posts
    TFailMode fail = TFailMode::None;
    double healAfter = 0; // seconds after its first request
    int retryAfter = 0;   // 429: the seconds asked
    bool retryAfterDate = false; // 429: asked as an HTTP date instead of seconds
};

// What the board saw of one picture.
struct TPictureCounts
{
    int requests = 0;       // by the program
    int failures = 0;       // answers that were no picture (status, cut body)
    int deliveries = 0;     // status 200 with the whole body, to the program
    int curlDeliveries = 0; // the same, to curl
    int afterDelivery = 0;  // requests by the program after its whole body was sent
    int earlyRetries = 0;   // requests sooner after a failure than the failure asked
    double worstEarlySeconds = 0; // how much sooner, at worst
    qint64 firstRequestUs = -1;
    qint64 deliveredUs = -1;
    qint64 firstCurlRequestUs = -1;
    qint64 curlDeliveredUs = -1;
};

// What the board saw of one thread's page.
struct TThreadCounts
{
    int pages = 0;         // pages served with posts
    int goneAnswers = 0;   // 404 pages served
    int servedPosts = 0;   // the most posts any served page showed
    bool servedFinal = false; // a page was served after the posts stopped
    double goneAt = -1;    // when its page becomes the 404 page; < 0 never
    int inFlight = 0;      // page requests being answered now
    int inFlightMax = 0;   // the most at once: 2 or more means checks of this thread overlapped
    double lastAnsweredAt = -1; // when the latest page answer was sent
    double longestLate = 0;     // the most a page read came later than the interval after the previous answer
    int lastServedPosts = -1;   // the posts of the latest page answer; -1 before the first
};

// A request that came sooner after a failure than the failure asked.
struct TEarlyRetry
{
    int picture = 0;
    double at = 0;       // seconds on the board's clock
    double gap = 0;      // seconds since the failed answer
    double asked = 0;    // seconds the failure asked for
    int failuresBefore = 0;
};

struct TBoardCounts
{
    int pageRequests = 0;
    int pageConcurrentMax = 0;
    double pageAnswerSeconds = 0; // from arrival to answer, all page requests together
    // Page reads of a page that had not changed since its previous answer,
    // and the body bytes sent for them (0 for a 304).
    int unchangedPageReads = 0;
    qint64 unchangedPageBodyBytes = 0;
    int notModifiedAnswers = 0;
    int pageBodies = 0; // pages sent whole, and their bytes
    qint64 pageBodyBytes = 0;
    int imageRequests = 0;
    int failuresByMode[FailModeCount] = {};
    int outages = 0;
    double outageSeconds = 0;
};

class TSoakBoard final
{
public:
    explicit TSoakBoard(const TBoardPlan &plan);
    ~TSoakBoard();
    TSoakBoard(const TSoakBoard &) = delete;
    TSoakBoard &operator=(const TSoakBoard &) = delete;

    // Starts the board's clock; posts appear by it.
    void startClock();
    double seconds() const;
    qint64 micros() const;

    QString imageHostBaseUrl() const; // "http://127.0.0.1:<port>/"
    // The threads of the two servers: their workers and listeners.
    int serverThreads() const;
    // The page of thread (0 .. threads - 1, or threads for the burst thread).
    QString threadUrl(int thread) const;
    int threadCount() const; // with the burst thread

    int pictureCount() const;
    const TPlannedPicture &plannedPicture(int index) const;
    QString pictureUrl(int index) const;
    QString pictureFileName(int index) const;
    std::string pictureBody(int index) const;
    // The pictures of thread in page order.
    const std::vector<int> &threadPictures(int thread) const;
    // The pictures of the first posts of thread.
    std::vector<int> picturesOfPosts(int thread, int posts) const;

    // How much later than the check interval after the previous answer each
    // page read came, in seconds, for reads of a thread whose previous answer
    // was complete and that no other read overlapped. Reads sooner than the
    // interval ("Check thread" pressed) are left out.
    std::vector<float> pageLateness() const;

    // The image server goes away (connections are refused from now on) and
    // comes back on the same port. Both block until done; startImageServer
    // is false when the port could not be bound again.
    void stopImageServer();
    bool startImageServer();

    std::vector<TPictureCounts> pictureCounts() const;
    std::vector<TThreadCounts> threadCounts() const;
    TBoardCounts counts() const;
    std::vector<TEarlyRetry> earlyRetries() const; // the first few

private:
    struct Private;
    std::unique_ptr<Private> d;
};
