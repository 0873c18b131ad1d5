// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "tools/demoboard/DemoPictures.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>

#include "tools/demoboard/GifWriter.h"

namespace {

// What one picture is: its format, size, the seed of its scene and how it
// is encoded. Changing anything here must change StampText's version.
struct TPictureSpec
{
    // Serves as file suffix, as the format name for the image writer and as the test for the GIF
    // and WebP special cases.
    const char *extension;
    // Only shown as text on the board; the files on disk are named by fileName(). describe() reads
    // it from the table each time, so changing it needs no redrawing.
    const char *posterFileName;
    int width;
    int height;
    // Fixes the whole layout. Its quotient by 101 also picks the colours: 101 gives 1, day, and
    // 404 gives 4, which wraps to dusk.
    quint32 seed;
    int frames;  // GIF only
    int quality; // JPEG and WebP quality, or -1
    int grain;   // film grain amplitude per channel
    // Passed to the image writer. The stamp doesn't list it, so after a change here only a new
    // version number causes a redraw.
    bool progressive;
};

// A row's position is its picture index and decides the number in its file name and in its
// caption. Moving or adding rows changes the stamp text, so the stored set is then drawn again.
constexpr TPictureSpec Specs[] = {
    {"jpg", "harbour_at_dusk.jpg", 2400, 1600, 101, 1, 82, 5, false},
    {"png", "lake-panorama.png", 1000, 500, 202, 1, -1, 1, false},
    {"gif", "sunrise_loop.gif", 400, 300, 303, 14, -1, 0, false},
    {"webp", "alpine-meadow.webp", 1600, 1067, 404, 1, 92, 7, false},
    {"jpg", "IMG_4021.jpg", 1536, 2304, 505, 1, 82, 5, true},
    {"jpg", "DSC00187.jpg", 3000, 2000, 606, 1, 78, 4, false},
    {"png", "evening_ridge.png", 640, 640, 707, 1, -1, 1, false},
    {"jpg", "misty-valley.jpg", 2048, 1536, 808, 1, 82, 5, false},
    {"gif", "drifting_clouds.gif", 320, 240, 909, 18, -1, 0, false},
    {"webp", "P1030112.webp", 1200, 1600, 1010, 1, 92, 7, false},
    {"jpg", "wallpaper_2560x1440.jpg", 2560, 1440, 1111, 1, 80, 5, true},
    {"jpg", "trip-day3.jpg", 1920, 1280, 1212, 1, 84, 5, false},
};
constexpr int PictureCount = int(std::size(Specs));
// postHtml() in DemoBoard.cpp states thumbnail sizes using its own 250; the two values have to
// match.
constexpr int ThumbnailSide = 250;
// Not part of the stamp, so a stored set keeps the old value until the version number there is
// raised.
constexpr int GifFrameMs = 120;

// Identifies a stored set: completeSet() compares the whole text, so one differing character
// causes a redraw. It lists size, seed, frames, quality and grain for each row, the first being
// "jpg 2400x1600 101 1 82 5". Changes to the drawing or encoding code don't show up here and need
// a higher version number.
QString stampText()
{
    QString text = QStringLiteral("quorvex demo board pictures, version 3\n");
    for (const TPictureSpec &spec : Specs)
        text += QStringLiteral("%1 %2x%3 %4 %5 %6 %7\n")
                    .arg(QLatin1String(spec.extension))
                    .arg(spec.width)
                    .arg(spec.height)
                    .arg(spec.seed)
                    .arg(spec.frames)
                    .arg(spec.quality)
                    .arg(spec.grain);
    return text;
}

// Numbers start at one and are padded to two digits, so index 0 is "01.jpg" and index 11 is
// "12.jpg".
QString fileName(int index, const TPictureSpec &spec)
{
    return QStringLiteral("%1.%2").arg(index + 1, 2, 10, QLatin1Char('0')).arg(QLatin1String(spec.extension));
}

// The "s" keeps the thumbnail of a JPEG picture from overwriting the picture: "01s.jpg" beside
// "01.jpg".
QString thumbnailName(int index)
{
    return QStringLiteral("%1s.jpg").arg(index + 1, 2, 10, QLatin1Char('0'));
}

// A repeatable source of numbers: the same seed gives the same sequence. The C++ standard fixes
// the output of mt19937 but not that of its distribution classes, so the scaling is done by hand.
// Each call uses up one number, so adding, dropping or reordering calls in drawLandscape() changes
// everything drawn after them.
class TRandom final
{
public:
    explicit TRandom(quint32 seed) : engine_(seed) {}
    // Uniform in [low, high).
    double between(double low, double high)
    {
        // Keeps the upper 24 bits and divides by 2^24, so the fraction stays below 1. A kept value
        // of 2^23 between -0.5 and 0.5 gives 0.
        return low + (high - low) * double(engine_() >> 8) / double(1u << 24);
    }
    // Gives 0 to n - 1; n must be positive, since zero would divide by zero.
    int below(int n) { return int(engine_() % quint32(n)); }

private:
    std::mt19937 engine_;
};

// skyHorizon doubles as the haze that far ridges fade into, and glow also colours the glints on
// the lake and tints the grass.
struct TMood
{
    QColor skyTop;
    QColor skyHorizon;
    QColor glow;
    QColor land;
};

// Sky and land colours of the scene's time of day.
TMood moodFor(int kind)
{
    switch (kind % 4) {
    case 0: // dusk
        return {QColor(28, 40, 92), QColor(250, 150, 80), QColor(255, 220, 150), QColor(40, 30, 50)};
    case 1: // day
        return {QColor(40, 110, 200), QColor(200, 225, 245), QColor(255, 255, 235), QColor(50, 90, 45)};
    case 2: // dawn
        return {QColor(70, 50, 120), QColor(245, 175, 190), QColor(255, 235, 210), QColor(60, 50, 80)};
    default: // mist
        return {QColor(120, 140, 160), QColor(225, 228, 225), QColor(255, 250, 240), QColor(70, 85, 80)};
    }
}

// Blends linearly, t = 0 giving a and t = 1 giving b. The alpha of both inputs is ignored and the
// result is opaque, so callers set transparency afterwards.
QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// A ridge line by midpoint displacement: heights of 2^levels + 1 points.
std::vector<double> ridgeHeights(TRandom &random, int levels, double roughness)
{
    // One more than a power of two, so that halving the step always lands on whole indices until
    // it reaches 1.
    const int count = (1 << levels) + 1;
    std::vector<double> h(size_t(count), 0.0);
    h.front() = random.between(-0.5, 0.5);
    h.back() = random.between(-0.5, 0.5);
    double spread = 1.0;
    for (int step = count - 1; step > 1; step /= 2) {
        // Sets the points midway between those already known. With five points, step 4 fills index
        // 2 from 0 and 4, then step 2 fills 1 and 3.
        for (int i = step / 2; i < count; i += step)
            h[size_t(i)] =
                (h[size_t(i - step / 2)] + h[size_t(i + step / 2)]) / 2 + random.between(-spread, spread);
        // Finer detail moves less: with a roughness of 0.55 the offsets reach 1, then 0.55, then
        // 0.3025.
        spread *= roughness;
    }
    return h;
}

// A landscape: sky, sun glow, clouds, ridges fading into the distance, an
// optional lake with glints, trees on the nearest ridge and a caption. phase
// (0..1) moves the sun and the clouds, for animations; the layout stays.
QImage drawLandscape(const TPictureSpec &spec, int index, double phase)
{
    const int w = spec.width;
    const int h = spec.height;
    // Clouds, trees, strokes and caption are measured against the shorter side, so they keep their
    // proportions in small and large pictures.
    const double unit = std::min(w, h);
    // Created anew for each call, so the frames of an animation repeat the same draws and share
    // one layout. For this to hold, phase must never affect how many numbers are drawn.
    TRandom random(spec.seed);
    const TMood mood = moodFor(int(spec.seed / 101));

    // Has 32 bits per pixel, which the grain loop and shrunk() rely on when they read lines as
    // QRgb.
    QImage image(w, h, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // Two pictures in three have a lake on average. The answer also decides how many numbers are
    // drawn later, but it is fixed by the seed and so the same in each frame.
    const bool lake = random.below(3) != 0;
    const double horizon = h * random.between(0.5, 0.66);

    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, mood.skyTop);
    sky.setColorAt(0.7, mix(mood.skyTop, mood.skyHorizon, 0.7));
    sky.setColorAt(1, mood.skyHorizon);
    painter.fillRect(QRectF(0, 0, w, horizon + 2), sky);

    // Sun glow, rising with the phase.
    const QPointF sun(w * random.between(0.25, 0.75), horizon * (random.between(0.45, 0.8) - 0.35 * phase));
    QRadialGradient glow(sun, unit * 0.45);
    // The glow is solid out to 6% of its radius, drops to alpha 90 at 12% and fades to nothing at
    // the rim.
    glow.setColorAt(0, mood.glow);
    glow.setColorAt(0.06, mood.glow);
    QColor fade = mood.glow;
    fade.setAlpha(90);
    glow.setColorAt(0.12, fade);
    fade.setAlpha(0);
    glow.setColorAt(1, fade);
    painter.fillRect(QRectF(0, 0, w, horizon + 2), glow);

    // Soft clouds drifting right.
    const int clouds = 8 + random.below(8);
    for (int i = 0; i < clouds; ++i) {
        const double cw = unit * random.between(0.15, 0.5);
        const double ch = cw * random.between(0.12, 0.3);
        double cx = w * random.between(-0.1, 1.1) + phase * w * 0.25;
        // A cloud that has drifted beyond 1.2 widths re-enters on the left: 1.25 becomes -0.15.
        if (cx > w * 1.2)
            cx -= w * 1.4;
        const double cy = horizon * random.between(0.05, 0.75);
        QRadialGradient puff(QPointF(cx, cy), cw / 2);
        QColor white = mix(QColor(255, 255, 255), mood.skyHorizon, 0.3);
        white.setAlpha(int(random.between(70, 150)));
        puff.setColorAt(0, white);
        white.setAlpha(0);
        puff.setColorAt(1, white);
        // A radial gradient is round, so the painter is squashed by ch / cw about the cloud's
        // centre to make both gradient and ellipse flat. restore() undoes this before the next
        // cloud.
        painter.save();
        painter.translate(cx, cy);
        painter.scale(1, ch / cw);
        painter.translate(-cx, -cy);
        painter.setPen(Qt::NoPen);
        painter.setBrush(puff);
        painter.drawEllipse(QPointF(cx, cy), cw / 2, cw / 2);
        painter.restore();
    }

    // Ridges, far to near: paler and smoother far away.
    const int ridges = 3 + random.below(2);
    const double landTop = horizon - h * 0.22;
    // The shore lies 5 to 12% of the height below the horizon; without a lake the land runs down
    // to the bottom edge.
    const double lakeLine = lake ? horizon + h * random.between(0.05, 0.12) : h;
    // Outlives the loop because the trees are planted on these points.
    std::vector<QPointF> nearestRidge;
    for (int r = 0; r < ridges; ++r) {
        // With four ridges this gives 1, 0.67, 0.33 and 0.
        const double depth = double(ridges - 1 - r) / std::max(1, ridges - 1); // 1 far .. 0 near
        // The nearest ridge uses 10 levels, 1025 points, and the others 8 levels, 257 points, so
        // the close outline shows finer detail.
        const std::vector<double> heights = ridgeHeights(random, 8 + (r == ridges - 1 ? 2 : 0), 0.55);
        // Each nearer ridge sits lower. Without a lake they step down by a further 8% of the
        // height each, to fill the foreground that water would cover.
        const double base = landTop + (horizon - landTop) * (0.35 + 0.2 * r) + (lake ? 0 : h * 0.08 * r);
        // Scales the heights to 11% of the picture's height for the farthest ridge and 6% for the
        // nearest.
        const double amplitude = h * (0.06 + 0.05 * depth);
        QPainterPath path(QPointF(0, lakeLine + 1));
        std::vector<QPointF> points;
        for (size_t i = 0; i < heights.size(); ++i) {
            // y grows downwards, so a positive height lowers the outline and a negative one raises
            // it.
            const QPointF p(w * double(i) / double(heights.size() - 1), base + heights[i] * amplitude);
            points.push_back(p);
            path.lineTo(p);
        }
        path.lineTo(w, lakeLine + 1);
        path.closeSubpath();
        // The farthest ridge is three quarters horizon colour, while the nearest keeps the plain
        // land colour.
        const QColor top = mix(mood.land, mood.skyHorizon, 0.75 * depth);
        QLinearGradient fill(0, base - amplitude, 0, lakeLine);
        fill.setColorAt(0, top);
        fill.setColorAt(1, mix(top, mood.skyHorizon, 0.35 + 0.3 * depth));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPath(path);
        // Each pass replaces the last one, so the nearest ridge remains after the loop. points
        // isn't used again, so it can be moved.
        nearestRidge = std::move(points);
    }

    // Trees along the nearest ridge: thin trunks and narrow crowns.
    const int trees = int(w / unit * 60);
    const QColor treeColour = mix(mood.land, QColor(0, 0, 0), 0.45);
    painter.setPen(QPen(treeColour, std::max(1.0, unit / 900)));
    // The count follows the shape rather than the pixel size: 90 trees for 2400x1600, 60 for a
    // square or upright picture.
    for (int i = 0; i < trees && nearestRidge.size() > 1; ++i) {
        const double x = random.between(0, w);
        // Finds the ridge point at or just left of x: halfway across 1025 points it is number 512.
        // The upper limit keeps the index in range at the right edge.
        const size_t at = std::min(nearestRidge.size() - 1, size_t(x / w * double(nearestRidge.size() - 1)));
        // The foot is set slightly below the outline, so trunks don't hover where the ground
        // slopes between points.
        const double ground = nearestRidge[at].y() + unit * 0.01;
        const double height = unit * random.between(0.03, 0.09);
        painter.drawLine(QPointF(x, ground), QPointF(x, ground - height));
        QPainterPath crown(QPointF(x, ground - height * 1.15));
        crown.lineTo(x - height * 0.18, ground - height * 0.25);
        crown.lineTo(x + height * 0.18, ground - height * 0.25);
        crown.closeSubpath();
        painter.fillPath(crown, treeColour);
    }

    // Grass in front of the trees: short strokes leaning either way.
    const double groundTop = nearestRidge.empty() ? lakeLine : horizon;
    if (!lake) {
        // Grows with the ground's area relative to the square of the shorter side, so the grass is
        // equally dense at different resolutions.
        const int blades = int(double(w) * (h - groundTop) / (unit * unit) * 1500);
        const QColor grass = mix(mood.land, mood.glow, 0.25);
        for (int i = 0; i < blades; ++i) {
            const double x = random.between(0, w);
            const double y = random.between(groundTop + (h - groundTop) * 0.25, h);
            // Runs from 0 at the top of the ground to 1 at the bottom edge and makes nearer blades
            // longer and thicker.
            const double near = (y - groundTop) / std::max(1.0, h - groundTop);
            const double length = unit * random.between(0.004, 0.02) * (0.3 + near);
            QColor blade = mix(grass, QColor(0, 0, 0), random.between(0, 0.5));
            blade.setAlpha(int(random.between(60, 200)));
            painter.setPen(QPen(blade, std::max(1.0, unit / 1500 * (1 + near))));
            painter.drawLine(QPointF(x, y), QPointF(x + random.between(-0.4, 0.4) * length, y - length));
        }
    }

    if (lake) {
        // Water mirrors the sky, darker, with thin glints under the sun.
        QLinearGradient water(0, lakeLine, 0, h);
        water.setColorAt(0, mix(mood.skyHorizon, mood.skyTop, 0.35));
        water.setColorAt(1, mix(mood.skyTop, QColor(0, 0, 0), 0.4));
        painter.fillRect(QRectF(0, lakeLine, w, h - lakeLine), water);
        const int glints = int(unit * 0.6);
        for (int i = 0; i < glints; ++i) {
            const double y = random.between(lakeLine, h);
            const double near = (y - lakeLine) / std::max(1.0, h - lakeLine);
            // Glints centre on the sun and fan out towards the viewer, from 5% of the shorter side
            // at the shore to 35% at the bottom. The phase moves the sun only vertically, so they
            // stay in place during an animation.
            const double x = sun.x() + random.between(-1, 1) * unit * (0.05 + 0.3 * near);
            const double length = unit * random.between(0.005, 0.04) * (0.3 + near);
            QColor glint = mood.glow;
            glint.setAlpha(int(random.between(40, 160)));
            painter.setPen(QPen(glint, std::max(1.0, unit / 1200 * (1 + 2 * near))));
            painter.drawLine(QPointF(x - length, y), QPointF(x + length, y));
        }
    }

    // Caption, so the viewer shows which picture this is.
    QFont font(QStringLiteral("Liberation Sans"));
    // Sized in pixels, so the screen's resolution has no influence. A shorter side of 1600 gives
    // 50, while 240 would give 7 and is raised to 11 to stay readable.
    font.setPixelSize(std::max(11, int(unit / 32)));
    painter.setFont(font);
    const QString caption = QStringLiteral("Quorvex demo board  \u00b7  picture %1 of %2  \u00b7  %3 x %4 %5")
                                .arg(index + 1)
                                .arg(PictureCount)
                                .arg(w)
                                .arg(h)
                                .arg(QString::fromLatin1(spec.extension).toUpper());
    const QRectF box(unit / 40, h - unit / 40 - font.pixelSize() * 1.6, w - unit / 20,
                     font.pixelSize() * 1.6);
    // A dark copy shifted by one pixel lies under the light text, so the caption stands out from
    // bright and dark ground alike.
    painter.setPen(QColor(0, 0, 0, 160));
    painter.drawText(box.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter, caption);
    painter.setPen(QColor(255, 255, 255, 230));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, caption);
    // Painting has to be finished before the grain loop edits the pixels directly through
    // scanLine().
    painter.end();

