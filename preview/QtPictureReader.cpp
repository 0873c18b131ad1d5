// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "preview/QtPictureReader.h"

namespace {

// The name of each format's reader among Qt's image plugins; none for JPEG,
// which libjpeg decodes under its own memory limit (JpegDecoder.h).
const char *qtFormatName(TPictureFormat format)
{
    static constexpr struct
    {
        TPictureFormat format;
        const char *name;
    } names[] = {
        {TPictureFormat::Png, "png"}, {TPictureFormat::Gif, "gif"}, {TPictureFormat::WebP, "webp"},
        {TPictureFormat::Bmp, "bmp"}, {TPictureFormat::Ico, "ico"},
    };
    for (const auto &entry : names)
        if (entry.format == format)
            return entry.name;
    return nullptr;
}

} // namespace

TAbandonableBuffer::TAbandonableBuffer(const QByteArray &data) : m_data(data)
{
    setBuffer(&m_data);
    open(QIODevice::ReadOnly);
}

qint64 TAbandonableBuffer::readData(char *data, qint64 maxSize)
{
    if (isAbandoned())
        return -1;
    return QBuffer::readData(data, maxSize);
}

TQtPicture::TQtPicture(const QByteArray &data, TPictureFormat format)
    : buffer(data), reader(std::make_unique<QImageReader>(&buffer, qtFormatName(format)))
{
    reader->setAutoDetectImageFormat(false);
    reader->setAutoTransform(false);
}

QImage ForDrawing(QImage image)
{
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != format)
        image.convertTo(format);
    return image;
}
