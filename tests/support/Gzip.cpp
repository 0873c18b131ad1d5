// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "Gzip.h"

#include <algorithm>
#include <array>

#include <QtEndian>

#include <zlib.h>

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

QByteArray GzipOfZeros(qint64 size)
{
    z_stream stream{};
    // 16 + the window's bits: a gzip frame around the deflate data.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    const QByteArray zeros(1024 * 1024, '\0');
    QByteArray gzip;
    char out[64 * 1024];
    for (qint64 left = size;;) {
        const qint64 piece = std::min<qint64>(left, zeros.size());
        left -= piece;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        stream.avail_in = uInt(piece);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result;
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out);
            stream.avail_out = sizeof out;
            result = deflate(&stream, flush);
            gzip.append(out, qsizetype(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
        if (flush == Z_FINISH) {
            deflateEnd(&stream);
            return result == Z_STREAM_END ? gzip : QByteArray();
        }
    }
}
