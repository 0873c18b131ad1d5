// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The JPEG marker walk on any bytes: it never reads outside them, and what it
// accepts is a layout the decoder's budget can weigh:
//  - a size of 1 to 65535 each way, 1 to 4 components sampled 1 to 4 times;
//  - each component's blocks as libjpeg counts them, padded to whole
//    sampling units, so the held coefficients follow from the size;
//  - 1 to MaxJpegScans scans, each passing over at least one component;
//  - the coefficients held for the whole picture where libjpeg holds them.
// The walk to the frame header alone (ReadJpegFrame, on a file's first
// bytes) reads the same frame, and never refuses the first bytes of a file
// the whole walk accepts: they are read, or cut short.

#include <algorithm>
#include <cstdint>

#include <QByteArrayView>

#include "preview/JpegLayout.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Every input is taken as the file whole and, to reach past the start
    // marker more often, after one.
    for (const bool prefixed : {false, true}) {
        QByteArray bytes = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
        if (prefixed)
            bytes.prepend("\xFF\xD8", 2);
        TJpegLayout frame;
        const TJpegFrameRead read = ReadJpegFrame(QByteArrayView(bytes), frame);
        if (read == TJpegFrameRead::Read)
            FUZZ_CHECK(!frame.size.isEmpty() && !frame.components.empty() && frame.components.size() <= 4,
                       "frame read");
        TJpegLayout layout;
        if (!ReadJpegLayout(QByteArrayView(bytes), layout))
            continue;
        FUZZ_CHECK(read == TJpegFrameRead::Read && frame.size == layout.size &&
                       frame.components.size() == layout.components.size() && frame.progressive == layout.progressive,
                   "the same frame");
        for (const qsizetype cut : {qsizetype(0), bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
            TJpegLayout head;
            FUZZ_CHECK(ReadJpegFrame(QByteArrayView(bytes).first(cut), head) != TJpegFrameRead::Refused,
                       "first bytes of an accepted file");
        }
        FUZZ_CHECK(layout.size.width() >= 1 && layout.size.width() <= 65535, "width");
        FUZZ_CHECK(layout.size.height() >= 1 && layout.size.height() <= 65535, "height");
        FUZZ_CHECK(!layout.components.empty() && layout.components.size() <= 4, "components");
        FUZZ_CHECK(layout.scans >= 1 && layout.scans <= MaxJpegScans, "scans");
        qint64 blocks = 0;
        int hMax = 1, vMax = 1;
        for (const TJpegLayout::TComponent &c : layout.components) {
            hMax = std::max(hMax, c.h);
            vMax = std::max(vMax, c.v);
        }
        for (const TJpegLayout::TComponent &c : layout.components) {
            FUZZ_CHECK(c.h >= 1 && c.h <= 4 && c.v >= 1 && c.v <= 4, "sampling");
            const qint64 columns = (qint64(layout.size.width()) * c.h + 8 * hMax - 1) / (8 * hMax);
            const qint64 rows = (qint64(layout.size.height()) * c.v + 8 * vMax - 1) / (8 * vMax);
            FUZZ_CHECK(c.blocks >= columns * rows && c.blocks < (columns + c.h) * (rows + c.v), "blocks");
            FUZZ_CHECK(c.blocks % (c.h * c.v) == 0, "padded to sampling units");
            blocks += c.blocks;
        }
        FUZZ_CHECK(layout.scanBlocks >= layout.scans && layout.scanBlocks <= blocks * layout.scans, "scan work");
        FUZZ_CHECK(layout.firstScanComponents >= 1 &&
                       layout.firstScanComponents <= int(layout.components.size()),
                   "first scan");
        const bool held = layout.progressive || layout.scans > 1 ||
                          layout.firstScanComponents < int(layout.components.size());
        FUZZ_CHECK(layout.heldBytes() == (held ? blocks * 128 : 0), "held coefficients");
    }
    return 0;
}
