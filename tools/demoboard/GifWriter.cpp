// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "tools/demoboard/GifWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <QImage>

namespace {

constexpr int RedLevels = 6;
constexpr int GreenLevels = 7;
constexpr int BlueLevels = 6;
constexpr int CubeSize = RedLevels * GreenLevels * BlueLevels; // 252
constexpr int MinCodeSize = 8;
constexpr int ClearCode = 1 << MinCodeSize;
constexpr int EndCode = ClearCode + 1;
constexpr int MaxCodes = 4096;

int levelValue(int level, int levels)
{
    return (level * 255 + (levels - 1) / 2) / (levels - 1);
}

// 4x4 Bayer matrix, thresholds in sixteenths.
constexpr std::array<int, 16> Bayer = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

// The level of channel value v among levels, nudged by the dither threshold
// t (0..15) by at most 15/32 of a step either way. A value that is exactly a
// level (rounded to 8 bits) stays that level.
int ditheredLevel(int v, int levels, int t)
{
    const int step = 255 * 16; // one level apart, in units of 1/(16 * (levels - 1))
    const int scaled = v * 16 * (levels - 1);
    const int offset = (2 * t - 15) * 255 / 2;
    const int level = (scaled + offset + step / 2) / step;
    return std::clamp(level, 0, levels - 1);
}

// Packs codes of a growing width, least significant bit first, into data
// sub-blocks of at most 255 bytes.
class TCodeWriter final
{
public:
    explicit TCodeWriter(QByteArray &out) : out_(out) {}

    void write(int code, int width)
    {
        bits_ |= std::uint32_t(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            put(char(bits_ & 0xff));
            bits_ >>= 8;
            count_ -= 8;
        }
    }

    void finish()
    {
        if (count_ > 0)
            put(char(bits_ & 0xff));
        flushBlock();
        out_.append('\0');
    }

private:
    void put(char byte)
    {
        block_.append(byte);
        if (block_.size() == 255)
            flushBlock();
    }

    void flushBlock()
    {
        if (block_.isEmpty())
            return;
        out_.append(char(block_.size()));
        out_.append(block_);
        block_.clear();
    }

    QByteArray &out_;
    QByteArray block_;
    std::uint32_t bits_ = 0;
    int count_ = 0;
};

void appendWord(QByteArray &out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// Maps image (cropped or padded with black to width x height) onto the
// palette's indices with ordered dithering.
QByteArray paletteIndices(const QImage &source, int width, int height)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    QByteArray indices(qsizetype(width) * height, '\0');
    const auto greyBase = CubeSize;
    for (int y = 0; y < height; ++y) {
        const auto *line =
            y < image.height() ? reinterpret_cast<const QRgb *>(image.constScanLine(y)) : nullptr;
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = line && x < image.width() ? line[x] : qRgb(0, 0, 0);
            const int r = qRed(pixel);
            const int g = qGreen(pixel);
            const int b = qBlue(pixel);
            int index;
            // The extra greys are taken only when the pixel is exactly one of them.
            if (r == g && g == b && (r == 32 || r == 96 || r == 160 || r == 224)) {
                index = greyBase + (r - 32) / 64;
            } else {
                const int t = Bayer[(y & 3) * 4 + (x & 3)];
                index = (ditheredLevel(r, RedLevels, t) * GreenLevels + ditheredLevel(g, GreenLevels, t)) *
                            BlueLevels +
                        ditheredLevel(b, BlueLevels, t);
            }
            indices[qsizetype(y) * width + x] = char(index);
        }
    }
    return indices;
}

} // namespace

QList<QRgb> GifPalette()
{
    QList<QRgb> palette;
    palette.reserve(256);
    for (int r = 0; r < RedLevels; ++r)
        for (int g = 0; g < GreenLevels; ++g)
            for (int b = 0; b < BlueLevels; ++b)
                palette.append(
                    qRgb(levelValue(r, RedLevels), levelValue(g, GreenLevels), levelValue(b, BlueLevels)));
    for (int grey = 32; grey < 256; grey += 64)
        palette.append(qRgb(grey, grey, grey));
    return palette;
}

QByteArray GifLzwBlocks(const QByteArray &indices)
{
    QByteArray out;
    out.append(char(MinCodeSize));
    TCodeWriter writer(out);

    // child[prefix * 256 + byte] is the code of prefix's string followed by
    // byte, or 0 when there is none (0 is never a code made here).
    std::vector<std::uint16_t> child(std::size_t(MaxCodes) * 256, 0);
    std::vector<std::uint32_t> used; // slots of child filled since the last clear
    used.reserve(MaxCodes);
    int width = MinCodeSize + 1;
    int next = EndCode + 1;

    const auto writeCode = [&](int code) {
        writer.write(code, width);
        // A decoder widens its codes once the table reaches the current width.
        if (next >= (1 << width) && width < 12)
            ++width;
    };
    const auto reset = [&] {
        for (const std::uint32_t slot : used)
            child[slot] = 0;
        used.clear();
        width = MinCodeSize + 1;
        next = EndCode + 1;
    };

    writeCode(ClearCode);
    if (indices.isEmpty()) {
        writeCode(EndCode);
        writer.finish();
        return out;
    }
    int prefix = quint8(indices[0]);
    for (qsizetype i = 1; i < indices.size(); ++i) {
        const int byte = quint8(indices[i]);
        const std::uint32_t slot = std::uint32_t(prefix) * 256 + std::uint32_t(byte);
        if (child[slot] != 0) {
            prefix = child[slot];
            continue;
        }
        writeCode(prefix);
        if (next < MaxCodes) {
            child[slot] = std::uint16_t(next++);
            used.push_back(slot);
        } else {
            writeCode(ClearCode);
            reset();
        }
        prefix = byte;
    }
    writeCode(prefix);
    writeCode(EndCode);
    writer.finish();
    return out;
}

QByteArray EncodeAnimatedGif(const QList<QImage> &frames, int delayMs)
{
    if (frames.isEmpty())
        return {};
    const int width = std::clamp(frames.first().width(), 1, 65535);
    const int height = std::clamp(frames.first().height(), 1, 65535);
    const QList<QRgb> palette = GifPalette();

    QByteArray out("GIF89a");
    appendWord(out, width);
    appendWord(out, height);
    out.append(char(0xf7)); // global colour table of 2^(7+1) entries, 8 bits per channel
    out.append('\0');       // background colour index
    out.append('\0');       // no aspect ratio
    for (int i = 0; i < 256; ++i) {
        const QRgb colour = i < palette.size() ? palette[i] : qRgb(0, 0, 0);
        out.append(char(qRed(colour)));
        out.append(char(qGreen(colour)));
        out.append(char(qBlue(colour)));
    }
    // Loop forever.
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);

    const int delay = std::clamp((delayMs + 5) / 10, 0, 65535);
    for (const QImage &frame : frames) {
        out.append("\x21\xf9\x04", 3);
        out.append(char(0x04)); // disposal: leave the frame in place; no transparency
        appendWord(out, delay);
        out.append('\0');
        out.append('\0');

        out.append(char(0x2c));
        appendWord(out, 0);
        appendWord(out, 0);
        appendWord(out, width);
        appendWord(out, height);
        out.append('\0'); // no local colour table, not interlaced
        out.append(GifLzwBlocks(paletteIndices(frame, width, height)));
    }
    out.append(char(0x3b));
    return out;
}
