#include "preview/PictureDecoder.h"

#include <sys/stat.h>

#include <mutex>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <turbojpeg.h>

#include "preview/ImageScale.h"
#include "preview/JpegLayout.h"
#include "preview/PixelBufferPool.h"
#include "util/FileNames.h"

namespace {

// Largest file the viewer reads.
constexpr qint64 MaxFileBytes = qint64(1) << 30;
// Browsers show a GIF frame of 10 ms or less for 100 ms; so does the viewer.
constexpr int ShortestFrameMs = 10;
constexpr int ShortFrameShownMs = 100;

qint64 pixelBytes(const QSize &size)
{
    return qint64(qMax(0, size.width())) * qMax(0, size.height()) * 4;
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

// Whether TurboJPEG decodes it (CMYK pictures are left to Qt's reader).
bool turboTakes(tjhandle handle, QByteArrayView data)
{
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    return handle &&
           tjDecompressHeader3(handle, reinterpret_cast<const unsigned char *>(data.data()),
                               static_cast<unsigned long>(data.size()), &width, &height, &subsampling,
                               &colorspace) == 0 &&
           colorspace != TJCS_CMYK && colorspace != TJCS_YCCK;
}

// The memory of a decode at decoded, shown at shown: the coefficients kept,
// the decoded image, and the shrunk copy where the two differ.
qint64 decodeBytes(qint64 held, const QSize &decoded, const QSize &shown)
{
    return held + pixelBytes(decoded) + (decoded != shown ? pixelBytes(shown) : 0);
}

// A decode through Qt's reader, at full size, read at bitsPerPixel: see planQt.
qint64 qtReadBytes(const QSize &size, int bitsPerPixel, const TPictureRequest &request)
{
    const qint64 read = qint64(size.width()) * size.height() * qMax(bitsPerPixel, 32) / 8;
    return read + pixelBytes(size) + (request.fullSize() ? pixelBytes(size) : pixelBytes(FitSize(size, request.box)));
}

// The JPEG's plan: TurboJPEG decodes at one of its scaled sizes, the
// smallest that holds what is shown within the budget, else the largest
// within it; Qt's reader decodes at full size (with its copies, as for any
// picture it reads). Over the budget, the plan tells the least a decode
// would take. Returns whether TurboJPEG decodes it.
bool planJpeg(QByteArrayView data, const TPictureRequest &request, tjhandle handle, TDecodePlan &plan)
{
    TJpegLayout layout;
    if (!ReadJpegLayout(data, layout))
        return false;
    plan.pictureSize = layout.size;
    const QSize wanted = request.fullSize() ? layout.size : FitSize(layout.size, request.box);
    const qint64 held = layout.heldBytes();
    const bool workable = layout.scanBlocks <= MaxJpegScanBlocks;
    if (!turboTakes(handle, data)) {
        plan.decodedSize = layout.size;
        plan.bytes = held + qtReadBytes(layout.size, 32, request);
        plan.ok = workable && plan.bytes <= DecodeBudgetBytes;
        return false;
    }
    const auto holdsWanted = [&wanted](const QSize &size) {
        return size.width() >= wanted.width() && size.height() >= wanted.height();
    };
    int count = 0;
    const tjscalingfactor *factors = tjGetScalingFactors(&count);
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom)
            continue;
        const QSize scaled(TJSCALED(layout.size.width(), f), TJSCALED(layout.size.height(), f));
        const qint64 bytes = decodeBytes(held, scaled, holdsWanted(scaled) ? wanted : scaled);
        const bool fits = bytes <= DecodeBudgetBytes;
        const qint64 area = pixelBytes(scaled), bestArea = pixelBytes(plan.decodedSize);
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
    plan.ok = plan.ok && workable;
    return true;
}

// ---- Qt's readers --------------------------------------------------------------

const char *qtFormatName(TPictureFormat format)
{
    switch (format) {
    case TPictureFormat::Jpeg:
        return "jpeg";
    case TPictureFormat::Png:
        return "png";
    case TPictureFormat::Gif:
        return "gif";
    case TPictureFormat::WebP:
        return "webp";
    case TPictureFormat::Bmp:
        return "bmp";
    case TPictureFormat::Ico:
        return "ico";
    case TPictureFormat::None:
        break;
    }
    return nullptr;
}

// The file's bytes for Qt's image reader; reads fail once the decode is
// abandoned, which ends the reader's work at its next read.
class TAbandonableBuffer final : public QBuffer
{
public:
    explicit TAbandonableBuffer(const QByteArray &data) : m_data(data)
    {
        setBuffer(&m_data);
        open(QIODevice::ReadOnly);
    }
    void setAbandoned(const std::atomic<bool> *abandoned) { m_abandoned = abandoned; }
    bool isAbandoned() const { return m_abandoned && m_abandoned->load(std::memory_order_relaxed); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (isAbandoned())
            return -1;
        return QBuffer::readData(data, maxSize);
    }

private:
    QByteArray m_data; // shares the bytes
    const std::atomic<bool> *m_abandoned = nullptr;
};

// A file read by one of Qt's readers, named for its format (never chosen by
// Qt from the content: that would reach every plugin installed).
struct TQtPicture
{
    TQtPicture(const QByteArray &data, TPictureFormat format)
        : buffer(data), reader(std::make_unique<QImageReader>(&buffer, qtFormatName(format)))
    {
        reader->setAutoDetectImageFormat(false);
        reader->setAutoTransform(false);
    }

