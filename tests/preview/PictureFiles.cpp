// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "PictureFiles.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <zlib.h>

namespace {

// 6 x 6 x 6 colour cube, then greys.
QList<QRgb> gifPalette()
{
    QList<QRgb> palette;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.append(qRgb(r * 51, g * 51, b * 51));
    while (palette.size() < 256) {
        const int grey = (palette.size() - 216) * 255 / 39;
        palette.append(qRgb(grey, grey, grey));
    }
    return palette;
}

void put16(QByteArray &out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// LZW image data that never lets the code width grow: every code is a literal
// of 9 bits, and a clear code comes before the decoder's table would fill.
QByteArray lzwLiterals(const QImage &indexed)
{
    constexpr int Clear = 256, End = 257, LiteralsPerClear = 250;
    QByteArray packed;
    quint32 bits = 0;
    int bitCount = 0;
    auto emitCode = [&](int code) {
        bits |= quint32(code) << bitCount;
        bitCount += 9;
        while (bitCount >= 8) {
            packed.append(char(bits & 0xFF));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    int sinceClear = LiteralsPerClear;
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar *line = indexed.constScanLine(y);
        for (int x = 0; x < indexed.width(); ++x) {
            if (sinceClear == LiteralsPerClear) {
                emitCode(Clear);
                sinceClear = 0;
            }
            emitCode(line[x]);
            ++sinceClear;
        }
    }
    emitCode(End);
    if (bitCount > 0)
        packed.append(char(bits & 0xFF));

    QByteArray blocks;
    blocks.append(char(8)); // minimum code size
    for (qsizetype at = 0; at < packed.size(); at += 255) {
        const QByteArray piece = packed.mid(at, 255);
        blocks.append(char(piece.size()));
        blocks.append(piece);
    }
    blocks.append(char(0));
    return blocks;
}

} // namespace

QImage FramedImage(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return image;
}

bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool WriteSparseFile(const QString &path, const QByteArray &start, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(start) == start.size() &&
           file.resize(size);
}

qint64 ProcessBytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

qint64 ProcessMemory(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

void ResetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

QString WritePicture(const QString &path, const QSize &size, const QColor &color)
{
    QString format = QFileInfo(path).suffix().toLower();
    if (format == QLatin1String("jpg"))
        format = QStringLiteral("jpeg");
    return FramedImage(size, color).save(path, format.toLatin1().constData(), 95) ? path : QString();
}

QByteArray JpegBytes(const QSize &size, const QColor &color)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    FramedImage(size, color).save(&buffer, "jpeg", 95);
    return bytes;
}

QString WriteAnimatedGif(const QString &path, const QSize &size, const QList<QColor> &colors, int delayCs)
{
    QList<QImage> frames;
    for (const QColor &color : colors) {
        QImage frame(size, QImage::Format_RGB32);
        frame.fill(color);
        frames << frame;
    }
    return WriteAnimatedGif(path, frames, delayCs);
}

QString WriteAnimatedGif(const QString &path, const QList<QImage> &frames, int delayCs)
{
    if (frames.isEmpty())
        return QString();
    const QSize size = frames.first().size();
    const QList<QRgb> palette = gifPalette();
    QByteArray gif("GIF89a");
    put16(gif, size.width());
    put16(gif, size.height());
    gif.append(char(0xF7)); // a global table of 256 colours
    gif.append(char(0));
    gif.append(char(0));
    for (QRgb rgb : palette) {
        gif.append(char(qRed(rgb)));
        gif.append(char(qGreen(rgb)));
        gif.append(char(qBlue(rgb)));
    }
    gif.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19); // loop for ever
    for (const QImage &frame : frames) {
        const QImage indexed = frame.convertToFormat(QImage::Format_RGB32)
                                   .convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
        gif.append("\x21\xF9\x04\x04", 4); // graphic control: keep the frame
        put16(gif, delayCs);
        gif.append(char(0));
        gif.append(char(0));
        gif.append(char(0x2C));
        put16(gif, 0);
        put16(gif, 0);
        put16(gif, size.width());
        put16(gif, size.height());
        gif.append(char(0));
        gif.append(lzwLiterals(indexed));
    }
    gif.append(char(0x3B));
    return WriteBytes(path, gif) ? path : QString();
}

QString WriteDamagedJpeg(const QString &path)
{
    QByteArray bytes("\xFF\xD8\xFF\xE0", 4);
    for (int i = 0; i < 4096; ++i)
        bytes.append(char((i * 37 + 11) & 0xFF));
    return WriteBytes(path, bytes) ? path : QString();
}

namespace {

void putBig16(QByteArray &out, int value)
{
    out.append(char((value >> 8) & 0xFF));
    out.append(char(value & 0xFF));
}

// Where the JPEG's frame header (SOF0 or SOF2) starts; -1 if none.
qsizetype jpegFrameAt(const QByteArray &jpeg)
{
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
        const uchar marker = uchar(jpeg[at + 1]);
        if (marker == 0xC0 || marker == 0xC2)
            return at;
        if (marker == 0xDA)
            break;
        at += 2 + (uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]));
    }
    return -1;
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= uchar(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBig32(QByteArray &out, quint32 value)
{
    putBig16(out, int(value >> 16));
    putBig16(out, int(value & 0xFFFF));
}

// Entropy-coded bits, most significant first, with a 0 byte stuffed after
// each 0xFF.
class TJpegBits
{
public:
    void put(quint32 bits, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            m_byte = (m_byte << 1) | ((bits >> i) & 1);
            if (++m_count == 8)
                flushByte();
        }
    }
    QByteArray take()
    {
        if (m_count > 0) { // pad with ones
            const int pad = 8 - m_count;
            put((1u << pad) - 1, pad);
        }
        return std::move(m_out);
    }

private:
    void flushByte()
    {
        m_out.append(char(m_byte));
        if (m_byte == 0xFF)
            m_out.append(char(0));
        m_byte = 0;
        m_count = 0;
    }

    QByteArray m_out;
    quint32 m_byte = 0;
    int m_count = 0;
};

