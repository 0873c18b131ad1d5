// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <curl/curl.h>

// What every curl handle of the process shares. Any thread.
//
// Linux edge: the sockets' close-on-exec flag (SOCK_CLOEXEC). On Windows a
// socket is not inherited unless asked for (WSA_FLAG_NO_HANDLE_INHERIT).

// Idle connections kept for reuse, all hosts together, and how long one may
// stay idle before it is closed instead of reused.
inline constexpr long MaxIdleConnections = 8;
inline constexpr long MaxIdleSeconds = 60;

// One cache of TLS sessions and host names for every client of the process,
// so that a new connection resumes a TLS session instead of a full handshake
// and skips the name lookup. Made on the first call, after curl's global
// set-up (which this call does once for the process), and kept until the
// process ends: detached workers may still use it while the program exits.
// Null when curl cannot make it. Connections are not shared: the libcurl we
// build on is not safe with one connection cache used by threads at once.
CURLSH *SharedCurlCaches();

// The calling thread's own cache of connections: a multi handle that every
// request of this thread runs through, so that consecutive pictures and page
// checks to one host reuse a kept-alive connection, and no connection is ever
// used by two threads. Made on the thread's first request, closed with its
// connections when the thread ends. Null when curl cannot make it. The
// calling thread only.
CURLM *ThreadConnections();

// CURLOPT_OPENSOCKETFUNCTION: every socket curl opens is close-on-exec, so a
// program started from the menus does not hold a connection of ours open.
curl_socket_t OpenCloseOnExecSocket(void *, curlsocktype, curl_sockaddr *address);
