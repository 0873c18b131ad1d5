// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <vector>

#include <QByteArrayView>
#include <QSize>

// What a JPEG file claims, read from its markers without decoding anything:
// the frame's size and components, and what its scans ask of the decoder.
// No widgets, no allocation beyond the list of components; any thread.

// The most scans of one JPEG, as TurboJPEG's limit (TJFLAG_LIMITSCANS) and
// djpeg -maxscans 500 have it.
inline constexpr int MaxJpegScans = 500;

struct TJpegLayout
{
    struct TComponent
    {
        int id = 0, h = 1, v = 1; // sampling factors
        // The 8 x 8 blocks libjpeg keeps for it, rows and columns padded to
        // whole sampling units as it pads them.
        qint64 blocks = 0;
    };
    QSize size;
    bool progressive = false;
    std::vector<TComponent> components; // 1 to 4
    int scans = 0;
    int firstScanComponents = 0;
    qint64 scanBlocks = 0; // the blocks all scans pass over together

    // The coefficients libjpeg keeps for the whole picture, 64 of 2 bytes per
    // block of every component at its own size, whatever scale it decodes
    // at: for a progressive JPEG, one of more than one scan, and one whose
    // first scan leaves out a component of the frame (libjpeg then expects
    // more scans, even where none follows).
    qint64 heldBytes() const;
};

// Walks the markers from the start of the image to its end, skipping each
// scan's data. False for a file that is cut short (no end marker), has no
// scan, claims what libjpeg does not decode (an empty size, more than one
// frame, sampling factors beyond 4, a scan of an unknown component), or has
// more than MaxJpegScans scans.
bool ReadJpegLayout(QByteArrayView data, TJpegLayout &layout);

// The same walk up to the frame header, which it reads (size, components,
// progressive or not; nothing of the scans): Read; CutShort when head ends
// before it; Refused for bytes ReadJpegLayout refuses on the way.
enum class TJpegFrameRead { Read, CutShort, Refused };
TJpegFrameRead ReadJpegFrame(QByteArrayView head, TJpegLayout &layout);