// One Huffman table holding one symbol, whose code is the single bit 0.
QByteArray oneSymbolTable(int tableClass, uchar symbol)
{
    QByteArray table("\xFF\xC4", 2);
    putBig16(table, 2 + 1 + 16 + 1);
    table.append(char(tableClass << 4));
    table.append(char(1)); // one code of length 1
    table.append(QByteArray(15, '\0'));
    table.append(char(symbol));
    return table;
}

QByteArray scanHeader(int ss, int se, int ah, int al)
{
    QByteArray scan("\xFF\xDA", 2);
    putBig16(scan, 8);
    scan.append(char(1));    // one component
    scan.append(char(1));    // its id
    scan.append(char(0x00)); // DC table 0, AC table 0
    scan.append(char(ss));
    scan.append(char(se));
    scan.append(char(ah << 4 | al));
    return scan;
}

} // namespace

QByteArray JpegClaiming(const QSize &claimed, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(50);
    writer.setProgressiveScanWrite(progressive);
    writer.setOptimizedWrite(true);
    if (!writer.write(FramedImage(QSize(16, 16), QColor(200, 120, 40))))
        return QByteArray();
    const qsizetype frame = jpegFrameAt(bytes);
    if (frame < 0)
        return QByteArray();
    QByteArray size;
    putBig16(size, claimed.height());
    putBig16(size, claimed.width());
    bytes.replace(frame + 5, 4, size);
    return bytes;
}

QByteArray PngClaiming(const QSize &claimed)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::white);
    if (!pixel.save(&buffer, "png"))
        return QByteArray();
    // The header chunk follows the 8-byte signature: length, "IHDR", width,
    // height, then 5 more bytes and its CRC.
    QByteArray header("IHDR");
    putBig32(header, quint32(claimed.width()));
    putBig32(header, quint32(claimed.height()));
    header.append(bytes.mid(8 + 4 + 4 + 8, 5));
    QByteArray crc;
    putBig32(crc, crc32(header));
    bytes.replace(8 + 4, header.size() + 4, header + crc);
    return bytes;
}

