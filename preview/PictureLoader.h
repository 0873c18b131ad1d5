// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "preview/PictureDecoder.h"

struct TLoaderShared;

// Decodes the viewer's pictures on worker threads and hands each result to the
// window's thread.
//
// Threading contract:
// - Made, used and destroyed on the window's thread; Decoded is emitted there.
// - A job runs on a plain detached thread scheduled as batch work; at
//   most MaxWorkers run at once, and each takes the next queued job when it
//   ends, then ends itself.
// - The queue holds at most one job of each kind: a new job replaces the
//   queued one of its kind that has not started (a newer step supersedes an
//   older one). A job already running cannot be stopped; its result still
//   arrives, and the receiver decides whether it is stale.
// - After the loader is destroyed no result is delivered; the destructor
//   abandons running decodes (a file's reading stops before its next piece,
//   a decode through Qt's plugins at its next read) and waits for them at
//   most ExitWaitMs (util/WorkerThreads), so they do not outlive the program:
//   at the program's end that wait is part of the end's one bound.
class TPictureLoader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPictureLoader)

public:
    // Job kinds, most urgent first.
    enum TJobKind : int {
        ShowJob,    // the picture a step moved to
        RefitJob,   // the picture on view at a new size
        FrameJob,   // the next frame of the animation on view
        PrepareJob, // the picture the next step will move to
    };
    static constexpr int MaxWorkers = 2;

    explicit TPictureLoader(QObject *parent = nullptr);
    ~TPictureLoader() override;

    // Queues a decode of request's file.
    void Submit(TJobKind kind, const TPictureRequest &request);
    // Queues a rescale of a picture already decoded to request's box.
    void SubmitRescale(TJobKind kind, const TDecodedPicture &source, const QSize &box);
    // Queues the decode of the next frame of animation (DecodeNextFrame),
    // fitted into box; it comes back as a FrameJob.
    void SubmitFrame(const TDecodedPicture &animation, const QSize &box);
    // Whether a job for request, other than a frame's, is queued or running.
    bool Busy(const TPictureRequest &request) const;
    // Drops the queued jobs (running ones end by themselves).
    void DropQueued();
    // The buffer of a big image dropped is kept for the next big decode; this
    // frees it (a fitted view keeps nothing of full size).
    void FreeSpareBuffers();
    qsizetype SpareBufferBytes() const;

signals:
    void Decoded(int kind, const TDecodedPicture &picture);

private:
    // Takes the oldest result the workers have handed over, with the shared
    // mutex held; what it gives emits Decoded for it (empty when none is left).
    std::function<void()> takeResult();

    std::shared_ptr<TLoaderShared> m_shared;
};