    TAbandonableBuffer buffer;
    std::unique_ptr<QImageReader> reader;
};

// A GIF's canvas: its logical screen, grown to its first frame's size.
QSize gifCanvas(const QByteArray &data, const QSize &firstFrame)
{
    if (data.size() < 10)
        return QSize();
    const QSize screen(uchar(data[6]) | uchar(data[7]) << 8, uchar(data[8]) | uchar(data[9]) << 8);
    return screen.expandedTo(firstFrame);
}

// What Qt's reader makes: the image it reads (4 bytes a pixel unless it
// says otherwise), that image converted for drawing, and then either the
// fitted image or, at full size, the pool's copy of it. Qt's GIF reader keeps
// its canvas while the frame is converted, which the copies cover.
void planQt(const QByteArray &data, TQtPicture &picture, const TPictureRequest &request, TDecodePlan &plan)
{
    QImageReader &reader = *picture.reader;
    if (!reader.canRead())
        return;
    QSize size = reader.size();
    if (plan.format == TPictureFormat::Gif)
        size = gifCanvas(data, size);
    if (!size.isValid() || size.isEmpty())
        return;
    const QImage::Format format = reader.imageFormat();
    plan.pictureSize = size;
    plan.decodedSize = size;
    plan.bytes = qtReadBytes(size, format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel(),
                             request);
    plan.ok = plan.bytes <= DecodeBudgetBytes;
}

} // namespace

// The frames of an animation after the first, read one at a time by
// whichever thread asks next (one at a time: a mutex).
class TAnimationFrames final
{
public:
    TAnimationFrames(const QByteArray &data, TPictureFormat format) : m_data(data), m_format(format)
    {
        restart();
        m_count = m_picture->reader->imageCount();
        m_loopsLeft = m_picture->reader->loopCount();
    }

    // Whether it has more than one frame.
    bool animated() const { return m_picture->reader->supportsAnimation() && m_count > 1; }

    // The next frame, fitted into box (full size when invalid), how long it
    // shows and its full size; false at the end of the last loop or when a
    // frame cannot be read.
    bool ReadNext(const QSize &box, QImage &frame, int &delayMs, QSize &fullSize, const std::atomic<bool> *abandoned)
    {
        std::lock_guard lock(m_mutex);
        if (m_next == m_count) {
            if (m_loopsLeft == 0)
                return false;
            if (m_loopsLeft > 0)
                --m_loopsLeft;
            restart();
        }
        m_picture->buffer.setAbandoned(abandoned);
        QImage image = m_picture->reader->read();
        const bool abandonedNow = m_picture->buffer.isAbandoned();
        m_picture->buffer.setAbandoned(nullptr);
        if (image.isNull() || abandonedNow)
            return false;
        ++m_next;
        const int delay = m_picture->reader->nextImageDelay();
        delayMs = delay <= ShortestFrameMs ? ShortFrameShownMs : delay;
        fullSize = image.size();
        image = forDrawing(std::move(image));
        if (box.isValid()) {
            const QSize shown = FitSize(image.size(), box);
            if (shown != image.size())
                image = ScaledByArea(image, shown);
        }
        frame = std::move(image);
        return !frame.isNull();
    }

private:
    void restart()
    {
        m_picture.reset(); // the reader goes before its buffer
        m_picture = std::make_unique<TQtPicture>(m_data, m_format);
        m_next = 0;
    }

    std::mutex m_mutex;
    const QByteArray m_data;
    const TPictureFormat m_format;
    std::unique_ptr<TQtPicture> m_picture;
    int m_count = 0;
    int m_next = 0;      // the frame the next read gives
    int m_loopsLeft = 0; // -1: for ever
};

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

