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
#include "preview/JpegLayout.h"
#include "preview/Log.h"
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

// For the trace of a picture not shown.
QString noMemoryFor(const QSize &size)
{
    return QStringLiteral("no memory for an image of %1x%2").arg(size.width()).arg(size.height());
}

// JPEG through libjpeg at the plan's size, then shrunk to what is shown.
// libjpeg's own memory is held to what the budget leaves beside the decoded
// image, which the plan's coefficients fit in: a file whose markers ask for
// more than the plan saw fails there, before it is allocated. The shrunk
// copy is made once libjpeg's memory is freed.
bool decodeJpeg(const QByteArray &data, const TDecodePlan &plan, TDecodedPicture &out, TPixelBufferPool *pool,
                const std::atomic<bool> *abandoned, QString &why)
{
    const QSize decoded = plan.decodedSize;
    const QSize wanted =
        out.request.fullSize() ? plan.pictureSize : FitSize(plan.pictureSize, out.request.box);
    const QSize shown =
        decoded.width() >= wanted.width() && decoded.height() >= wanted.height() ? wanted : decoded;
    const bool big = PixelBytes(decoded) >= TPixelBufferPool::BigImageBytes;
    QImage image =
        pool && big ? pool->Take(decoded, QImage::Format_RGB32) : QImage(decoded, QImage::Format_RGB32);
    if (image.isNull()) {
        out.NotShown = TNotShown::NoMemory;
        why = noMemoryFor(decoded);
        return false;
    }
    if (!DecodeJpeg(data, DecodeBudgetBytes - PixelBytes(decoded), image, &why, abandoned)) {
        const bool stopped = abandoned && abandoned->load(std::memory_order_relaxed);
        out.NotShown = stopped ? TNotShown::None : TNotShown::Damaged;
        return false;
    }
    if (decoded != shown)
        image = ScaledByArea(image, shown);
    out.image = std::move(image);
    if (out.image.isNull()) {
        out.NotShown = TNotShown::NoMemory;
        why = noMemoryFor(shown);
    }
    return !out.image.isNull();
}

// Any other picture through Qt's reader (planned by PlanQt); an animation
// through a reader of its own that goes on to its next frames.
bool decodeQt(const QByteArray &data, const TDecodePlan &plan, TQtPicture &picture, TDecodedPicture &out,
              const std::atomic<bool> *abandoned, QString &why)
{
    QImageReader &reader = *picture.reader;
    if (reader.supportsAnimation() && reader.imageCount() > 1) {
        auto frames = std::make_shared<TAnimationFrames>(data, plan.format);
        if (!frames->ReadNext(out.request.box, out.image, out.delayMs, out.pictureSize, abandoned)) {
            out.NotShown = TNotShown::Damaged;
            why = QStringLiteral("its first frame cannot be read");
            return false;
        }
        out.frames = std::move(frames);
        return true;
    }
    picture.buffer.setAbandoned(abandoned);
    QImage image = reader.read();
    if (image.isNull() || picture.buffer.isAbandoned()) {
        out.NotShown = picture.buffer.isAbandoned() ? TNotShown::None : TNotShown::Damaged;
        why = reader.errorString();
        return false;
    }
    out.pictureSize = image.size();
    image = ForDrawing(std::move(image));
    const QSize shown = out.request.fullSize() ? out.pictureSize : FitSize(out.pictureSize, out.request.box);
    if (shown != image.size())
        image = ScaledByArea(image, shown);
    out.image = std::move(image);
    if (out.image.isNull()) {
        out.NotShown = TNotShown::NoMemory;
        why = noMemoryFor(shown);
    }
    return !out.image.isNull();
}

// What a plan that is not ok means to the viewer.
TNotShown planFault(const TDecodePlan &plan)
{
    return plan.pictureSize.isValid() ? TNotShown::TooLarge : TNotShown::Damaged;
}

// Why a plan is not ok, for the trace; readerError: what Qt's reader said.
QString planFailure(const TDecodePlan &plan, const QString &readerError = QString())
{
    if (!plan.pictureSize.isValid())
        return readerError.isEmpty() ? QStringLiteral("its header cannot be read")
                                     : QStringLiteral("its header cannot be read: ") + readerError;
    if (plan.bytes > DecodeBudgetBytes)
        return QStringLiteral("%1x%2 would take %3 bytes to decode, over the budget of %4")
            .arg(plan.pictureSize.width())
            .arg(plan.pictureSize.height())
            .arg(plan.bytes)
            .arg(DecodeBudgetBytes);
    return QStringLiteral("its scans pass over more than %1 blocks").arg(MaxJpegScanBlocks);
}