QByteArray GifWithCanvas(const QSize &canvas, int frames, int delayCs)
{
    QByteArray gif("GIF89a");
    put16(gif, canvas.width());
    put16(gif, canvas.height());
    gif.append(char(0x80)); // a global table of 2 colours
    gif.append(char(0));
    gif.append(char(0));
    gif.append("\x20\x40\xC0\xF0\xE0\x30", 6);
    gif.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19); // loop for ever
    for (int i = 0; i < frames; ++i) {
        gif.append("\x21\xF9\x04\x04", 4); // graphic control: keep the frame
        put16(gif, delayCs);
        gif.append(char(0));
        gif.append(char(0));
        gif.append(char(0x2C));
        put16(gif, int(qint64(i) * 97 % qMax(1, canvas.width())));
        put16(gif, int(qint64(i) * 89 % qMax(1, canvas.height())));
        put16(gif, 1);
        put16(gif, 1);
        gif.append(char(0));
        // Code size 2: clear, colour 1, end, in 3-bit codes.
        gif.append("\x02\x02\x4C\x01\x00", 5);
    }
    gif.append(char(0x3B));
    return gif;
}

QByteArray GreyJpeg(const QSize &size, bool progressive, int scans)
{
    const qint64 blocks = qint64((size.width() + 7) / 8) * ((size.height() + 7) / 8);
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg.append("\xFF\xDB", 2); // quantisation table 0: all ones
    putBig16(jpeg, 2 + 1 + 64);
    jpeg.append(char(0));
    jpeg.append(QByteArray(64, '\x01'));
    jpeg.append(progressive ? "\xFF\xC2" : "\xFF\xC0", 2);
    putBig16(jpeg, 2 + 6 + 3);
    jpeg.append(char(8));
    putBig16(jpeg, size.height());
    putBig16(jpeg, size.width());
    jpeg.append(char(1));    // grey: one component
    jpeg.append(char(1));    // its id
    jpeg.append(char(0x11)); // no subsampling
    jpeg.append(char(0));    // quantisation table 0
    // DC: difference 0 is the code 0. AC: the end of block (baseline), or a
    // run of 2^14 + 14 more bits of ends of block (progressive), is the code 0.
    jpeg.append(oneSymbolTable(0, 0x00));
    jpeg.append(oneSymbolTable(1, progressive ? 0xE0 : 0x00));

    // Every DC scan codes each block as one 0 bit; a baseline block has its
    // end of block after it.
    jpeg.append(progressive ? scanHeader(0, 0, 0, 0) : scanHeader(0, 63, 0, 0));
    jpeg.append(QByteArray(int((blocks * (progressive ? 1 : 2) + 7) / 8), '\0'));
    // AC scans: each band of one coefficient first at a point transform of
    // 13, then refined a bit at a time, all ends of block in runs of 32767.
    constexpr int FirstAl = 13;
    int made = 1;
    for (int band = 1; band <= 63 && progressive && made < scans; ++band) {
        for (int step = 0; step <= FirstAl && made < scans; ++step, ++made) {
            const int ah = step == 0 ? 0 : FirstAl + 1 - step;
            jpeg.append(scanHeader(band, band, ah, FirstAl - step));
            TJpegBits bits;
            for (qint64 run = 0; run < blocks; run += 32767)
                bits.put(0x3FFF, 15); // the code 0, then 14 one bits
            jpeg.append(bits.take());
        }
    }
    jpeg.append("\xFF\xD9", 2);
    return jpeg;
}