    // Film grain: independent noise per channel, as a camera sensor gives.
    if (spec.grain > 0) {
        // Grain uses its own xorshift generator, so the number of pixels has no effect on the
        // layout draws. Such a generator needs a nonzero start, because zero would only produce
        // zeros.
        quint32 state = spec.seed * 2654435761u + 1;
        // A grain of 5 gives 11 values, -5 to 5 once the amplitude is subtracted.
        const int span = 2 * spec.grain + 1;
        for (int y = 0; y < h; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                // The channels take their offsets from different bits of one number, so the noise
                // is coloured rather than a plain change in brightness.
                const int dr = int(state % quint32(span)) - spec.grain;
                const int dg = int((state >> 8) % quint32(span)) - spec.grain;
                const int db = int((state >> 16) % quint32(span)) - spec.grain;
                const QRgb p = line[x];
                // Without the clamp a bright value would wrap round, because qRgb() keeps only the
                // low eight bits: 255 + 3 would become 2.
                line[x] = qRgb(std::clamp(qRed(p) + dr, 0, 255), std::clamp(qGreen(p) + dg, 0, 255),
                               std::clamp(qBlue(p) + db, 0, 255));
            }
        }
    }
    return image;
}

QByteArray encodeImage(const QImage &image, const char *format, int quality, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // The value -1 leaves the choice to the format's writer; the PNG rows use it.
    writer.setQuality(quality);
    writer.setOptimizedWrite(true);
    writer.setProgressiveScanWrite(progressive);
    // WebP support comes from a separate Qt plugin, so a failure there adds a hint on what to
    // install. Throwing keeps an empty picture out of the set.
    if (!writer.write(image))
        throw std::runtime_error(
            QStringLiteral("cannot encode %1: %2%3")
                .arg(
                    QLatin1String(format), writer.errorString(),
                    QLatin1String(qstrcmp(format, "webp") == 0 ? " (install qt6-image-formats-plugins)" : ""))
                .toStdString());
    return bytes;
}