// JPEG through TurboJPEG at the plan's size, then shrunk to what is shown.
// Any warning ends the decode and fails it, as an error does: a file cut
// short or with corrupt data would show grey or garbage where it is missing,
// and stopping at once also ends the work a crafted file asks for.
bool decodeTurbo(const QByteArray &data, const TDecodePlan &plan, tjhandle handle, TDecodedPicture &out,
                 TPixelBufferPool *pool)
{
    const QSize decoded = plan.decodedSize;
    const QSize wanted = out.request.fullSize() ? plan.pictureSize : FitSize(plan.pictureSize, out.request.box);
    const QSize shown = decoded.width() >= wanted.width() && decoded.height() >= wanted.height() ? wanted : decoded;
    const bool big = pixelBytes(decoded) >= TPixelBufferPool::BigImageBytes;
    QImage image = pool && big ? pool->Take(decoded, QImage::Format_RGB32) : QImage(decoded, QImage::Format_RGB32);
    if (image.isNull())
        return false;
    if (tjDecompress2(handle, reinterpret_cast<const unsigned char *>(data.constData()),
                      static_cast<unsigned long>(data.size()), image.bits(), decoded.width(),
                      int(image.bytesPerLine()), decoded.height(), TJPF_BGRA,
                      TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0)
        return false;
    if (decoded != shown)
        image = ScaledByArea(image, shown);
    out.image = std::move(image);
    return !out.image.isNull();
}

// Any other picture through Qt's reader (planned by planQt or, for a JPEG
// TurboJPEG leaves, planJpeg); an animation through a reader of its own that
// goes on to its next frames.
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
    image = forDrawing(std::move(image));
    const QSize shown = out.request.fullSize() ? out.pictureSize : FitSize(out.pictureSize, out.request.box);
    if (shown != image.size())
        image = ScaledByArea(image, shown);
    out.image = std::move(image);
    return !out.image.isNull();
}

// The file's bytes: read, not mapped (a file cut short by another program
// while mapped would end the program), opened by its bytes, which need not
// be UTF-8. Read to its end in pieces, so that nothing is set aside for more
// than it holds; empty when it cannot be read or is too big.
QByteArray readPictureFile(const QString &path, TFileStamp &stamp)
{
    constexpr qint64 Piece = qint64(1) << 20;
    stamp = ReadFileStamp(path);
    if (!stamp.exists() || stamp.size > MaxFileBytes)
        return QByteArray();
    QFile file;
    if (!OpenForReading(file, path))
        return QByteArray();
    QByteArray data;
    data.reserve(stamp.size);
    for (;;) {
        const QByteArray piece = file.read(qMin(Piece, MaxFileBytes + 1 - data.size()));
        if (piece.isEmpty())
            break;
        data += piece;
        if (data.size() > MaxFileBytes)
            return QByteArray();
    }
    return data;
}

TDecodedPicture decode(const TPictureRequest &request, TPixelBufferPool *pool, const std::atomic<bool> *abandoned)
{
    TDecodedPicture out;
    out.request = request;
    if (!IsRegisteredPictureFile(request.path))
        return out;
    const QByteArray data = readPictureFile(request.path, out.stamp);
    TDecodePlan plan;
    plan.format = SniffPictureFormat(data);
    if (plan.format == TPictureFormat::Jpeg) {
        TTurboHandle handle;
        const bool turbo = planJpeg(data, request, handle.get(), plan);
        if (turbo && plan.ok) {
            out.pictureSize = plan.pictureSize;
            out.ok = decodeTurbo(data, plan, handle.get(), out, pool);
            return out;
        }
    } else if (plan.format != TPictureFormat::None) {
        TQtPicture picture(data, plan.format);
        planQt(data, picture, request, plan);
    }
    if (plan.ok) {
        TQtPicture picture(data, plan.format);
        out.ok = decodeQt(data, plan, picture, out, abandoned);
    }
    return out;
}

} // namespace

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

TDecodePlan PlanDecode(const QByteArray &data, const TPictureRequest &request)
{
    PrepareDecoding();
    TDecodePlan plan;
    plan.format = SniffPictureFormat(data);
    if (plan.format == TPictureFormat::Jpeg) {
        TTurboHandle handle;
        planJpeg(data, request, handle.get(), plan);
    } else if (plan.format != TPictureFormat::None) {
        TQtPicture picture(data, plan.format);
        planQt(data, picture, request, plan);
    }
    return plan;
}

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

TDecodedPicture DecodeNextFrame(const TDecodedPicture &current, const QSize &box, const std::atomic<bool> *abandoned)
{
    TDecodedPicture out;
    out.request = {current.request.path, box};
    out.stamp = current.stamp;
    out.frames = current.frames;
    out.pictureSize = current.pictureSize;
    try {
        out.ok = current.frames &&
                 current.frames->ReadNext(box, out.image, out.delayMs, out.pictureSize, abandoned);
    } catch (...) { // out of memory on the way: the animation stops
        out.ok = false;
    }
    if (!out.ok)
        out.image = QImage();
    return out;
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
