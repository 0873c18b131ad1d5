// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "preview/AnimationFrames.h"

#include "preview/ImageScale.h"
#include "preview/Log.h"
#include "preview/QtPictureReader.h"

namespace {

// Browsers show a GIF frame of 10 ms or less for 100 ms; so does the viewer.
constexpr int ShortestFrameMs = 10;
constexpr int ShortFrameShownMs = 100;

} // namespace

TAnimationFrames::TAnimationFrames(const QByteArray &data, TPictureFormat format)
    : m_data(data), m_format(format)
{
    // Must come first: it creates the m_picture that the next two lines read from.
    restart();
    m_count = m_picture->reader->imageCount();
    m_loopsLeft = m_picture->reader->loopCount();
}

// Defined here because the header only declares TQtPicture, and unique_ptr needs the complete type
// to delete it.
TAnimationFrames::~TAnimationFrames() = default;

bool TAnimationFrames::ReadNext(const QSize &box, QImage &frame, int &delayMs, QSize &fullSize,
                                const std::atomic<bool> *abandoned)
{
    // Held through the whole decode, since the reader, its buffer and the position are shared by
    // all callers.
    std::lock_guard lock(m_mutex);
    // The wrap waits for the call after the last frame. A loop count of 2 replays twice, three
    // showings in all; a negative count is never decremented and so never ends.
    if (m_next == m_count) {
        if (m_loopsLeft == 0)
            return false;
        if (m_loopsLeft > 0)
            --m_loopsLeft;
        restart();
    }
    // The flag belongs to this call alone, so it is detached again before the lock is released;
    // the outcome is sampled before that.
    m_picture->buffer.setAbandoned(abandoned);
    QImage image = m_picture->reader->read();
    const bool abandonedNow = m_picture->buffer.isAbandoned();
    m_picture->buffer.setAbandoned(nullptr);
    if (image.isNull() && !abandonedNow)
        qCWarning(lcPreview) << "frame" << m_next + 1
                             << "of an animation cannot be read:" << m_picture->reader->errorString();
    if (image.isNull() || abandonedNow)
        return false;
    ++m_next;
    const int delay = m_picture->reader->nextImageDelay();
    // A delay of 10 becomes 100, while 11 stays 11.
    delayMs = delay <= ShortestFrameMs ? ShortFrameShownMs : delay;
    // Taken before the scaling below, which changes the image's size.
    fullSize = image.size();
    image = ForDrawing(std::move(image));
    if (box.isValid()) {
        const QSize shown = FitSize(image.size(), box);
        if (shown != image.size())
            image = ScaledByArea(image, shown);
    }
    frame = std::move(image);
    // Conversion or scaling can still yield a null image, for instance when memory runs out.
    return !frame.isNull();
}

// Rewinds by building a new reader over the same bytes.
void TAnimationFrames::restart()
{
    m_picture.reset(); // the reader goes before its buffer
    m_picture = std::make_unique<TQtPicture>(m_data, m_format);
    m_next = 0;
}

TDecodedPicture DecodeNextFrame(const TDecodedPicture &current, const QSize &box,
                                const std::atomic<bool> *abandoned)
{
    TDecodedPicture out;
    out.request = {current.request.path, box};
    out.stamp = current.stamp;
    out.frames = current.frames;
    // Kept from the current frame in case no new one is read; ReadNext overwrites it otherwise.
    out.pictureSize = current.pictureSize;
    try {
        // A picture without frames gives ok false here, with no read tried.
        out.ok = current.frames &&
                 current.frames->ReadNext(box, out.image, out.delayMs, out.pictureSize, abandoned);
    } catch (...) { // out of memory on the way: the animation stops
        TraceCaught(lcPreview(), "animation stopped:", current.request.path);
        out.ok = false;
    }
    if (!out.ok)
        out.image = QImage();
    return out;
}
