// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "preview/ImageScale.h"

#include <vector>

namespace {

// Which source pixels make up each destination pixel along one axis, and by
// how much. In units where a source pixel is `to` long and a destination
// pixel `from` long, destination pixel j covers [j * from, (j + 1) * from);
// each source pixel counts by its overlap with that. The weights of one
// destination pixel are scaled to add up to exactly 1 << 16, so a weighted
// sum of 8-bit values is rounded back to 8 bits by a shift.
struct TTaps
{
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> offset; // into weights
    std::vector<quint32> weights;

    TTaps(int from, int to) : first(size_t(to)), count(size_t(to)), offset(size_t(to))
    {
        for (int j = 0; j < to; ++j) {
            const qint64 start = qint64(j) * from, end = start + from;
            const int i0 = int(start / to), i1 = int((end - 1) / to);
            first[size_t(j)] = i0;
            count[size_t(j)] = i1 - i0 + 1;
            offset[size_t(j)] = int(weights.size());
            quint32 given = 0;
            for (int i = i0; i <= i1; ++i) {
                const qint64 overlap = qMin(end, qint64(i + 1) * to) - qMax(start, qint64(i) * to);
                const quint32 weight = i == i1 ? (1u << 16) - given : quint32((overlap << 16) / from);
                weights.push_back(weight);
                given += weight;
            }
        }
    }
};

inline uchar rounded(quint32 sum)
{
    return uchar((sum + (1u << 15)) >> 16);
}

// One source row shrunk across: dw pixels of 4 bytes.
void scaleRow(const uchar *in, uchar *out, const TTaps &taps, int dw)
{
    for (int x = 0; x < dw; ++x) {
        quint32 s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        const uchar *pixel = in + qsizetype(taps.first[size_t(x)]) * 4;
        const quint32 *weight = taps.weights.data() + taps.offset[size_t(x)];
        const int count = taps.count[size_t(x)];
        for (int k = 0; k < count; ++k, pixel += 4) {
            const quint32 w = weight[k];
            s0 += w * pixel[0];
            s1 += w * pixel[1];
            s2 += w * pixel[2];
            s3 += w * pixel[3];
        }
        uchar *o = out + qsizetype(x) * 4;
        o[0] = rounded(s0);
        o[1] = rounded(s1);
        o[2] = rounded(s2);
        o[3] = rounded(s3);
    }
}

} // namespace

QImage ScaledByArea(const QImage &image, const QSize &size)
{
    if (image.isNull() || size.isEmpty())
        return QImage();
    if (image.size() == size)
        return image;
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QImage source = image.format() == format ? image : image.convertToFormat(format);
    const int sw = source.width(), sh = source.height(), dw = size.width(), dh = size.height();
    QImage result(dw, dh, format);
    if (source.isNull() || result.isNull())
        return QImage();

    // Row by row: the source rows a destination row covers are shrunk across
    // and added up down; a row shared by two destination rows is shrunk once.
    const TTaps across(sw, dw), down(sh, dh);
    const size_t rowBytes = size_t(dw) * 4;
    std::vector<uchar> row(rowBytes);
    int rowIndex = -1;
    std::vector<quint32> sums(rowBytes);
    for (int y = 0; y < dh; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        const quint32 *weight = down.weights.data() + down.offset[size_t(y)];
        for (int k = 0; k < down.count[size_t(y)]; ++k) {
            const int sourceRow = down.first[size_t(y)] + k;
            if (sourceRow != rowIndex) {
                scaleRow(source.constScanLine(sourceRow), row.data(), across, dw);
                rowIndex = sourceRow;
            }
            const quint32 w = weight[k];
            for (size_t i = 0; i < rowBytes; ++i)
                sums[i] += w * row[i];
        }
        uchar *out = result.scanLine(y);
        for (size_t i = 0; i < rowBytes; ++i)
            out[i] = rounded(sums[i]);
    }
    return result;
}
