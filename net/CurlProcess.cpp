// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "net/CurlProcess.h"

#include <mutex>

#include <sys/socket.h>

#include "net/Log.h"

namespace {

// curl takes its locks through the functions here, from whichever thread a
// client runs on: one mutex for each kind of data it shares.
class TSharedCaches final
{
public:
    TSharedCaches()
    {
        // Once: there is one of these.
        if (const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
            qCWarning(lcNet) << "curl_global_init:" << curl_easy_strerror(code);
        m_share = curl_share_init();
        if (!m_share)
            qCWarning(lcNet) << "curl_share_init gave no handle: every request fails";
        curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &TSharedCaches::lock);
        curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &TSharedCaches::unlock);
        curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
        for (const curl_lock_data data : {CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_DNS})
            curl_share_setopt(m_share, CURLSHOPT_SHARE, data);
    }

    CURLSH *handle() const { return m_share; }

private:
    static void lock(CURL *, curl_lock_data data, curl_lock_access, void *self)
    {
        static_cast<TSharedCaches *>(self)->m_locks[data].lock();
    }
    static void unlock(CURL *, curl_lock_data data, void *self)
    {
        static_cast<TSharedCaches *>(self)->m_locks[data].unlock();
    }

    CURLSH *m_share = nullptr;
    std::mutex m_locks[CURL_LOCK_DATA_LAST];
};

} // namespace

CURLSH *SharedCurlCaches()
{
    // Never destroyed (see the header).
    static TSharedCaches *caches = new TSharedCaches;
    return caches->handle();
}

namespace {

// A thread's multi handle, cleaned up (its connections closed) when the
// thread ends.
class TThreadConnections final
{
public:
    TThreadConnections()
    {
        SharedCurlCaches(); // curl's global set-up comes first
        m_multi = curl_multi_init();
        if (m_multi)
            curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, MaxIdleConnections);
        else
            qCWarning(lcNet) << "curl_multi_init gave no handle: this thread's requests fail";
    }
    ~TThreadConnections()
    {
        if (m_multi)
            curl_multi_cleanup(m_multi);
    }
    TThreadConnections(const TThreadConnections &) = delete;
    TThreadConnections &operator=(const TThreadConnections &) = delete;

    CURLM *handle() const { return m_multi; }

private:
    CURLM *m_multi = nullptr;
};

} // namespace

CURLM *ThreadConnections()
{
    thread_local TThreadConnections connections;
    return connections.handle();
}

curl_socket_t OpenCloseOnExecSocket(void *, curlsocktype, curl_sockaddr *address)
{
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}
