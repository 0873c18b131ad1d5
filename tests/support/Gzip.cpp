// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "Gzip.h"

#include <array>

#include <QtEndian>

namespace {

// The CRC-32 gzip's trailer holds (the one of zlib and PNG).
quint32 Crc32(const QByteArray &bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> entries{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

} // namespace

QByteArray Gzip(const QByteArray &bytes)
{
    // qCompress gives a 4-byte length, then a zlib stream: a 2-byte header,
    // the raw deflate data gzip wants, and a 4-byte Adler-32.
    const QByteArray zlib = qCompress(bytes, 9);
    QByteArray gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10);
    gzip += zlib.mid(4 + 2, zlib.size() - 4 - 2 - 4);
    char trailer[8];
    qToLittleEndian(Crc32(bytes), trailer);
    qToLittleEndian(quint32(bytes.size()), trailer + 4);
    gzip.append(trailer, sizeof trailer);
    return gzip;
}
