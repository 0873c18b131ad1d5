// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QByteArray>
#include <QList>
#include <QRgb>

class QImage;

// A GIF89a writer for animated pictures: one global palette of 256 colours
// (6 levels of red, 7 of green, 6 of blue and 4 greys), ordered dithering onto
// it, LZW-compressed frames and a loop forever extension. Qt reads GIF but
// does not write it. Pure computation; callable from any thread.

// The palette every frame is mapped onto.
QList<QRgb> GifPalette();

// Encodes frames (all of the first frame's size; others are cropped or padded
// to it) as one animated GIF, each frame shown for delayMs (rounded to
// hundredths of a second). A colour of the palette maps to itself, so a frame
// drawn in palette colours comes back unchanged from a decoder.
QByteArray EncodeAnimatedGif(const QList<QImage> &frames, int delayMs);

// The GIF variant of LZW over 8-bit indices, as the data sub-blocks of one
// image: the minimum code size byte, blocks of at most 255 bytes and the
// terminating empty block.
QByteArray GifLzwBlocks(const QByteArray &indices);
