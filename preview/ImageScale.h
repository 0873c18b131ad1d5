// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QImage>
#include <QSize>

// image scaled to size by area averaging: each new pixel is the mean of the
// part of the picture it covers, so fine detail is averaged, not dropped.
// For shrinking pictures to the view. Works on 4-byte pixels (RGB32 and
// ARGB32_Premultiplied, whose premultiplied channels average correctly);
// other formats are converted to one of them first. Runs on the calling
// thread alone (QImage::scaled would hand the work to Qt's own threads,
// which compete with the window's thread). Any thread; a null image when
// memory runs out.
QImage ScaledByArea(const QImage &image, const QSize &size);
