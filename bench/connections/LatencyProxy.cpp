// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "LatencyProxy.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Loopback.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a wait lasts at most before the stop flag is looked at.
constexpr auto StopCheck = std::chrono::milliseconds(100);

// Turns off Nagle's algorithm, which could hold back small writes and add a wait of its own to the
// configured delay.
void NoDelay(int socket)
{
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Bytes read from one side, to be passed to the other once due; an empty
// chunk with end set passes on the end of the stream.
struct TChunk
{
    Clock::time_point due;
    std::string bytes;
    bool end = false;
};

// One direction of a relayed connection.
struct TDirection
{
    int from = -1;
    int to = -1;
    // Cleared once recv reports the end or an error; from then on the direction only empties what
    // it holds.
    bool reading = true;
    // In order of arrival. Each chunk of a connection gets the same delay, so the front one is due
    // first.
    std::deque<TChunk> held;

    // Passes on every chunk that is due; false when the other side is gone.
    bool passDue(Clock::time_point now)
    {
        while (!held.empty() && held.front().due <= now) {
            TChunk &chunk = held.front();
            if (chunk.end) {
                // Closes only the sending half, so the opposite direction can still deliver its
                // bytes.
                shutdown(to, SHUT_WR);
            } else {
                size_t sent = 0;
                while (sent < chunk.bytes.size()) {
                    // send may take only part of the chunk, hence the loop. MSG_NOSIGNAL turns a
                    // vanished peer into an error return instead of a SIGPIPE that would end the
                    // process.
                    const ssize_t n = send(to, chunk.bytes.data() + sent, chunk.bytes.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0)
                        return false;
                    sent += size_t(n);
                }
            }
            held.pop_front();
        }
        return true;
    }

    // Reads what has come and holds it for delay; false on the end of the stream.
    void read(Clock::time_point now, std::chrono::milliseconds delay)
    {
        char buffer[64 * 1024];
        const ssize_t n = recv(from, buffer, sizeof buffer, 0);
        if (n > 0) {
            held.push_back({now + delay, std::string(buffer, size_t(n)), false});
        } else {
            // The end is delayed like data, so it cannot overtake bytes still held. A recv error
            // is treated as the end too.
            held.push_back({now + delay, std::string(), true});
            reading = false;
        }
    }

    bool done() const { return !reading && held.empty(); }
};

} // namespace

// Port 0 lets the system choose a free port, which getsockname then reads back. The accepting
// thread starts last, once listener and port are set; if a step fails it is not started, and the
// destructor's joinable check allows for that.
TLatencyProxy::TLatencyProxy(int targetPort, int delayMs) : m_targetPort(targetPort), m_delayMs(delayMs)
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(m_listener, 128) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

// The order matters: the flag ends the loops, then joining the acceptor ensures that no relay is
// added while the relays are joined.
TLatencyProxy::~TLatencyProxy()
{
    m_stop = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    std::lock_guard lock(m_lock);
    for (std::thread &relay : m_relays)
        relay.join();
    if (m_listener >= 0)
        close(m_listener);
}

void TLatencyProxy::acceptLoop()
{
    while (!m_stop) {
        pollfd ready{m_listener, POLLIN, 0};
        // A timeout or an error returns to the loop's test of the stop flag.
        if (poll(&ready, 1, int(StopCheck.count())) <= 0)
            continue;
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::lock_guard lock(m_lock);
        m_relays.emplace_back([this, client] { relay(client); });
    }
}

// Runs on its own thread for each client and serves both directions until both have passed on
// their end, a send or the wait fails, or the proxy stops. It owns both sockets and closes them on
// every way out.
void TLatencyProxy::relay(int client)
{
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in target = LoopbackAddress(m_targetPort);
    if (server < 0 || connect(server, reinterpret_cast<const sockaddr *>(&target), sizeof target) != 0) {
        if (server >= 0)
            close(server);
        close(client);
        return;
    }
    NoDelay(client);
    NoDelay(server);

    const std::chrono::milliseconds delay(m_delayMs);
    TDirection up;
    up.from = client;
    up.to = server;
    TDirection down;
    down.from = server;
    down.to = client;
    while (!m_stop && !(up.done() && down.done())) {
        Clock::time_point now = Clock::now();
        if (!up.passDue(now) || !down.passDue(now))
            break;
        // Sleeps until the earliest held chunk is due, but no longer than StopCheck: with chunks
        // due in 30 and 70 ms it waits 30 ms, with none held 100 ms.
        Clock::time_point wakeAt = now + StopCheck;
        for (const TDirection *direction : {&up, &down})
            if (!direction->held.empty())
                wakeAt = std::min(wakeAt, direction->held.front().due);
        const auto wait =
            std::max(std::chrono::nanoseconds(0), std::chrono::duration_cast<std::chrono::nanoseconds>(wakeAt - now));
        // ppoll takes nanoseconds where poll would round to milliseconds: 2.5 ms becomes 0 s and
        // 2500000 ns.
        const timespec timeout{time_t(wait.count() / 1000000000), long(wait.count() % 1000000000)};
        pollfd ready[2] = {{client, short(up.reading ? POLLIN : 0), 0}, {server, short(down.reading ? POLLIN : 0), 0}};
        if (ppoll(ready, 2, &timeout, nullptr) < 0)
            break;
        // Read the clock again after the sleep: with the old time, bytes arriving 40 ms into a
        // wait would be passed on 40 ms early.
        now = Clock::now();
        // Tests for any event, not just POLLIN, so that a hangup or error also reaches recv and is
        // recorded as the end.
        if (up.reading && ready[0].revents)
            up.read(now, delay);
        if (down.reading && ready[1].revents)
            down.read(now, delay);
    }
    close(server);
    close(client);
}
