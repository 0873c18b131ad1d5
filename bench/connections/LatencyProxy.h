// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A TCP relay on 127.0.0.1 and a free port to a local port, that holds every
// chunk it reads for a fixed delay before passing it on, in both directions:
// a round trip through it costs twice the delay, as on a distant server, while
// bytes in flight still stream (the kernel here has no netem). One thread per
// connection; the object owns them and ends them when destroyed. Made and
// destroyed on one thread.
class TLatencyProxy final
{
public:
    TLatencyProxy(int targetPort, int delayMs);
    ~TLatencyProxy();
    TLatencyProxy(const TLatencyProxy &) = delete;
    TLatencyProxy &operator=(const TLatencyProxy &) = delete;

    // 0 when the proxy could not listen.
    int port() const { return m_port; }

private:
    void acceptLoop();
    void relay(int client);

    const int m_targetPort;
    const int m_delayMs;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::mutex m_lock;
    std::vector<std::thread> m_relays; // guarded by m_lock
};
