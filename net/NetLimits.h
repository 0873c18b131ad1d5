// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <cstdint>

#include <QtGlobal>

// Every bound on what the network may cost the program, in one place: what
// ends a request whatever the server does, and how much of an answer is held.

// The rules that end a request. They apply alike to every phase (connection,
// TLS, status line, headers, the bodies of redirects, the body) of page reads
// and picture downloads. The defaults hold in the program; tests shorten them
// with a client's options (TClientOptions).
struct TNetLimits
{
    // Setting up one connection (name lookup, TCP, TLS), for each hop of a redirect chain.
    int connectTimeoutMs = 30 * 1000;
    // No byte for this long ends the request.
    int stallTimeoutMs = 60 * 1000;
    // Fewer than lowSpeedBytesPerSecond a second for a whole window of
    // lowSpeedWindowMs (curl's low-speed limit, in whole seconds) ends it: a
    // trickle is a stall that resets the stall timer. A transfer held back
    // while the caller has not read its buffer does not count as slow.
    int lowSpeedBytesPerSecond = 1024;
    int lowSpeedWindowMs = 60 * 1000;
    // The whole request, every phase and redirect included, ends after this
    // long however steadily bytes come: a server that trickles just above the
    // floor holds a page read five minutes and a picture half an hour at most.
    int pageDeadlineMs = 5 * 60 * 1000;
    int pictureDeadlineMs = 30 * 60 * 1000;
};

// The headers of one request, those of its redirects included. Real answers
// carry a few KiB.
inline constexpr qint64 MaxHeaderBytes = 256 * 1024;

// A page's ETag or Last-Modified longer than this is not kept (nor sent
// back); real ones are a few dozen bytes.
inline constexpr qsizetype MaxValidatorBytes = 1024;

// A thread page is held in memory whole while it is scanned; real pages are
// well under 2 MiB. A compressed page counts as the bytes it inflates to.
// A page's read holds no more than this, whatever it inflates from: its bytes
// go from curl straight into the page's buffer, which grows to this at most
// (TInternetClient::ReadAll), and beside it only curl's receive block and
// zlib's state (a few hundred KiB): sixteen such reads at once (the check
// pool's workers) hold about 530 MiB at worst (bench/pages). The cap stays
// well above real pages, so that a long thread is never refused; bounded so,
// it is affordable.
inline constexpr qint64 MaxPageBytes = 32 * 1024 * 1024;

// The content codings a page is asked in, and the only ones it is read in:
// those zlib inflates, within its 32 KiB window. br's window may be 16 MiB
// and zstd's 128 MiB, so an answer in either, asked for or not, is refused
// (libcurl would inflate it all the same), as is any transfer coding but
// chunked, which is never asked for (libcurl 7.88 inflates a gzip one even
// then, pictures' included).
inline constexpr const char *PageEncodings = "gzip, deflate";

// A picture goes to disk as it comes; its entry's counters hold up to 2 GiB - 1.
inline constexpr qint64 MaxPictureBytes = INT32_MAX;
