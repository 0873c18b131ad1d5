// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include <QByteArray>
#include <QImage>
#include <QSize>

#include "preview/PictureDecoder.h"

struct TQtPicture;

// The frames of an animation after the first, read one at a time by
// whichever thread asks next: any thread, calls take turns (a mutex). Shared
// by every copy of the picture (TDecodedPicture::frames).
class TAnimationFrames final
{
public:
    TAnimationFrames(const QByteArray &data, TPictureFormat format);
    ~TAnimationFrames();
    TAnimationFrames(const TAnimationFrames &) = delete;
    TAnimationFrames &operator=(const TAnimationFrames &) = delete;

    // The next frame, fitted into box (full size when invalid), how long it
    // shows and its full size; false at the end of the last loop or when a
    // frame cannot be read. A frame shown for 10 ms or less is shown for
    // 100 ms, as browsers play such animations.
    bool ReadNext(const QSize &box, QImage &frame, int &delayMs, QSize &fullSize,
                  const std::atomic<bool> *abandoned);

private:
    void restart();

    std::mutex m_mutex;
    const QByteArray m_data;
    const TPictureFormat m_format;
    std::unique_ptr<TQtPicture> m_picture;
    int m_count = 0;
    int m_next = 0;      // the frame the next read gives
    int m_loopsLeft = 0; // -1: for ever
};
