// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "preview/JpegLayout.h"

#include <algorithm>
#include <cstring>

namespace {

// Works out a JPEG's structure from its marker segments alone. walkMarkers steps from marker to
// marker and passes frame headers to readFrame and scan headers to readScan, which both add to the
// caller's one TJpegLayout. The frame must come before any scan, since scans are checked against
// its components. The layout must arrive fresh: components already in it make the frame look like
// a second one, and the scan totals only grow. ReadJpegLayout walks to the end marker,
// ReadJpegFrame stops at the frame.
int big16(QByteArrayView data, qsizetype at)
{
    return uchar(data[at]) << 8 | uchar(data[at + 1]);
}

bool readFrame(QByteArrayView segment, bool progressive, TJpegLayout &layout)
{
    // The segment comes without its length field: precision at 0, height at 1, width at 3,
    // component count at 5, then 3 bytes per component.
    if (segment.size() < 6 || !layout.components.empty())
        return false; // one frame only
    const int count = uchar(segment[5]);
    if (count < 1 || count > 4 || segment.size() < 6 + 3 * count)
        return false;
    layout.size = QSize(big16(segment, 3), big16(segment, 1));
    layout.progressive = progressive;
    if (layout.size.isEmpty())
        return false;
    int hMax = 1, vMax = 1;
    for (int i = 0; i < count; ++i) {
        // The high four bits are the horizontal factor, the low four the vertical: 0x21 gives h 2,
        // v 1.
        const uchar sampling = uchar(segment[6 + 3 * i + 1]);
        TJpegLayout::TComponent c{uchar(segment[6 + 3 * i]), sampling >> 4, sampling & 15};
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4)
            return false;
        hMax = qMax(hMax, c.h);
        vMax = qMax(vMax, c.v);
        layout.components.push_back(c);
    }
    // A second loop, because each component's size depends on the largest factors of all. For 100
    // x 50 with factors 2x2, 1x1, 1x1, the first has 13 x 7 blocks, padded to 14 x 8 = 112; the
    // others have 7 x 4 = 28 each.
    for (TJpegLayout::TComponent &c : layout.components) {
        const qint64 columns = (qint64(layout.size.width()) * c.h + 8 * hMax - 1) / (8 * hMax);
        const qint64 rows = (qint64(layout.size.height()) * c.v + 8 * vMax - 1) / (8 * vMax);
        c.blocks = (columns + c.h - 1) / c.h * c.h * ((rows + c.v - 1) / c.v * c.v);
    }
    return true;
}

bool readScan(QByteArrayView segment, TJpegLayout &layout)
{
    if (layout.components.empty() || segment.isEmpty() || ++layout.scans > MaxJpegScans)
        return false;
    const int count = uchar(segment[0]);
    if (count < 1 || count > 4 || segment.size() < 1 + 2 * count)
        return false;
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) {
        const int id = uchar(segment[1 + 2 * i]);
        const auto c =
            std::find_if(layout.components.begin(), layout.components.end(),
                         [id](const TJpegLayout::TComponent &component) { return component.id == id; });
        if (c == layout.components.end() || std::find(ids.begin(), ids.end(), id) != ids.end())
            return false; // libjpeg refuses a component twice in one scan
        ids.push_back(id);
        // Adds the component's whole size for each scan naming it, so ten scans of one component
        // count it ten times.
        layout.scanBlocks += c->blocks;
    }
    if (layout.scans == 1)
        layout.firstScanComponents = count;
    return true;
}

} // namespace

qint64 TJpegLayout::heldBytes() const
{
    // Zero needs a scan header to have been read: after ReadJpegFrame alone firstScanComponents is
    // still 0, so even a baseline picture counts as held.
    if (!progressive && scans <= 1 && firstScanComponents >= int(components.size()))
        return 0;
    qint64 blocks = 0;
    for (const TComponent &c : components)
        blocks += c.blocks;
    return blocks * 64 * 2;
}

namespace {

// How far a walk of the markers came.
enum class TWalk { End, Frame, CutShort, Refused };

// Walks the markers from the start of the image to its end, or to its frame
// header when toFrame.
TWalk walkMarkers(QByteArrayView data, TJpegLayout &layout, bool toFrame)
{
    if (data.size() < 2)
        return TWalk::CutShort;
    if (uchar(data[0]) != 0xFF || uchar(data[1]) != 0xD8)
        return TWalk::Refused;
    qsizetype at = 2;
    const qsizetype end = data.size();
    for (;;) {
        while (at < end && uchar(data[at]) != 0xFF) // stray bytes (libjpeg warns)
            ++at;
        while (at < end && uchar(data[at]) == 0xFF) // fill bytes
            ++at;
        if (at >= end)
            return TWalk::CutShort;
        const uchar marker = uchar(data[at++]);
        if (marker == 0xD9) // end of image
            return layout.scans > 0 ? TWalk::End : TWalk::Refused;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no segment follows
        if (at + 2 > end)
            return TWalk::CutShort;
        // The length includes its own two bytes; a smaller value would give sliced a negative
        // size.
        if (big16(data, at) < 2)
            return TWalk::Refused;
        if (at + big16(data, at) > end)
            return TWalk::CutShort;
        const QByteArrayView segment = data.sliced(at + 2, big16(data, at) - 2);
        // Moves past the segment before it is handled, so after a scan header at stands on the
        // first byte of the scan's data.
        at += 2 + segment.size();
        // C4, C8 and CC lie in the range of the frame markers but do not start a frame.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame &&
            !readFrame(segment, marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE, layout))
            return TWalk::Refused;
        if (frame && toFrame)
            return TWalk::Frame;
        if (marker != 0xDA)
            continue;
        if (!readScan(segment, layout))
            return TWalk::Refused;
        // The scan's data runs to the next marker: a 0xFF not followed by a
        // stuffed 0 or a restart marker.
        for (;;) {
            const void *found = std::memchr(data.data() + at, 0xFF, size_t(end - at));
            if (!found)
                return TWalk::CutShort;
            at = static_cast<const char *>(found) - data.data();
            if (at + 1 >= end)
                return TWalk::CutShort;
            const uchar next = uchar(data[at + 1]);
            if (next != 0 && next != 0xFF && (next < 0xD0 || next > 0xD7))
                break;
            // After 0xFF 0xFF only one byte is skipped, as the second may begin a marker (FF FF
            // D9). The break above leaves at on the 0xFF, where the outer loop picks the marker
            // up.
            at += next == 0xFF ? 1 : 2;
        }
    }
}

} // namespace

bool ReadJpegLayout(QByteArrayView data, TJpegLayout &layout)
{
    // On false the layout may be partly filled.
    return walkMarkers(data, layout, false) == TWalk::End;
}

TJpegFrameRead ReadJpegFrame(QByteArrayView head, TJpegLayout &layout)
{
    switch (walkMarkers(head, layout, true)) {
    case TWalk::Frame:
        return TJpegFrameRead::Read;
    case TWalk::CutShort:
        return TJpegFrameRead::CutShort;
    // With a fresh layout End cannot come up here: it needs a scan, and a scan before the frame is
    // refused.
    case TWalk::End:
    case TWalk::Refused:
        break;
    }
    return TJpegFrameRead::Refused;
}
