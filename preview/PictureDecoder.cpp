// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// Reading a picture file and decoding it (PictureDecoder.h). What a decode
// takes is planned first from the file's headers (DecodePlan.cpp); an
// animation's later frames come from AnimationFrames.cpp.

#include "preview/PictureDecoder.h"

#include <sys/stat.h>

#include <mutex>

#include <QFileInfo>

#include "preview/AnimationFrames.h"
#include "preview/DecodePlan.h"
#include "preview/ImageScale.h"
#include "preview/JpegDecoder.h"
#include "preview/PictureFile.h"
#include "preview/PixelBufferPool.h"
#include "preview/QtPictureReader.h"
#include "util/FileNames.h"

TFileStamp ReadFileStamp(const QString &path)
{
    struct stat status;
    if (::stat(EncodeFileName(path).constData(), &status) != 0 || S_ISDIR(status.st_mode))
        return {};
    return {qint64(status.st_size), qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

bool IsRegisteredPictureFile(const QString &path)
{
    static const char *const extensions[] = {"bmp", "ico", "jpg", "jpeg", "gif", "png", "webp"};
    const QString suffix = QFileInfo(path).suffix();
    for (const char *extension : extensions)
        if (suffix.compare(QLatin1String(extension), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QSize FitSize(const QSize &pictureSize, const QSize &box)
{
    const qint64 w = pictureSize.width(), h = pictureSize.height();
    const qint64 bw = qMax(0, box.width()), bh = qMax(0, box.height());
    if (w <= 0 || h <= 0)
        return QSize(0, 0);
    if (w <= bw && h <= bh)
        return pictureSize;
    qint64 fw, fh;
    if (w * bh > h * bw) { // the width limits
        fw = bw;
        fh = h * bw / w;
    } else {
        fh = bh;
        fw = w * bh / h;
    }
    return QSize(int(qMax<qint64>(1, fw)), int(qMax<qint64>(1, fh)));
}

namespace {

// JPEG through libjpeg at the plan's size, then shrunk to what is shown.
// libjpeg's own memory is held to what the budget leaves beside the decoded
// image, which the plan's coefficients fit in: a file whose markers ask for
// more than the plan saw fails there, before it is allocated. The shrunk
// copy is made once libjpeg's memory is freed.
bool decodeJpeg(const QByteArray &data, const TDecodePlan &plan, TDecodedPicture &out, TPixelBufferPool *pool)
{
    const QSize decoded = plan.decodedSize;
    const QSize wanted = out.request.fullSize() ? plan.pictureSize : FitSize(plan.pictureSize, out.request.box);
    const QSize shown = decoded.width() >= wanted.width() && decoded.height() >= wanted.height() ? wanted : decoded;
    const bool big = PixelBytes(decoded) >= TPixelBufferPool::BigImageBytes;
    QImage image = pool && big ? pool->Take(decoded, QImage::Format_RGB32) : QImage(decoded, QImage::Format_RGB32);
    if (image.isNull() || !DecodeJpeg(data, DecodeBudgetBytes - PixelBytes(decoded), image))
        return false;
    if (decoded != shown)
        image = ScaledByArea(image, shown);
    out.image = std::move(image);
    return !out.image.isNull();
}

// Any other picture through Qt's reader (planned by PlanQt); an animation
// through a reader of its own that goes on to its next frames.
bool decodeQt(const QByteArray &data, const TDecodePlan &plan, TQtPicture &picture, TDecodedPicture &out,
              const std::atomic<bool> *abandoned)
{
    QImageReader &reader = *picture.reader;
    if (reader.supportsAnimation() && reader.imageCount() > 1) {
        auto frames = std::make_shared<TAnimationFrames>(data, plan.format);
        if (!frames->ReadNext(out.request.box, out.image, out.delayMs, out.pictureSize, abandoned))
            return false;
        out.frames = std::move(frames);
        return true;
    }
    picture.buffer.setAbandoned(abandoned);
    QImage image = reader.read();
    if (image.isNull() || picture.buffer.isAbandoned())
        return false;
    out.pictureSize = image.size();
    image = ForDrawing(std::move(image));
    const QSize shown = out.request.fullSize() ? out.pictureSize : FitSize(out.pictureSize, out.request.box);
    if (shown != image.size())
        image = ScaledByArea(image, shown);
    out.image = std::move(image);
    return !out.image.isNull();
}

// The file's bytes, read only as far as its first bytes let it be a picture
// within the budget: empty when it is no picture of ours, too big, cannot
// be read or the decode is abandoned.
QByteArray readPictureFile(const TPictureRequest &request, TFileStamp &stamp, const std::atomic<bool> *abandoned)
{
    TPictureFile file(request.path);
    stamp = file.stamp();
    QByteArray data;
    if (!file.isOpen() || !file.ReadHead(data, abandoned) || !PlanHead(data, request) ||
        !file.ReadRest(data, abandoned))
        return QByteArray();
    return data;
}

TDecodedPicture decode(const TPictureRequest &request, TPixelBufferPool *pool, const std::atomic<bool> *abandoned)
{
    TDecodedPicture out;
    out.request = request;
    if (!IsRegisteredPictureFile(request.path))
        return out;
    const QByteArray data = readPictureFile(request, out.stamp, abandoned);
    TDecodePlan plan;
    plan.format = SniffPictureFormat(data);
    if (plan.format == TPictureFormat::Jpeg) {
        PlanJpeg(data, request, plan);
        if (plan.ok) {
            out.pictureSize = plan.pictureSize;
            out.ok = decodeJpeg(data, plan, out, pool);
        }
        return out;
    }
    if (plan.format != TPictureFormat::None) {
        TQtPicture picture(data, plan.format);
        PlanQt(data, picture, request, plan);
    }
    if (plan.ok) {
        TQtPicture picture(data, plan.format);
        out.ok = decodeQt(data, plan, picture, out, abandoned);
    }
    return out;
}

} // namespace

void PrepareDecoding()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QImageReader::supportedImageFormats();
        QImageReader::setAllocationLimit(int(DecodeBudgetBytes >> 20));
    });
}

TDecodedPicture DecodePicture(const TPictureRequest &request, TPixelBufferPool *pool,
                              const std::atomic<bool> *abandoned)
{
    try {
        PrepareDecoding();
        TDecodedPicture picture = decode(request, pool, abandoned);
        if (!picture.ok)
            picture.image = QImage();
        else if (pool)
            picture.image = pool->Adopt(picture.image);
        return picture;
    } catch (...) { // out of memory on the way: the picture is not shown
        TDecodedPicture failed;
        failed.request = request;
        return failed;
    }
}

TDecodedPicture RescalePicture(const TDecodedPicture &source, const QSize &box)
{
    TDecodedPicture out = source;
    out.request.box = box;
    if (!source.ok || source.image.isNull())
        return out;
    const QSize shown = FitSize(source.pictureSize, box);
    const QSize have = source.image.size();
    if (shown != have && shown.width() <= have.width() && shown.height() <= have.height())
        out.image = ScaledByArea(source.image, shown);
    return out;
}
