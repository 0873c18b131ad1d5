// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QColor>
#include <QList>
#include <QSize>
#include <QString>

class QImage;

// Picture files made by the tests, written with Qt's own writers (and a small
// GIF writer of ours, since Qt writes no GIF).

// A picture of the given size: a filled field in color with a one-pixel
// black frame, written in the format its extension names (jpg, jpeg, png,
// bmp, ico, webp, case-insensitive). Returns path, or an empty text when
// writing failed.
QString WritePicture(const QString &path, const QSize &size, const QColor &color);

// An image like the ones WritePicture writes.
QImage FramedImage(const QSize &size, const QColor &color);

// An animated GIF, looping for ever, one frame per color (each a filled field
// of that color), shown for delayCs hundredths of a second each.
QString WriteAnimatedGif(const QString &path, const QSize &size, const QList<QColor> &colors, int delayCs);
// The same with frames of any content, all of the first frame's size, in the
// colours of a 6 x 6 x 6 cube.
QString WriteAnimatedGif(const QString &path, const QList<QImage> &frames, int delayCs);

// A file that starts like a JPEG and goes on with bytes no decoder takes.
QString WriteDamagedJpeg(const QString &path);

// Raw bytes to a file.
bool WriteBytes(const QString &path, const QByteArray &bytes);
// A file of size bytes that starts with start and goes on with zeros, the
// zeros left unwritten (a sparse file: 1 GiB of it takes no disk).
bool WriteSparseFile(const QString &path, const QByteArray &start, qint64 size);
// The bytes a picture of WritePicture's kind would have as a JPEG.
QByteArray JpegBytes(const QSize &size, const QColor &color);

// Crafted files: a few hundred bytes whose headers claim far more than they
// hold, as anyone can post them.

// A small JPEG (baseline or progressive) whose frame header claims another size.
QByteArray JpegClaiming(const QSize &claimed, bool progressive);
// A PNG of one pixel whose header claims another size.
QByteArray PngClaiming(const QSize &claimed);
// An animated GIF with a canvas of the given size and one-pixel frames on
// it, shown for delayCs hundredths of a second each, looping for ever.
QByteArray GifWithCanvas(const QSize &canvas, int frames, int delayCs);

// A whole, valid JPEG of one grey (128) of any size, made by hand: two bits
// per 8 x 8 block, so even 100 megapixels take a few hundred kilobytes.
// Progressive: a DC scan and then scans - 1 refinement scans of the AC
// coefficients, each passing over every block in a few bytes (at most 882
// scans make a valid progression).
QByteArray GreyJpeg(const QSize &size, bool progressive = false, int scans = 1);
// A whole, valid baseline JPEG of any size made the same way, with a frame of
// frameComponents components (1, 3 or 4, none subsampled) and one scan of the
// first scanComponents of them; every sample is 128 (grey where the frame is
// YCbCr; four components are CMYK stored inverted, with Adobe's marker, as
// Photoshop writes it). A scan of fewer components than the frame has makes
// libjpeg keep every component's coefficients for the whole picture, 128
// bytes a block, at any scale: 16000 x 16000 with a scan of one of three
// components is a megabyte of file asking for 1.5 GB.
QByteArray FlatJpeg(const QSize &size, int frameComponents, int scanComponents);

// A PNG of one colour (8 bits a channel, with alpha), of any size: its rows
// are compressed as they are made, so 7500 x 7500 is made in little memory
// and takes about a quarter of a megabyte.
QByteArray FlatPng(const QSize &size, const QColor &color);
// An icon file of one entry holding picture (a PNG's bytes), the entry
// claiming entrySize (256 at most each way; 0 stands for 256), as any
// program may write it whatever the picture's own size.
QByteArray IcoHolding(const QByteArray &picture, const QSize &entrySize);

// What this process has read so far, in bytes: rchar of /proc/self/io, every
// read(2) of any file, pipe or socket counted.
qint64 ProcessBytesRead();
// A figure of /proc/self/status in bytes: "VmRSS" (resident now) or "VmHWM"
// (the peak since ResetPeakMemory); -1 where it cannot be read.
qint64 ProcessMemory(const char *field);
void ResetPeakMemory();
