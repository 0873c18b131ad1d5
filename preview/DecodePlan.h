// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QByteArray>
#include <QSize>

#include "preview/PictureDecoder.h"

struct TQtPicture;

// The decoder's planning, told by a file's headers alone: which decoder, at
// what size, at what memory (PlanDecode in PictureDecoder.h is its public
// face). Any thread.

// The memory of an image of 4 bytes a pixel.
qint64 PixelBytes(const QSize &size);

// The JPEG's plan: libjpeg decodes at one of its scaled sizes (DecodeJpeg),
// the smallest that holds what is shown within the budget, else the largest
// within it. Over the budget, the plan tells the least a decode would take.
void PlanJpeg(QByteArrayView data, const TPictureRequest &request, TDecodePlan &plan);

// The plan of a picture Qt's reader decodes, read through picture (made for
// plan.format); an icon's from the picture its first entry holds where that
// is a PNG, as Qt's reader decodes it (a bitmap entry it decodes at the
// entry's own size, 256 x 256 at most).
void PlanQt(const QByteArray &data, TQtPicture &picture, const TPictureRequest &request, TDecodePlan &plan);

// Whether a file whose first bytes are head (PictureHeadBytes of it) may be
// a picture within the budget for request, told before the rest is read:
// false for a format none of ours, for a JPEG whose markers before its
// frame are refused, and for a size the headers claim that the budget does
// not hold at the least its decode takes (a JPEG's at its smallest scale,
// one scan of each component); true where head does not tell (PlanDecode
// on the whole file decides then).
bool PlanHead(const QByteArray &head, const TPictureRequest &request);

// The PNG an icon's first entry holds, the entry Qt's reader decodes: its
// bytes as the entry gives them, not copied (valid while data is); null
// where the entry holds none.
QByteArray IcoPng(const QByteArray &data);
