// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "preview/PixelBufferPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <QByteArrayList>

#include "util/HugePages.h"

namespace {

constexpr qsizetype HugePage = qsizetype(HugePageBytes);

// Whether huge pages are switched off for a measurement: QUORVEX_TUNING_OFF
// holds "hugepages" among comma-separated names. Read once; any thread.
bool hugePagesOff()
{
    static const bool off = qgetenv("QUORVEX_TUNING_OFF").split(',').contains("hugepages");
    return off;
}

struct TPooledImageInfo
{
    std::weak_ptr<TPixelBufferPool> pool;
    uchar *data;
    qsizetype capacity;
};

// Hands buffers back to the system where they are dropped. Giving them back
// on a thread of their own was measured and dropped: bench/preview, the switch
// back to fit (the full-size images given back), median of 3 runs on a quiet
// machine: longest stall 7 ms with it, 8 ms without; time 60 ms with, 47 ms
// without.
template <typename Buffers> void freeAll(const Buffers &buffers)
{
    for (const auto &buffer : buffers)
        std::free(buffer.data);
}

} // namespace

qsizetype TPixelBufferPool::CapacityFor(qsizetype bytes)
{
    return hugePagesOff() ? bytes : (bytes + HugePage - 1) / HugePage * HugePage;
}

std::shared_ptr<TPixelBufferPool> TPixelBufferPool::Create()
{
    return std::shared_ptr<TPixelBufferPool>(new TPixelBufferPool);
}

TPixelBufferPool::~TPixelBufferPool()
{
    freeAll(m_free);
}

QImage TPixelBufferPool::Take(const QSize &size, QImage::Format format)
{
    const qsizetype needed = qsizetype(size.width()) * size.height() * 4;
    if (needed <= 0 || (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied))
        return QImage();
    TBuffer buffer;
    {
        std::lock_guard lock(m_mutex);
        // The smallest spare that is big enough.
        auto chosen = m_free.end();
        for (auto it = m_free.begin(); it != m_free.end(); ++it)
            if (it->capacity >= needed && (chosen == m_free.end() || it->capacity < chosen->capacity))
                chosen = it;
        if (chosen != m_free.end()) {
            buffer = *chosen;
            m_free.erase(chosen);
        }
    }
    if (!buffer.data) {
        // In huge pages where the system has them: a fresh buffer is then
        // touched first (and given back) in a few hundred steps, not in tens
        // of thousands, which on a virtual machine costs more than decoding.
        // bench/preview, switch to actual size (a fresh 96 MB buffer), median
        // of 3 runs on a quiet machine: 255 ms with, 377 ms without
        // (QUORVEX_TUNING_OFF=hugepages); 526 ms and 1413 ms on a busy one.
        const bool plain = hugePagesOff();
        const qsizetype bytes = CapacityFor(needed);
        buffer.data = static_cast<uchar *>(plain ? std::malloc(size_t(bytes))
                                                 : std::aligned_alloc(size_t(HugePage), size_t(bytes)));
        if (!buffer.data)
            return QImage();
        if (!plain)
            AdviseHugePages(buffer.data, size_t(bytes));
        buffer.capacity = bytes;
    }
    {
        std::lock_guard lock(m_mutex);
        m_owned.push_back(buffer.data);
    }
    auto *info = new TPooledImageInfo{weak_from_this(), buffer.data, buffer.capacity};
    return QImage(buffer.data, size.width(), size.height(), qsizetype(size.width()) * 4, format,
                  &TPixelBufferPool::releaseImage, info);
}

QImage TPixelBufferPool::Adopt(const QImage &image)
{
    if (image.isNull() || image.sizeInBytes() < BigImageBytes)
        return image;
    {
        std::lock_guard lock(m_mutex);
        if (std::find(m_owned.begin(), m_owned.end(), image.constBits()) != m_owned.end())
            return image;
    }
    QImage copy = Take(image.size(), image.format());
    if (copy.isNull() || copy.bytesPerLine() != image.bytesPerLine())
        return QImage();
    std::memcpy(copy.bits(), image.constBits(), size_t(image.sizeInBytes()));
    return copy;
}

void TPixelBufferPool::releaseImage(void *opaque)
{
    auto *info = static_cast<TPooledImageInfo *>(opaque);
    if (const std::shared_ptr<TPixelBufferPool> pool = info->pool.lock())
        pool->give({info->data, info->capacity});
    else
        std::free(info->data);
    delete info;
}

void TPixelBufferPool::give(TBuffer buffer)
{
    std::vector<TBuffer> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_owned.erase(std::remove(m_owned.begin(), m_owned.end(), buffer.data), m_owned.end());
        m_free.push_back(buffer);
        // Keep the biggest ones.
        std::sort(m_free.begin(), m_free.end(),
                  [](const TBuffer &a, const TBuffer &b) { return a.capacity > b.capacity; });
        while (int(m_free.size()) > m_spares) {
            dropped.push_back(m_free.back());
            m_free.pop_back();
        }
    }
    freeAll(dropped);
}

void TPixelBufferPool::SetSpares(int spares)
{
    std::vector<TBuffer> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_spares = qMax(0, spares);
        while (int(m_free.size()) > m_spares) {
            dropped.push_back(m_free.back());
            m_free.pop_back();
        }
    }
    freeAll(dropped);
}

void TPixelBufferPool::FreeSpares()
{
    std::vector<TBuffer> dropped;
    {
        std::lock_guard lock(m_mutex);
        dropped.swap(m_free);
    }
    freeAll(dropped);
}

qsizetype TPixelBufferPool::SpareBytes() const
{
    std::lock_guard lock(m_mutex);
    qsizetype total = 0;
    for (const TBuffer &buffer : m_free)
        total += buffer.capacity;
    return total;
}
