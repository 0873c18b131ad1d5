#pragma once

#include <atomic>

#include <QImage>
#include <QSize>
#include <QString>

class TPixelBufferPool;

// Decoding of the viewer's pictures: no widgets. Every function here may run
// on any thread and never throws; a picture that cannot be shown comes back
// with ok false.

// Whether the viewer shows files with this name: by extension, compared
// without regard to case, one of bmp, ico, jpg, jpeg, gif, png and webp.
// Anything else (emf and wmf among them) is not a picture to the viewer.
bool IsRegisteredPictureFile(const QString &path);

// The size a picture is drawn at in a box of the given size: its own size
// when it fits, otherwise the largest size with its aspect ratio kept that
// fits, sizes cut to whole pixels (never below 1). An empty box fits nothing
// but keeps the 1-pixel minimum.
QSize FitSize(const QSize &pictureSize, const QSize &box);

// A file's size and modification time (nanoseconds since the epoch, read
// without any time-zone work, so any thread may ask); size -1 where no
// regular file is.
struct TFileStamp
{
    qint64 size = -1;
    qint64 modifiedNs = 0;

    bool exists() const { return size >= 0; }
    friend bool operator==(const TFileStamp &, const TFileStamp &) = default;
};
TFileStamp ReadFileStamp(const QString &path);

// What to decode: the file, and the box it is fitted into; an invalid box
// asks for the full size (actual-size mode).
struct TPictureRequest
{
    QString path;
    QSize box;

    bool fullSize() const { return !box.isValid(); }
    friend bool operator==(const TPictureRequest &, const TPictureRequest &) = default;
};

struct TDecodedPicture
{
    TPictureRequest request;
    bool ok = false;
    // FitSize(pictureSize, request.box), or pictureSize for a full-size
    // request; RGB32, or ARGB32_Premultiplied where the picture has alpha.
    // For an animation, its first frame.
    QImage image;
    QSize pictureSize;
    bool animated = false;
    // The file as it was read, to tell whether it changed since.
    TFileStamp stamp;
};

// Reads the file and decodes it at the requested size: JPEG through
// TurboJPEG (scaled inside the decoder where that is enough for the box),
// everything else through Qt's image plugins, chosen by the file's content.
// A missing file, an unregistered extension or undecodable data gives ok
// false. With a pool, big images live in the pool's memory (JPEGs are
// decoded straight into it). Once *abandoned turns true, a decode through
// Qt's plugins stops at its next read of the data and fails (a big PNG takes
// a second or more, too long for a program closing to wait for).
TDecodedPicture DecodePicture(const TPictureRequest &request, TPixelBufferPool *pool = nullptr,
                              const std::atomic<bool> *abandoned = nullptr);

// The same picture fitted into another box, made from an image already
// decoded (no disk, no decoding). Only shrinks: where the box asks for more
// than source's image holds, the image stays as it is (decode the file again
// for more detail).
TDecodedPicture RescalePicture(const TDecodedPicture &source, const QSize &box);
