// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "preview/DecodePlan.h"

#include <memory>

#include <QtEndian>

#include "preview/JpegDecoder.h"
#include "preview/JpegLayout.h"
#include "preview/QtPictureReader.h"

namespace {

// The memory of a decode at decoded, shown at shown: the coefficients kept,
// the decoded image, and the shrunk copy where the two differ.
qint64 decodeBytes(qint64 held, const QSize &decoded, const QSize &shown)
{
    return held + PixelBytes(decoded) + (decoded != shown ? PixelBytes(shown) : 0);
}

// A decode through Qt's reader, at full size, read at bitsPerPixel: see PlanQt.
qint64 qtReadBytes(const QSize &size, int bitsPerPixel, const TPictureRequest &request)
{
    const qint64 read = qint64(size.width()) * size.height() * qMax(bitsPerPixel, 32) / 8;
    return read + PixelBytes(size) +
           (request.fullSize() ? PixelBytes(size) : PixelBytes(FitSize(size, request.box)));
}

// A GIF's canvas: its logical screen, grown to its first frame's size.
QSize gifCanvas(const QByteArray &data, const QSize &firstFrame)
{
    if (data.size() < 10)
        return QSize();
    const QSize screen(uchar(data[6]) | uchar(data[7]) << 8, uchar(data[8]) | uchar(data[9]) << 8);
    return screen.expandedTo(firstFrame);
}

} // namespace

qint64 PixelBytes(const QSize &size)
{
    return qint64(qMax(0, size.width())) * qMax(0, size.height()) * 4;
}

namespace {

// The JPEG's plan from its layout (see PlanJpeg).
void planJpegLayout(const TJpegLayout &layout, const TPictureRequest &request, TDecodePlan &plan)
{
    plan.pictureSize = layout.size;
    const QSize wanted = request.fullSize() ? layout.size : FitSize(layout.size, request.box);
    const qint64 held = layout.heldBytes();
    const auto holdsWanted = [&wanted](const QSize &size) {
        return size.width() >= wanted.width() && size.height() >= wanted.height();
    };
    for (int eighths = 8; eighths >= 1; --eighths) {
        const QSize scaled = JpegScaledSize(layout.size, eighths);
        const qint64 bytes = decodeBytes(held, scaled, holdsWanted(scaled) ? wanted : scaled);
        const bool fits = bytes <= DecodeBudgetBytes;
        const qint64 area = PixelBytes(scaled), bestArea = PixelBytes(plan.decodedSize);
        bool better;
        if (plan.bytes == 0 || (fits && !plan.ok))
            better = true;
        else if (!fits)
            better = !plan.ok && bytes < plan.bytes;
        else if (holdsWanted(scaled))
            better = !holdsWanted(plan.decodedSize) || area < bestArea;
        else
            better = !holdsWanted(plan.decodedSize) && area > bestArea;
        if (better) {
            plan.ok = fits;
            plan.decodedSize = scaled;
            plan.bytes = bytes;
        }
    }
    plan.ok = plan.ok && layout.scanBlocks <= MaxJpegScanBlocks;
}

} // namespace

void PlanJpeg(QByteArrayView data, const TPictureRequest &request, TDecodePlan &plan)
{
    TJpegLayout layout;
    if (ReadJpegLayout(data, layout))
        planJpegLayout(layout, request, plan);
}

// What Qt's reader makes: the image it reads (4 bytes a pixel unless it
// says otherwise), that image converted for drawing, and then either the
// fitted image or, at full size, the pool's copy of it. Qt's GIF reader keeps
// its canvas while the frame is converted, which the copies cover.
void PlanQt(const QByteArray &data, TQtPicture &picture, const TPictureRequest &request, TDecodePlan &plan)
{
    QImageReader *reader = picture.reader.get();
    if (!reader->canRead())
        return;
    // An icon's PNG is planned as the PNG it is (Qt's reader decodes it at its
    // own size, whatever the icon's entry claims).
    std::unique_ptr<TQtPicture> held;
    if (plan.format == TPictureFormat::Ico) {
        const QByteArray png = IcoPng(data);
        if (!png.isNull()) {
            held = std::make_unique<TQtPicture>(png, TPictureFormat::Png);
            reader = held->reader.get();
            if (!reader->canRead())
                return;
        }
    }
    QSize size = reader->size();
    if (plan.format == TPictureFormat::Gif)
        size = gifCanvas(data, size);
    if (!size.isValid() || size.isEmpty())
        return;
    const QImage::Format format = reader->imageFormat();
    plan.pictureSize = size;
    plan.decodedSize = size;
    plan.bytes = qtReadBytes(
        size, format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel(), request);
    plan.ok = plan.bytes <= DecodeBudgetBytes;
}

QByteArray IcoPng(const QByteArray &data)
{
    // The directory (6 bytes) and its first entry (16 bytes): the size of the
    // entry's picture at 8, where it starts at 12, each 4 bytes little-endian.
    if (data.size() < 6 + 16 || SniffPictureFormat(data) != TPictureFormat::Ico ||
        qFromLittleEndian<quint16>(data.constData() + 4) == 0)
        return QByteArray();
    const qint64 bytes = qFromLittleEndian<quint32>(data.constData() + 6 + 8);
    const qint64 start = qFromLittleEndian<quint32>(data.constData() + 6 + 12);
    if (start >= data.size() || SniffPictureFormat(QByteArray::fromRawData(
                                    data.constData() + start, data.size() - start)) != TPictureFormat::Png)
        return QByteArray();
    return QByteArray::fromRawData(data.constData() + start,
                                   qsizetype(qMin<qint64>(bytes, data.size() - start)));
}

TPictureFormat SniffPictureFormat(const QByteArray &data)
{
    const QByteArrayView bytes(data);
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return TPictureFormat::Jpeg;
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return TPictureFormat::Png;
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return TPictureFormat::Gif;
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.sliced(8, 4) == "WEBP")
        return TPictureFormat::WebP;
    if (bytes.startsWith("BM"))
        return TPictureFormat::Bmp;
    if (bytes.size() >= 6 && bytes.startsWith(QByteArrayView("\0\0\1\0", 4)))
        return TPictureFormat::Ico;
    return TPictureFormat::None;
}

bool PlanHead(const QByteArray &head, const TPictureRequest &request)
{
    const TPictureFormat format = SniffPictureFormat(head);
    if (format == TPictureFormat::None)
        return false;
    TDecodePlan plan;
    plan.format = format;
    if (format == TPictureFormat::Jpeg) {
        TJpegLayout layout;
        const TJpegFrameRead read = ReadJpegFrame(head, layout);
        if (read != TJpegFrameRead::Read)
            return read == TJpegFrameRead::CutShort;
        // The least its scans may ask: one of every component, all of a
        // progressive one's coefficients held.
        layout.scans = 1;
        layout.firstScanComponents = int(layout.components.size());
        planJpegLayout(layout, request, plan);
        return plan.ok;
    }
    TQtPicture picture(head, format);
    PlanQt(head, picture, request, plan);
    // A size read and weighed over the budget; where head did not tell, the
    // plan of the whole file decides.
    return plan.ok || !plan.pictureSize.isValid();
}

TDecodePlan PlanDecode(const QByteArray &data, const TPictureRequest &request)
{
    PrepareDecoding();
    TDecodePlan plan;
    plan.format = SniffPictureFormat(data);
    if (plan.format == TPictureFormat::Jpeg)
        PlanJpeg(data, request, plan);
    else if (plan.format != TPictureFormat::None) {
        TQtPicture picture(data, plan.format);
        PlanQt(data, picture, request, plan);
    }
    return plan;
}