// A box-filtered copy of image that fits in side x side. Done here rather
// than with QImage::scaled(), whose smooth scaling runs on Qt's own thread
// pool, which the thread sanitizer cannot follow.
QImage shrunk(const QImage &image, int side)
{
    const double scale = std::min(1.0, double(side) / std::max(image.width(), image.height()));
    // A very long, thin image could round down to no pixels at all: 3000x2 would give a height of
    // 0, which becomes 1.
    const int w = std::max(1, int(image.width() * scale));
    const int h = std::max(1, int(image.height() * scale));
    // Holds four numbers for each target pixel: the sums of red, green and blue, and how many
    // source pixels went into them.
    std::vector<quint64> sums(size_t(w) * size_t(h) * 4, 0);
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        // Maps a source row to its target row: with 1600 rows shrunk to 166, row 800 falls into
        // row 83. Columns are mapped the same way below.
        const size_t row = size_t(std::min(h - 1, int(qint64(y) * h / image.height()))) * size_t(w);
        for (int x = 0; x < image.width(); ++x) {
            quint64 *sum = &sums[(row + size_t(std::min(w - 1, int(qint64(x) * w / image.width())))) * 4];
            sum[0] += quint64(qRed(line[x]));
            sum[1] += quint64(qGreen(line[x]));
            sum[2] += quint64(qBlue(line[x]));
            ++sum[3];
        }
    }
    QImage small(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(small.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const quint64 *sum = &sums[(size_t(y) * size_t(w) + size_t(x)) * 4];
            // As the image is never enlarged, each box receives at least one source pixel; the
            // lower limit of 1 is a guard against dividing by zero.
            const quint64 n = std::max<quint64>(1, sum[3]);
            line[x] = qRgb(int(sum[0] / n), int(sum[1] / n), int(sum[2] / n));
        }
    }
    return small;
}

