// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// libjpeg's memory limit (max_memory_to_use) holds its whole-picture
// buffers only: libjpeg-turbo's memory manager without backing store
// (jmemnobs.c) offers them what the limit leaves beside all it allocated
// before, and fails the decode where that is too little. Everything else it
// allocates is a few rows as wide as the picture, a few megabytes at the
// widest JPEG (65500 pixels). The caller's image is outside it.

#include "preview/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "preview/JpegLayout.h"

namespace {

// libjpeg's error handling: an error, a warning, one scan too many or the
// decode abandoned jumps back into decodeInto with the message kept.
struct TJpegErrors
{
    jpeg_error_mgr manager; // first: libjpeg's pointer to it is ours
    jpeg_progress_mgr progress;
    const std::atomic<bool> *abandoned = nullptr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

TJpegErrors &errorsOf(j_common_ptr cinfo)
{
    return *reinterpret_cast<TJpegErrors *>(cinfo->err);
}

[[noreturn]] void failDecode(j_common_ptr cinfo)
{
    TJpegErrors &errors = errorsOf(cinfo);
    (*cinfo->err->format_message)(cinfo, errors.message);
    std::longjmp(errors.jump, 1);
}

// Level -1 is a warning (corrupt or missing data); the others are traces.
void warningFails(j_common_ptr cinfo, int level)
{
    if (level < 0)
        failDecode(cinfo);
}

void printNothing(j_common_ptr) {}

// Called as libjpeg reads each piece of a scan and each group of rows it
// puts out: the decode stops once it is abandoned, and the scan count is
// bounded as the marker walk bounds it, for a file whose scans the walk did
// not see.
void watchDecode(j_common_ptr cinfo)
{
    TJpegErrors &errors = errorsOf(cinfo);
    if (errors.abandoned && errors.abandoned->load(std::memory_order_relaxed)) {
        std::snprintf(errors.message, sizeof errors.message, "the decode was abandoned");
        std::longjmp(errors.jump, 1);
    }
    if (!cinfo->is_decompressor ||
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= MaxJpegScans)
        return;
    std::snprintf(errors.message, sizeof errors.message, "JPEG image has more than %d scans", MaxJpegScans);
    std::longjmp(errors.jump, 1);
}

// The byte order of RGB32 in memory.
constexpr J_COLOR_SPACE Rgb32Space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// Inverted CMYK to RGB32 in place, as Qt's JPEG reader converts it: each
// channel scaled by the (inverted) black.
void cmykToRgb32(uchar *row, int width)
{
    for (int x = 0; x < width; ++x, row += 4) {
        const int k = row[3];
        *reinterpret_cast<QRgb *>(row) = qRgb(row[0] * k / 255, row[1] * k / 255, row[2] * k / 255);
    }
}

// The decode, from the header to the end of the image, under libjpeg's
// error handling: an error or warning anywhere jumps back to the setjmp
// here and fails it. No object with a destructor lives in this function,
// as the jump would pass over it; cinfo is destroyed by the caller.
bool decodeInto(jpeg_decompress_struct &cinfo, TJpegErrors &errors, QByteArrayView data, qint64 memoryLimit,
                QImage &image)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &errors.progress;
    cinfo.mem->max_memory_to_use = long(qMax<qint64>(1, memoryLimit));
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(data.data()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE); // all of the file is there: an image, or an error
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : Rgb32Space;
    const QSize size(int(cinfo.image_width), int(cinfo.image_height));
    int eighths = 8;
    while (eighths > 0 && JpegScaledSize(size, eighths) != image.size())
        --eighths;
    if (eighths == 0) {
        std::snprintf(errors.message, sizeof errors.message, "no scale of %dx%d makes %dx%d", size.width(),
                      size.height(), image.width(), image.height());
        return false;
    }
    cinfo.scale_num = unsigned(eighths);
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo); // the whole-picture buffers are allocated here, within the limit
    if (int(cinfo.output_width) != image.width() || int(cinfo.output_height) != image.height() ||
        cinfo.output_components != 4) {
        std::snprintf(errors.message, sizeof errors.message, "decoded at %ux%u", cinfo.output_width,
                      cinfo.output_height);
        return false;
    }
    uchar *const bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    JSAMPROW rows[16];
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION first = cinfo.output_scanline;
        const JDIMENSION count = qMin<JDIMENSION>(16, cinfo.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = bits + (first + i) * bytesPerLine;
        const JDIMENSION read = jpeg_read_scanlines(&cinfo, rows, count);
        if (read == 0)
            return false;
        for (JDIMENSION i = 0; cmyk && i < read; ++i)
            cmykToRgb32(rows[i], image.width());
    }
    jpeg_finish_decompress(&cinfo); // reads to the end of the image: a warning there fails too
    return true;
}

} // namespace

QSize JpegScaledSize(const QSize &size, int eighths)
{
    return QSize(int((qint64(size.width()) * eighths + 7) / 8),
                 int((qint64(size.height()) * eighths + 7) / 8));
}

bool DecodeJpeg(QByteArrayView data, qint64 memoryLimit, QImage &image, QString *error,
                const std::atomic<bool> *abandoned)
{
    if (image.format() != QImage::Format_RGB32 || image.isNull()) {
        if (error)
            *error = QStringLiteral("no image to decode into");
        return false;
    }
    TJpegErrors errors{};
    jpeg_decompress_struct cinfo{};
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = failDecode;
    errors.manager.emit_message = warningFails;
    errors.manager.output_message = printNothing;
    errors.progress.progress_monitor = watchDecode;
    errors.abandoned = abandoned;
    const bool ok = decodeInto(cinfo, errors, data, memoryLimit, image);
    jpeg_destroy_decompress(&cinfo);
    if (!ok && error)
        *error = QString::fromLatin1(errors.message);
    return ok;
}