QByteArray FlatJpeg(const QSize &size, int frameComponents, int scanComponents)
{
    if (frameComponents < 1 || frameComponents > 4 || scanComponents < 1 || scanComponents > frameComponents)
        return QByteArray();
    const qint64 blocks = qint64((size.width() + 7) / 8) * ((size.height() + 7) / 8);
    QByteArray jpeg("\xFF\xD8", 2);
    if (frameComponents == 4) { // Adobe's marker: no colour transform, CMYK
        jpeg.append("\xFF\xEE", 2);
        putBig16(jpeg, 2 + 12);
        jpeg.append("Adobe\0\x64\0\0\0\0\0", 12);
    }
    jpeg.append("\xFF\xDB", 2); // quantisation table 0: all ones
    putBig16(jpeg, 2 + 1 + 64);
    jpeg.append(char(0));
    jpeg.append(QByteArray(64, '\x01'));
    jpeg.append("\xFF\xC0", 2);
    putBig16(jpeg, 2 + 6 + 3 * frameComponents);
    jpeg.append(char(8));
    putBig16(jpeg, size.height());
    putBig16(jpeg, size.width());
    jpeg.append(char(frameComponents));
    for (int id = 1; id <= frameComponents; ++id) {
        jpeg.append(char(id));
        jpeg.append(char(0x11)); // no subsampling
        jpeg.append(char(0));    // quantisation table 0
    }
    jpeg.append(oneSymbolTable(0, 0x00)); // DC: difference 0
    jpeg.append(oneSymbolTable(1, 0x00)); // AC: end of block
    jpeg.append("\xFF\xDA", 2);
    putBig16(jpeg, 2 + 1 + 2 * scanComponents + 3);
    jpeg.append(char(scanComponents));
    for (int id = 1; id <= scanComponents; ++id) {
        jpeg.append(char(id));
        jpeg.append(char(0x00)); // DC table 0, AC table 0
    }
    jpeg.append("\x00\x3F\x00", 3); // the whole band, no approximation
    // Each block of each component in the scan: a 0 bit for its DC, a 0 bit
    // for its end of block.
    jpeg.append(QByteArray(int((blocks * 2 * scanComponents + 7) / 8), '\0'));
    jpeg.append("\xFF\xD9", 2);
    return jpeg;
}

namespace {

void putChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    putBig32(png, quint32(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    png.append(typed);
    const auto *bytes = reinterpret_cast<const Bytef *>(typed.constData());
    putBig32(png, quint32(::crc32(0, bytes, uInt(typed.size()))));
}

} // namespace

QByteArray FlatPng(const QSize &size, const QColor &color)
{
    if (size.isEmpty())
        return QByteArray();
    QByteArray header;
    putBig32(header, quint32(size.width()));
    putBig32(header, quint32(size.height()));
    header.append("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, no filter choice, no interlace
    // The first row as it is; each row after it filtered by the one above
    // (filter 2, "up"): all zeros.
    const qsizetype rowBytes = 1 + qsizetype(size.width()) * 4;
    QByteArray first(rowBytes, '\0'), next(rowBytes, '\0');
    for (qsizetype x = 1; x < rowBytes; x += 4) {
        first[x] = char(color.red());
        first[x + 1] = char(color.green());
        first[x + 2] = char(color.blue());
        first[x + 3] = char(color.alpha());
    }
    next[0] = 2;
    z_stream stream{};
    if (deflateInit(&stream, 9) != Z_OK)
        return QByteArray();
    QByteArray compressed;
    char out[1 << 16];
    const auto feed = [&](const QByteArray &row, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.constData()));
        stream.avail_in = uInt(row.size());
        int status;
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out);
            stream.avail_out = sizeof out;
            status = deflate(&stream, flush);
            compressed.append(out, qsizetype(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    };
    feed(first, Z_NO_FLUSH);
    for (int y = 1; y < size.height(); ++y)
        feed(next, y + 1 == size.height() ? Z_FINISH : Z_NO_FLUSH);
    if (size.height() == 1)
        feed(QByteArray(), Z_FINISH);
    deflateEnd(&stream);
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", compressed);
    putChunk(png, "IEND", QByteArray());
    return png;
}

QByteArray IcoHolding(const QByteArray &picture, const QSize &entrySize)
{
    QByteArray ico;
    put16(ico, 0); // reserved
    put16(ico, 1); // an icon
    put16(ico, 1); // one entry
    ico.append(char(entrySize.width() & 0xFF));
    ico.append(char(entrySize.height() & 0xFF));
    ico.append(char(0)); // no palette
    ico.append(char(0));
    put16(ico, 1);  // planes
    put16(ico, 32); // bits a pixel
    put16(ico, int(picture.size() & 0xFFFF));
    put16(ico, int(picture.size() >> 16));
    put16(ico, 6 + 16); // the picture follows the directory
    put16(ico, 0);
    return ico + picture;
}
