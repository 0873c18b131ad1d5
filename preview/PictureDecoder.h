// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>
#include <memory>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class TAnimationFrames;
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

// The most memory one decode may take, in bytes: the image it makes, the
// copies made on the way, and what the decoder keeps besides (libjpeg holds
// every coefficient of a progressive JPEG, or of one whose first scan leaves
// out a component, 2 bytes each). What a file claims is checked against it
// before anything is allocated, by the JPEG decoder and Qt's readers alike;
// libjpeg also gets what it leaves beside the decoded image as its own
// memory limit, and Qt's readers get it as their allocation limit. A JPEG
// over it is decoded smaller where that fits (fitted, or in actual size at
// the largest size that fits); any other picture over it is not shown.
inline constexpr qint64 DecodeBudgetBytes = qint64(256) << 20;
// The most 8 x 8 blocks the scans of one JPEG may pass over together. Each
// scan of a progressive JPEG passes over the whole picture again, a few bytes
// may make it do so hundreds of times; this is about half a second of
// decoding here.
inline constexpr qint64 MaxJpegScanBlocks = qint64(1) << 24;
// The largest picture file the viewer reads, refused by its size before any
// byte of it is read. Its bytes stay in memory beside what the decode takes
// (an animation's for as long as it plays), so they are held to the budget's
// figure: no still picture the budget admits comes in a larger file (a BMP
// of 4 bytes a pixel within it is under 90 MiB, a PNG of 8 under 130 MiB),
// but for a JPEG of some hundred megapixels at the highest quality, fitted.
inline constexpr qint64 MaxPictureFileBytes = DecodeBudgetBytes;
// What is read of a file before its decode is planned (PlanHead): every
// header the plan reads lies in it, unless a JPEG has more metadata than
// that before its frame (an ICC profile, a big EXIF block); such a file is
// read on and planned whole.
inline constexpr qint64 PictureHeadBytes = qint64(64) << 10;

// The formats the viewer decodes, told by a file's first bytes whatever its
// name; None for anything else (TIFF, ICNS, ... even when a plugin for it is
// installed).
enum class TPictureFormat { None, Jpeg, Png, Gif, WebP, Bmp, Ico };
TPictureFormat SniffPictureFormat(const QByteArray &data);

// What decoding a file's bytes for a request would take, told by the file's
// headers alone; ok when it is a picture of a format above within the budget.
struct TDecodePlan
{
    TPictureFormat format = TPictureFormat::None;
    bool ok = false;
    QSize pictureSize; // as the file claims it
    QSize decodedSize; // the size it is decoded at (a JPEG's scaled size)
    qint64 bytes = 0;  // the memory the decode takes
};
TDecodePlan PlanDecode(const QByteArray &data, const TPictureRequest &request);

// Reads Qt's list of image plugins and sets its readers' allocation limit.
// Qt keeps both for the whole process; called once on the window's thread
// before any decode worker starts (DecodePicture calls it too, for callers
// without a window).
void PrepareDecoding();

// Why a picture is not shown, in the kinds the viewer tells the user (the
// trace names the cause itself): the file is not there; it cannot be read
// (no permission, an I/O error); it holds no picture of ours (no picture's
// extension, no regular file, first bytes of no format the viewer shows);
// its data is damaged (a header that cannot be read, a file cut short,
// corrupt data); it is too large to show (over MaxPictureFileBytes or the
// decode budget); there was no memory for it. None: shown, or abandoned.
enum class TNotShown { None, Gone, Unreadable, NotPicture, Damaged, TooLarge, NoMemory };

struct TDecodedPicture
{
    TPictureRequest request;
    bool ok = false;
    // Why not, where ok is false.
    TNotShown NotShown = TNotShown::None;
    // FitSize(pictureSize, request.box), or pictureSize for a full-size
    // request (smaller where the budget asks it); RGB32, or
    // ARGB32_Premultiplied where the picture has alpha. For an animation,
    // one of its frames.
    QImage image;
    QSize pictureSize;
    // The file as it was read, to tell whether it changed since.
    TFileStamp stamp;
    // An animation: the reader of its next frames, shared by every copy of
    // the picture; none for a still picture.
    std::shared_ptr<TAnimationFrames> frames;
    // How long this frame stays on view, in milliseconds (animations only).
    int delayMs = 0;

    bool animated() const { return frames != nullptr; }
};

// Reads the file and decodes it at the requested size: JPEG through
// libjpeg (scaled inside the decoder where that is enough for the box),
// the other formats through Qt's image plugins, told by the file's content
// (SniffPictureFormat); for an animation, its first frame. The file's first
// PictureHeadBytes are read and planned first (PlanHead): the rest is read
// only where they may be a picture within the budget. A missing file, an
// unregistered extension, no regular file (a FIFO, a device), a file over
// MaxPictureFileBytes, a file over the budget (PlanDecode) or undecodable
// data gives ok false; so does a JPEG the decoder warns about (cut short or
// corrupt), which would show grey or garbage where its data is missing, and
// one whose decoder would take more memory than the budget leaves; NotShown
// then says which of these it was. With
// a pool, big images live in the pool's memory (JPEGs are decoded straight
// into it). Once *abandoned turns true, the file's reading stops before its
// next piece (a megabyte), and a decode through Qt's plugins at its next
// read of the data; either fails (a big PNG takes a second or more, too long
// for a program closing to wait for).
TDecodedPicture DecodePicture(const TPictureRequest &request, TPixelBufferPool *pool = nullptr,
                              const std::atomic<bool> *abandoned = nullptr);

// The next frame of current's animation fitted into box (full size for an
// invalid box): after the last frame the first again, as often as the
// animation loops. ok false once the animation has ended or a frame cannot
// be read. A frame shown for 10 ms or less is shown for 100 ms, as browsers
// play such animations. Calls for one animation take turns.
TDecodedPicture DecodeNextFrame(const TDecodedPicture &current, const QSize &box,
                                const std::atomic<bool> *abandoned = nullptr);

// The same picture fitted into another box, made from an image already
// decoded (no disk, no decoding). Only shrinks: where the box asks for more
// than source's image holds, the image stays as it is (decode the file again
// for more detail).
TDecodedPicture RescalePicture(const TDecodedPicture &source, const QSize &box);
