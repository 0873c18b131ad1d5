// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "preview/PictureLoader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sched.h>

#include "core/Mailbox.h"
#include "preview/Log.h"
#include "preview/PixelBufferPool.h"
#include "util/WorkerThreads.h"

namespace {

struct TJob
{
    int kind = TPictureLoader::ShowJob;
    TPictureRequest request;
    // Set for a rescale: the picture to fit into request.box; for a frame,
    // the animation.
    std::shared_ptr<const TDecodedPicture> source;
};

struct TRunning
{
    int kind;
    TPictureRequest request;
    friend bool operator==(const TRunning &, const TRunning &) = default;
};

} // namespace

// Results go back through a list under the mutex, and the mailbox wakes the
// window's thread to take them.
struct TLoaderShared
{
    struct TResult
    {
        int kind;
        TDecodedPicture picture;
    };

    std::mutex mutex;
    std::condition_variable idle;
    bool receiving = true;              // false once the loader is gone
    std::atomic<bool> abandoned{false}; // true once the loader is gone: decodes stop early
    std::deque<TJob> queue;             // at most one job of each kind
    std::vector<TRunning> running;
    std::deque<TResult> results;
    int workers = 0;
    TMailbox mailbox;
    const std::shared_ptr<TPixelBufferPool> pool = TPixelBufferPool::Create();
};

namespace {

// Takes the most urgent queued job. Called with the mutex held.
bool takeJob(TLoaderShared &shared, TJob &job)
{
    if (shared.queue.empty() || !shared.receiving)
        return false;
    auto best = shared.queue.begin();
    for (auto it = shared.queue.begin(); it != shared.queue.end(); ++it)
        if (it->kind < best->kind)
            best = it;
    job = std::move(*best);
    shared.queue.erase(best);
    shared.running.push_back({job.kind, job.request});
    return true;
}

// Hands a result to the loader. Called with the mutex held.
void deliver(TLoaderShared &shared, int kind, TDecodedPicture &&picture)
{
    if (!shared.receiving)
        return;
    shared.results.push_back({kind, std::move(picture)});
    shared.mailbox.Wake();
}

void work(const std::shared_ptr<TLoaderShared> &shared)
{
    // Scheduled as batch work: its full share of the processor, but the
    // window's thread goes first when it wakes, so decoding on every core
    // does not hold up painting and input.
    const sched_param batch{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
    for (;;) {
        TJob job;
        {
            std::lock_guard lock(shared->mutex);
            if (!takeJob(*shared, job)) {
                --shared->workers;
                shared->idle.notify_all();
                return;
            }
        }
        TDecodedPicture picture;
        if (job.kind == TPictureLoader::FrameJob)
            picture = DecodeNextFrame(*job.source, job.request.box, &shared->abandoned);
        else if (job.source)
            picture = RescalePicture(*job.source, job.request.box);
        else
            picture = DecodePicture(job.request, shared->pool.get(), &shared->abandoned);
        picture.image = shared->pool->Adopt(picture.image);
        job.source.reset();
        std::lock_guard lock(shared->mutex);
        const auto it =
            std::find(shared->running.begin(), shared->running.end(), TRunning{job.kind, job.request});
        if (it != shared->running.end())
            shared->running.erase(it);
        deliver(*shared, job.kind, std::move(picture));
    }
}

// Queues job and starts a worker when fewer run than there are jobs.
void enqueue(const std::shared_ptr<TLoaderShared> &shared, TJob job)
{
    std::lock_guard lock(shared->mutex);
    for (auto it = shared->queue.begin(); it != shared->queue.end(); ++it)
        if (it->kind == job.kind) {
            shared->queue.erase(it);
            break;
        }
    const int kind = job.kind;
    const TPictureRequest request = job.request;
    shared->queue.push_back(std::move(job));
    const int wanted = int(qMin<qsizetype>(TPictureLoader::MaxWorkers,
                                           qsizetype(shared->running.size() + shared->queue.size())));
    if (shared->workers >= wanted)
        return;
    std::string failure;
    if (StartWorkerThread([shared] { work(shared); }, failure)) {
        ++shared->workers;
    } else {
        qCWarning(lcPreview) << "no decode worker started for" << request.path << "-" << failure.c_str();
        // No thread to be had now: with no worker left to take the job, it
        // fails like an undecodable picture; the next step asks again.
        if (shared->workers > 0)
            return;
        shared->queue.clear();
        TDecodedPicture failed;
        failed.request = request;
        deliver(*shared, kind, std::move(failed));
    }
}

} // namespace

TPictureLoader::TPictureLoader(QObject *parent) : QObject(parent), m_shared(std::make_shared<TLoaderShared>())
{
    // One spare does: the picture a step leaves behind lends its buffer to
    // the next one decoded.
    m_shared->pool->SetSpares(1);
    m_shared->mailbox.Watch(this, m_shared->mutex, [this] { return takeResult(); });
}

TPictureLoader::~TPictureLoader()
{
    std::deque<TLoaderShared::TResult> dropped;
    std::unique_lock lock(m_shared->mutex);
    m_shared->receiving = false;
    m_shared->abandoned = true;
    m_shared->queue.clear();
    dropped.swap(m_shared->results);
    m_shared->idle.wait_for(lock, std::chrono::milliseconds(ExitWaitMs),
                            [this] { return m_shared->workers == 0; });
}

std::function<void()> TPictureLoader::takeResult()
{
    if (m_shared->results.empty())
        return {};
    TLoaderShared::TResult result = std::move(m_shared->results.front());
    m_shared->results.pop_front();
    return [this, result = std::move(result)] { emit Decoded(result.kind, result.picture); };
}

void TPictureLoader::Submit(TJobKind kind, const TPictureRequest &request)
{
    enqueue(m_shared, TJob{kind, request, nullptr});
}

void TPictureLoader::SubmitRescale(TJobKind kind, const TDecodedPicture &source, const QSize &box)
{
    TPictureRequest request = source.request;
    request.box = box;
    enqueue(m_shared, TJob{kind, request, std::make_shared<const TDecodedPicture>(source)});
}

void TPictureLoader::SubmitFrame(const TDecodedPicture &animation, const QSize &box)
{
    enqueue(
        m_shared,
        TJob{FrameJob, {animation.request.path, box}, std::make_shared<const TDecodedPicture>(animation)});
}

bool TPictureLoader::Busy(const TPictureRequest &request) const
{
    std::lock_guard lock(m_shared->mutex);
    for (const TJob &job : m_shared->queue)
        if (job.kind != FrameJob && job.request == request)
            return true;
    for (const TRunning &job : m_shared->running)
        if (job.kind != FrameJob && job.request == request)
            return true;
    return false;
}

void TPictureLoader::DropQueued()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->queue.clear();
}

void TPictureLoader::FreeSpareBuffers()
{
    m_shared->pool->FreeSpares();
}

qsizetype TPictureLoader::SpareBufferBytes() const
{
    return m_shared->pool->SpareBytes();
}
