// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>

#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>

// JPEG decoding through libjpeg (libjpeg-turbo), scaled inside the decoder,
// with its own memory held to a limit. No widgets; any thread.

// The size libjpeg decodes a picture of size at eighths / 8 of it (1 to 8),
// each side rounded up.
QSize JpegScaledSize(const QSize &size, int eighths);

// Decodes a JPEG's bytes into image, which the caller makes (RGB32): at the
// scale whose JpegScaledSize is image's size, else not at all. libjpeg's
// own memory is held to memoryLimit bytes: its coefficients for the whole
// picture (any JPEG of more than one scan, or whose first scan leaves out a
// component) fail at their allocation when they would take more ("Backing
// store not supported"), whatever the file's markers claim. Any warning
// fails the decode as an error does: a file cut short or with corrupt data
// would show grey or garbage where it is missing, and stopping at once also
// ends the work a crafted file asks for; so does a scan after the
// MaxJpegScans-th. CMYK pictures (stored inverted, as Photoshop stores them)
// come out as RGB. Once *abandoned turns true the decode stops within a
// group of rows or a piece of a scan. False on any failure, with libjpeg's
// message in error when given; image's pixels are then undefined.
bool DecodeJpeg(QByteArrayView data, qint64 memoryLimit, QImage &image, QString *error = nullptr,
                const std::atomic<bool> *abandoned = nullptr);
