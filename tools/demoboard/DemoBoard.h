// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QList>
#include <QString>

#include "tools/demoboard/DemoPictures.h"

// How the demo board behaves; the defaults are the ones for trying the
// program out by hand, a test shortens them.
struct TDemoBoardOptions
{
    int port = 0;                  // 0: a free port
    double postEverySeconds = 10;  // thread one gains a post with a picture this often
    double goneAfterSeconds = 240; // then answers the 404 page; both counted from its first visit
    int busyAnswers = 2;           // the busy picture answers 503 this many times first
    int retryAfterSeconds = 2;     // the Retry-After of those answers
    int rateKBps = 1000;           // pictures are sent at this many KB/s; 0: as fast as possible
    // Told about every request answered, on the server's threads; may be empty.
    std::function<void(const QString &)> log;
};

// A small imageboard on 127.0.0.1: a front page, two threads and their
// pictures under the image host path "/i/".
//
// Thread one starts with five posts with pictures (the second one's picture
// is the busy one) and gains one post with a picture every postEverySeconds
// from its first visit on, until goneAfterSeconds after that visit, when its
// page becomes the board's 404 page. Thread two has eight posts, two of them
// without a picture, and stays. Picture names and post numbers are the same
// in every run, so a second run of the program resumes where the first ended.
//
// Pages come with an ETag (made from their bytes) and a Last-Modified (when
// the board started, for thread one its last post), and a request that sends
// them back (If-None-Match, or without it If-Modified-Since) for a page that
// has not changed is answered "304 Not Modified", without the page.
//
// Serves from its own threads from construction until destruction; every
// method may be called from any thread.
class TDemoBoard final
{
public:
    // Starts listening. Throws std::runtime_error when pictures is empty or
    // the port cannot be bound.
    TDemoBoard(QList<TDemoPicture> pictures, TDemoBoardOptions options);
    ~TDemoBoard();
    TDemoBoard(const TDemoBoard &) = delete;
    TDemoBoard &operator=(const TDemoBoard &) = delete;

    int port() const;
    // "http://127.0.0.1:<port>/"
    QString baseUrl() const;
    // The image host's base URL, to give the program: baseUrl() + "i/".
    QString imageHostBaseUrl() const;
    // The page URL of thread 1 or 2.
    QString threadUrl(int thread) const;

    // The picture URLs of a thread in page order: thread two's, or those of
    // thread one's first posts and of newPosts posts it gained since.
    QStringList pictureUrls(int thread, int newPosts = 0) const;
    // The picture URL that answers 503 before its bytes.
    QString busyPictureUrl() const;
    // The bytes served for a picture URL, or empty for an unknown one.
    QByteArray pictureBytes(const QString &url) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
