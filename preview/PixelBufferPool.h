// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include <QImage>

// Memory for the viewer's big images. The first touch of a fresh 100 MB
// buffer costs more than decoding into it, so a dropped full-size image hands
// its buffer back here for the next decode, and fresh buffers are made of huge
// pages. Thread-safe; images made here may outlive the pool.
class TPixelBufferPool final : public std::enable_shared_from_this<TPixelBufferPool>
{
public:
    // Images at least this big belong in the pool.
    static constexpr qsizetype BigImageBytes = qsizetype(4) << 20;

    static std::shared_ptr<TPixelBufferPool> Create();
    // The size of the buffer made for an image of this many bytes: whole
    // huge pages (2 MiB).
    static qsizetype CapacityFor(qsizetype bytes);
    ~TPixelBufferPool();
    TPixelBufferPool(const TPixelBufferPool &) = delete;
    TPixelBufferPool &operator=(const TPixelBufferPool &) = delete;

    // An image of 4 bytes a pixel (RGB32 or ARGB32_Premultiplied) over a
    // spare buffer, or a new one when none is big enough. Null when the
    // memory cannot be had.
    QImage Take(const QSize &size, QImage::Format format);
    // image itself when it is small or already the pool's, else a copy in the
    // pool's memory (a null image when that cannot be had).
    QImage Adopt(const QImage &image);
    // How many buffers of dropped images are kept for reuse (none at first);
    // any beyond that are freed.
    void SetSpares(int spares);
    // Frees the buffers kept for reuse now.
    void FreeSpares();
    qsizetype SpareBytes() const;

private:
    struct TBuffer
    {
        uchar *data = nullptr;
        qsizetype capacity = 0;
    };
    TPixelBufferPool() = default;
    void give(TBuffer buffer);
    static void releaseImage(void *info);

    mutable std::mutex m_mutex;
    std::vector<TBuffer> m_free;
    std::vector<const uchar *> m_owned; // data of the images alive that came from here
    int m_spares = 0;
};
