#include "PictureFiles.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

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
