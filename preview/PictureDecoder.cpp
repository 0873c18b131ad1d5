#include "preview/PictureDecoder.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <turbojpeg.h>

#include "preview/ImageScale.h"
#include "preview/PixelBufferPool.h"
#include "util/FileNames.h"

namespace {

// Largest decode the viewer attempts, in bytes of pixels (about 268 megapixels).
constexpr qint64 MaxPixelBytes = qint64(1) << 30;
// Largest file it reads.
constexpr qint64 MaxFileBytes = qint64(1) << 30;

bool isJpeg(const QByteArray &data)
{
    return data.size() > 3 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xD8 && uchar(data[2]) == 0xFF;
}

// The pixel format the view draws fastest: RGB32, or premultiplied ARGB32
// where the picture has alpha.
QImage forDrawing(QImage image)
{
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != format)
        image.convertTo(format);
    return image;
}

class TTurboHandle
{
public:
    TTurboHandle() : m_handle(tjInitDecompress()) {}
    ~TTurboHandle()
    {
        if (m_handle)
            tjDestroy(m_handle);
    }
    TTurboHandle(const TTurboHandle &) = delete;
    TTurboHandle &operator=(const TTurboHandle &) = delete;
    tjhandle get() const { return m_handle; }

private:
    tjhandle m_handle;
};

// The decoder's scaled size closest to, and not smaller than, wanted.
QSize turboScaledSize(const QSize &picture, const QSize &wanted)
{
    int count = 0;
    const tjscalingfactor *factors = tjGetScalingFactors(&count);
    QSize best = picture;
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom)
            continue;
        const QSize scaled(TJSCALED(picture.width(), f), TJSCALED(picture.height(), f));
        if (scaled.width() >= wanted.width() && scaled.height() >= wanted.height() &&
            qint64(scaled.width()) * scaled.height() < qint64(best.width()) * best.height())
            best = scaled;
    }
    return best;
}

enum class TTurboResult { Done, Failed, NotForTurbo };

// JPEG through TurboJPEG, scaled inside the decoder as far as the box allows.
// Pictures it does not take (CMYK) are left to Qt's reader.
TTurboResult decodeJpeg(const QByteArray &data, TDecodedPicture &out, TPixelBufferPool *pool)
{
    TTurboHandle handle;
    if (!handle.get())
        return TTurboResult::NotForTurbo;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    const auto size = static_cast<unsigned long>(data.size());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), bytes, size, &width, &height, &subsampling, &colorspace) != 0)
        return TTurboResult::NotForTurbo;
    if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK || width <= 0 || height <= 0)
        return TTurboResult::NotForTurbo;

    out.pictureSize = QSize(width, height);
    const QSize shown =
        out.request.fullSize() ? out.pictureSize : FitSize(out.pictureSize, out.request.box);
    const QSize decoded = turboScaledSize(out.pictureSize, shown);
    if (qint64(decoded.width()) * decoded.height() * 4 > MaxPixelBytes)
        return TTurboResult::Failed;

    const bool big = qint64(decoded.width()) * decoded.height() * 4 >= TPixelBufferPool::BigImageBytes;
    QImage image = pool && big ? pool->Take(decoded, QImage::Format_RGB32) : QImage(decoded, QImage::Format_RGB32);
    if (image.isNull())
        return TTurboResult::Failed;
    // A warning (a truncated file, say) still leaves a picture, grey where
    // data was missing, as other viewers show it; only fatal errors fail.
    if (tjDecompress2(handle.get(), bytes, size, image.bits(), decoded.width(), int(image.bytesPerLine()),
                      decoded.height(), TJPF_BGRA, 0) != 0 &&
        tjGetErrorCode(handle.get()) != TJERR_WARNING)
        return TTurboResult::Failed;
    if (decoded != shown)
        image = ScaledByArea(image, shown);
    out.image = std::move(image);
    return TTurboResult::Done;
}

// The file's bytes for Qt's image reader; reads fail once the decode is
// abandoned, which ends the reader's work at its next read.
class TAbandonableBuffer final : public QBuffer
{
public:
    TAbandonableBuffer(QByteArray *data, const std::atomic<bool> *abandoned) : QBuffer(data), m_abandoned(abandoned)
    {
        open(QIODevice::ReadOnly);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_abandoned && m_abandoned->load(std::memory_order_relaxed))
            return -1;
        return QBuffer::readData(data, maxSize);
    }

private:
    const std::atomic<bool> *m_abandoned;
};

bool isAnimation(const QByteArray &data)
{
    QByteArray copy = data; // shares the bytes
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.supportsAnimation() && reader.imageCount() > 1;
}

bool decodeWithQt(const QByteArray &data, TDecodedPicture &out, const std::atomic<bool> *abandoned)
{
    out.animated = isAnimation(data);
    QByteArray copy = data;
    TAbandonableBuffer buffer(&copy, abandoned);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    if (!reader.canRead())
        return false;
    // Read whole and shrunk here: where a format cannot decode smaller
    // itself, Qt's reader would shrink it on Qt's own threads.
    QImage image = reader.read();
    if (image.isNull() || (abandoned && abandoned->load()))
        return false;
    out.pictureSize = image.size();
    image = forDrawing(std::move(image));
    if (!out.request.fullSize())
        image = ScaledByArea(image, FitSize(out.pictureSize, out.request.box));
    out.image = std::move(image);
    return !out.image.isNull();
}

} // namespace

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

TDecodedPicture decode(const TPictureRequest &request, TPixelBufferPool *pool, const std::atomic<bool> *abandoned)
{
    TDecodedPicture out;
    out.request = request;
    if (!IsRegisteredPictureFile(request.path))
        return out;
    out.stamp = ReadFileStamp(request.path);
    if (!out.stamp.exists() || out.stamp.size > MaxFileBytes)
        return out;

    // Read, not mapped: a file cut short by another program while mapped
    // would end the program. Opened by its bytes, which need not be UTF-8.
    QFile file;
    if (!OpenForReading(file, request.path))
        return out;
    const QByteArray data = file.readAll();
    file.close();
    if (data.isEmpty())
        return out;

    if (isJpeg(data)) {
        switch (decodeJpeg(data, out, pool)) {
        case TTurboResult::Done:
            out.ok = true;
            return out;
        case TTurboResult::Failed:
            out.image = QImage();
            return out;
        case TTurboResult::NotForTurbo:
            break;
        }
    }
    out.ok = decodeWithQt(data, out, abandoned);
    if (!out.ok)
        out.image = QImage();
    return out;
}

} // namespace

TDecodedPicture DecodePicture(const TPictureRequest &request, TPixelBufferPool *pool,
                              const std::atomic<bool> *abandoned)
{
    try {
        TDecodedPicture picture = decode(request, pool, abandoned);
        if (pool && picture.ok)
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