// Thumbnails are JPEG whatever the picture's format, matching the suffix from thumbnailName(). The
// stamp doesn't record the quality of 75.
QByteArray thumbnailOf(const QImage &image)
{
    return encodeImage(shrunk(image, ThumbnailSide), "jpg", 75, false);
}

// Picture index without its bytes.
TDemoPicture describe(int index)
{
    // Loading and drawing both start from this, so a picture carries the same details whether it
    // came from disk or was just made.
    const TPictureSpec &spec = Specs[index];
    TDemoPicture picture;
    picture.extension = QLatin1String(spec.extension);
    picture.posterFileName = QLatin1String(spec.posterFileName);
    picture.width = spec.width;
    picture.height = spec.height;
    return picture;
}

// Draws and encodes picture index; its thumbnail shows the first frame.
TDemoPicture drawPicture(int index)
{
    const TPictureSpec &spec = Specs[index];
    TDemoPicture picture = describe(index);
    if (picture.extension == QLatin1String("gif")) {
        QList<QImage> frames;
        for (int f = 0; f < spec.frames; ++f)
            frames.append(drawLandscape(spec, index, double(f) / spec.frames));
        picture.bytes = EncodeAnimatedGif(frames, GifFrameMs);
        picture.thumbnail = thumbnailOf(frames.first());
    } else {
        const QImage image = drawLandscape(spec, index, 0);
        // The WebP writer would convert RGB32 on Qt's thread pool; give it ARGB32.
        const QImage source =
            picture.extension == QLatin1String("webp") ? image.convertToFormat(QImage::Format_ARGB32) : image;
        picture.bytes = encodeImage(source, spec.extension, spec.quality, spec.progressive);
        picture.thumbnail = thumbnailOf(image);
    }
    return picture;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and puts it in place only on commit(), so a failed
    // write leaves no half-written picture under the final name. A short write counts as failure
    // too.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
    return file.readAll();
}