// What PlanHead's refusal of head means to the viewer.
TNotShown headFault(const QByteArray &head, const TPictureRequest &request)
{
    const TPictureFormat format = SniffPictureFormat(head);
    if (format == TPictureFormat::None)
        return TNotShown::NotPicture;
    if (format != TPictureFormat::Jpeg)
        return planFault(PlanDecode(head, request));
    TJpegLayout layout;
    return ReadJpegFrame(head, layout) == TJpegFrameRead::Read ? TNotShown::TooLarge : TNotShown::Damaged;
}

// Why PlanHead refused head, for the trace (nothing is worked out while
// the trace is off).
QString headFailure(const QByteArray &head, const TPictureRequest &request)
{
    const TPictureFormat format = SniffPictureFormat(head);
    if (format == TPictureFormat::None)
        return QStringLiteral("its first bytes are of no format the viewer shows");
    if (!lcPreview().isWarningEnabled())
        return QString();
    if (format != TPictureFormat::Jpeg)
        return planFailure(PlanDecode(head, request));
    TJpegLayout layout;
    if (ReadJpegFrame(head, layout) != TJpegFrameRead::Read)
        return QStringLiteral("its frame header cannot be read");
    return QStringLiteral("%1x%2 is over the decode budget at every scale")
        .arg(layout.size.width())
        .arg(layout.size.height());
}

// The file's bytes, read only as far as its first bytes let it be a picture
// within the budget: empty when it is no picture of ours, too big, cannot
// be read or the decode is abandoned (out's NotShown and why tell which).
// out gets the file's stamp.
QByteArray readPictureFile(const TPictureRequest &request, TDecodedPicture &out,
                           const std::atomic<bool> *abandoned, QString &why)
{
    TPictureFile file(request.path);
    out.stamp = file.stamp();
    QByteArray data;
    if (!file.isOpen() || !file.ReadHead(data, abandoned)) {
        out.NotShown = file.Fault();
        why = file.Failure();
        return QByteArray();
    }
    if (!PlanHead(data, request)) {
        out.NotShown = headFault(data, request);
        why = headFailure(data, request);
        return QByteArray();
    }
    if (!file.ReadRest(data, abandoned)) {
        out.NotShown = file.Fault();
        why = file.Failure();
        return QByteArray();
    }
    return data;
}

// The file decoded; where that fails, why says why.
TDecodedPicture decodeFile(const TPictureRequest &request, TPixelBufferPool *pool,
                           const std::atomic<bool> *abandoned, QString &why)
{
    TDecodedPicture out;
    out.request = request;
    const QByteArray data = readPictureFile(request, out, abandoned, why);
    if (data.isEmpty())
        return out;
    TDecodePlan plan;
    plan.format = SniffPictureFormat(data);
    if (plan.format == TPictureFormat::Jpeg) {
        PlanJpeg(data, request, plan);
        if (plan.ok) {
            out.pictureSize = plan.pictureSize;
            out.ok = decodeJpeg(data, plan, out, pool, abandoned, why);
        } else {
            out.NotShown = planFault(plan);
            why = planFailure(plan);
        }
        return out;
    }
    // PlanHead has refused a file of no format of ours.
    if (plan.format != TPictureFormat::None) {
        TQtPicture picture(data, plan.format);
        PlanQt(data, picture, request, plan);
        if (!plan.ok) {
            out.NotShown = planFault(plan);
            why = planFailure(plan, picture.reader->errorString());
        }
    }
    if (plan.ok) {
        TQtPicture picture(data, plan.format);
        out.ok = decodeQt(data, plan, picture, out, abandoned, why);
    }
    return out;
}

// decodeFile for a file the viewer shows, with the trace of a picture not
// shown (an abandoned decode was stopped on purpose: it leaves none).
TDecodedPicture decode(const TPictureRequest &request, TPixelBufferPool *pool,
                       const std::atomic<bool> *abandoned)
{
    if (!IsRegisteredPictureFile(request.path)) {
        qCInfo(lcPreview).noquote() << "picture not shown:"
                                    << request.path + QStringLiteral(": no picture's extension");
        TDecodedPicture out;
        out.request = request;
        out.NotShown = TNotShown::NotPicture;
        return out;
    }
    QString why;
    TDecodedPicture out = decodeFile(request, pool, abandoned, why);
    if (!out.ok && !(abandoned && abandoned->load(std::memory_order_relaxed)))
        qCWarning(lcPreview).noquote() << "picture not shown:" << request.path + QStringLiteral(": ") + why;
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
        TraceCaught(lcPreview(), "picture not shown:", request.path);
        TDecodedPicture failed;
        failed.request = request;
        failed.NotShown = TNotShown::NoMemory;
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
