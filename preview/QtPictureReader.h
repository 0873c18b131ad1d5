// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>
#include <memory>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include "preview/PictureDecoder.h"

// Qt's image readers as the decoder uses them, on a file's bytes in memory.
// Any thread; one object is used by one thread at a time.

// The file's bytes for Qt's image reader; reads fail once the decode is
// abandoned, which ends the reader's work at its next read.
class TAbandonableBuffer final : public QBuffer
{
public:
    explicit TAbandonableBuffer(const QByteArray &data);
    void setAbandoned(const std::atomic<bool> *abandoned) { m_abandoned = abandoned; }
    bool isAbandoned() const { return m_abandoned && m_abandoned->load(std::memory_order_relaxed); }

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    QByteArray m_data; // shares the bytes
    const std::atomic<bool> *m_abandoned = nullptr;
};

// A file read by one of Qt's readers, named for its format (never chosen by
// Qt from the content: that would reach every plugin installed).
struct TQtPicture
{
    TQtPicture(const QByteArray &data, TPictureFormat format);

    TAbandonableBuffer buffer;
    std::unique_ptr<QImageReader> reader;
};

// The pixel format the view draws fastest: RGB32, or premultiplied ARGB32
// where the picture has alpha.
QImage ForDrawing(QImage image);