bool completeSet(const QDir &dir)
{
    QFile stamp(dir.filePath(QStringLiteral("stamp.txt")));
    // A missing stamp and one with different text mean the same: the set has to be drawn again.
    if (!stamp.open(QIODevice::ReadOnly) || QString::fromUtf8(stamp.readAll()) != stampText())
        return false;
    // Only the presence of the files is checked; their contents are not read here.
    for (int i = 0; i < PictureCount; ++i)
        if (!dir.exists(fileName(i, Specs[i])) || !dir.exists(thumbnailName(i)))
            return false;
    return true;
}

} // namespace

// Returns the pictures in table order either way: read from the folder if a matching set is there,
// otherwise drawn and stored for the next run. A failure to create the folder, encode, read or
// write is thrown as std::runtime_error.
QList<TDemoPicture> LoadDemoPictures(const QString &folder,
                                     const std::function<void(const QString &)> &progress)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("cannot create %1").arg(folder).toStdString());
    const QDir dir(folder);
    QList<TDemoPicture> pictures;
    // Reading a stored set doesn't call progress, which reports drawing only.
    if (completeSet(dir)) {
        for (int i = 0; i < PictureCount; ++i) {
            TDemoPicture picture = describe(i);
            picture.bytes = readFile(dir.filePath(fileName(i, Specs[i])));
            picture.thumbnail = readFile(dir.filePath(thumbnailName(i)));
            pictures.append(std::move(picture));
        }
        return pictures;
    }

    // Goes first and is written again last, so a run broken off in between leaves no stamp that
    // would vouch for a mixture of old and new pictures. The next run then draws the whole set
    // again.
    QFile::remove(dir.filePath(QStringLiteral("stamp.txt")));
    for (int i = 0; i < PictureCount; ++i) {
        // May be empty, and calling an empty std::function would throw. The report comes before
        // the drawing, so it names the picture being worked on.
        if (progress)
            progress(QStringLiteral("Drawing picture %1 of %2 (%3)")
                         .arg(i + 1)
                         .arg(PictureCount)
                         .arg(fileName(i, Specs[i])));
        TDemoPicture picture = drawPicture(i);
        writeFile(dir.filePath(fileName(i, Specs[i])), picture.bytes);
        writeFile(dir.filePath(thumbnailName(i)), picture.thumbnail);
        pictures.append(std::move(picture));
    }
    // Reached only when all the pictures and thumbnails have been written, since writeFile()
    // throws on failure.
    writeFile(dir.filePath(QStringLiteral("stamp.txt")), stampText().toUtf8());
    return pictures;
}
