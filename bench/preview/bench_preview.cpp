// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// Stepping through big pictures in the viewer, with the window's event loop
// running, beside `djpeg` decoding the same file to /dev/null and Qt's own
// QImage(path) load of it, all in the same run.
//
// The picture is a generated 24-megapixel (6000 x 4000) photo-like JPEG:
// smooth sky and hills, fine grass-like texture and sharp edges. Printed:
// - the time from Next to the picture painted on screen, in fit mode and in
//   actual size, cold (nothing decoded ahead: a step back) and prepared (the
//   next picture decoded ahead: a step forward after it was made ready);
// - the switch to actual size (the first full-size image, in memory taken
//   fresh) and back to fit (the full-size images given back): the time from
//   the click to the picture painted, and the event loop's longest stall;
// - the event loop's longest stall while stepping;
// - the process's peak memory in each mode, and the image the fitted view holds.
//
//     bench_preview [rounds [folder]]
//
// With a folder, the generated pictures are written there and kept.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>

#include "BenchWatch.h"
#include "app/mUnit.h"
#include "bench/BenchPlatform.h"
#include "preview/PictureDecoder.h"
#include "preview/PictureView.h"

namespace {

constexpr QSize PictureSize(6000, 4000);
constexpr QSize FitBox(800, 600);
constexpr int Pictures = 4;

// A cheap hash of the integer grid, 0 to 1.
double lattice(int x, int y, int seed)
{
    quint32 h = quint32(x) * 374761393u + quint32(y) * 668265263u + quint32(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

// Smooth value noise with cells of the given size.
double valueNoise(double x, double y, double cell, int seed)
{
    const double fx = x / cell, fy = y / cell;
    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    const double tx = fx - ix, ty = fy - iy;
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const double top = lattice(ix, iy, seed) * (1 - sx) + lattice(ix + 1, iy, seed) * sx;
    const double bottom = lattice(ix, iy + 1, seed) * (1 - sx) + lattice(ix + 1, iy + 1, seed) * sx;
    return top * (1 - sy) + bottom * sy;
}

// Sky with a soft gradient and clouds above rolling hills covered in fine,
// grass-like texture, a sun disc and a few hard-edged posts.
QImage photoLike()
{
    QImage image(PictureSize, QImage::Format_RGB32);
    const int w = PictureSize.width(), h = PictureSize.height();
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double horizon = h * 0.45 + 260 * std::sin(x * 0.0011) + 120 * std::sin(x * 0.0043 + 1.3);
            double r, g, b;
            if (y < horizon) {
                const double t = double(y) / horizon;
                const double cloud = std::max(0.0, valueNoise(x, y * 2.2, 420, 1) - 0.55) * 2.2;
                r = 90 + 80 * t + 150 * cloud;
                g = 140 + 60 * t + 110 * cloud;
                b = 220 - 10 * t + 30 * cloud;
                const double sun = std::hypot(x - 4600.0, y - 700.0);
                if (sun < 230) {
                    r = 255;
                    g = 244;
                    b = 200;
                }
            } else {
                const double shade = valueNoise(x, y, 300, 2);
                const double grass = valueNoise(x * 3.0, y * 0.7, 6, 3) * 0.6 + lattice(x, y, 4) * 0.4;
                r = 40 + 60 * shade + 70 * grass;
                g = 90 + 70 * shade + 90 * grass;
                b = 25 + 30 * shade + 30 * grass;
                if ((x / 37) % 53 == 0 && y > horizon + 200 && y < horizon + 1400) {
                    r = 70; // fence posts
                    g = 50;
                    b = 35;
                }
            }
            line[x] = qRgb(std::clamp(int(r), 0, 255), std::clamp(int(g), 0, 255), std::clamp(int(b), 0, 255));
        }
    }
    return image;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Seconds `djpeg` takes to decode path to /dev/null, process start to end.
double djpegSeconds(const QString &path, const QStringList &extra = {})
{
    QProcess djpeg;
    QElapsedTimer clock;
    clock.start();
    djpeg.start(QStringLiteral("djpeg"), extra + QStringList{QStringLiteral("-outfile"), QStringLiteral("/dev/null"), path});
    if (!djpeg.waitForFinished(60000) || djpeg.exitCode() != 0)
        return -1;
    return clock.nsecsElapsed() / 1e9;
}

double qtLoadSeconds(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    const QImage image(path);
    const double seconds = clock.nsecsElapsed() / 1e9;
    return image.size() == PictureSize ? seconds : -1;
}

double qtScaledReadSeconds(const QString &path, const QSize &size)
{
    QElapsedTimer clock;
    clock.start();
    QImageReader reader(path);
    reader.setScaledSize(size);
    const QImage image = reader.read();
    const double seconds = clock.nsecsElapsed() / 1e9;
    return image.size() == size ? seconds : -1;
}

double decoderSeconds(const QString &path, const QSize &box)
{
    QElapsedTimer clock;
    clock.start();
    const TDecodedPicture picture = DecodePicture({path, box});
    return picture.ok ? clock.nsecsElapsed() / 1e9 : -1;
}

// Seconds from a step to the paint that shows its picture.
double stepSeconds(TmainForm *form, bool forward)
{
    QEventLoop loop;
    bool shown = false;
    const auto onShown = QObject::connect(form, &TmainForm::PictureShown, [&] { shown = true; });
    const TPaintWatch painted(form->MainImage, [&] {
        if (shown)
            QTimer::singleShot(0, &loop, &QEventLoop::quit); // once the paint has ended
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    if (forward)
        form->Button_NextPicClick();
    else
        form->Button_PrevPicClick();
    loop.exec(); // a prepared picture is shown at once; its paint follows
    const double seconds = clock.nsecsElapsed() / 1e9;
    QObject::disconnect(onShown);
    return shown ? seconds : -1;
}

void switchMode(TmainForm *form)
{
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::MiddleButton, Qt::NoButton,
                        Qt::NoModifier);
    form->MainImageMouseUp(&release);
}

// Seconds from a switch of the view mode to the paint of an image of size shown.
double switchSeconds(TmainForm *form, const QSize &shown)
{
    QEventLoop loop;
    bool painted = false;
    const TPaintWatch paints(form->MainImage, [&] {
        if (form->MainImage->Image().size() == shown && !painted) {
            painted = true;
            QTimer::singleShot(0, &loop, &QEventLoop::quit); // once the paint has ended
        }
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    switchMode(form);
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    return painted ? seconds : -1;
}

struct TModeFigures
{
    std::vector<double> cold, prepared;
    qint64 stallMs = 0;
    int stallsOverFrame = 0;
    long peakKb = 0;
};

// From entry 1: forward steps after the next picture was made ready, and
// backward steps onto a picture nothing prepared.
TModeFigures stepRounds(TmainForm *form, int rounds, TStallWatch &stalls)
{
    TModeFigures figures;
    resetPeak();
    stalls.reset();
    for (int round = 0; round < rounds; ++round) {
        runLoop(1500); // the next entry is decoded ahead meanwhile
        figures.prepared.push_back(stepSeconds(form, true));
        runLoop(1500);
        figures.cold.push_back(stepSeconds(form, false));
    }
    figures.stallMs = stalls.longestMs();
    figures.stallsOverFrame = stalls.overFrame();
    figures.peakKb = statusKb("VmHWM:");
    return figures;
}

void printRow(const char *what, double seconds, double djpeg)
{
    std::printf("  %-46s %8.1f ms  %5.2fx djpeg\n", what, seconds * 1000, seconds / djpeg);
}

} // namespace

int main(int argc, char *argv[])
{
    OffscreenWithoutDisplay();
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    QTemporaryDir settings, pictures;
    if (!settings.isValid() || !pictures.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    BenchRunOptions.SettingsFile = settings.filePath(QStringLiteral("settings.ini"));

    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : pictures.path();
    QStringList paths;
    {
        const QImage photo = photoLike();
        for (int i = 0; i < Pictures; ++i) {
            paths << folder + QStringLiteral("/photo%1.jpg").arg(i);
            if (!photo.save(paths.last(), "jpeg", 90)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(paths.last()));
                return 1;
            }
        }
    }
    std::printf("picture: %dx%d JPEG, quality 90, %.1f MB; fit box %dx%d; %d rounds; platform %s\n",
                PictureSize.width(), PictureSize.height(), QFile(paths[0]).size() / 1e6, FitBox.width(),
                FitBox.height(), rounds, qPrintable(QGuiApplication::platformName()));

    // The public tool and Qt's own load, on the same file.
    std::vector<double> djpeg, djpegEighth, qtLoad, qtScaled, fitDecode, fullDecode;
    const QSize fitted = FitSize(PictureSize, FitBox);
    for (int round = 0; round < rounds; ++round) {
        djpeg.push_back(djpegSeconds(paths[0]));
        djpegEighth.push_back(djpegSeconds(paths[0], {QStringLiteral("-scale"), QStringLiteral("1/8")}));
        qtLoad.push_back(qtLoadSeconds(paths[0]));
        qtScaled.push_back(qtScaledReadSeconds(paths[0], fitted));
        fitDecode.push_back(decoderSeconds(paths[0], FitBox));
        fullDecode.push_back(decoderSeconds(paths[0], QSize()));
    }
    const double djpegMedian = median(djpeg);
    if (djpegMedian <= 0) {
        std::fprintf(stderr, "djpeg did not run (package libjpeg-turbo-progs)\n");
        return 1;
    }

    TmainForm *form = OpenBenchWindow(FitBox, paths);
    // The machine's own noise: the same watch while the window idles.
    TStallWatch stalls;
    runLoop(rounds * 3000);
    const qint64 idleStallMs = stalls.longestMs();
    const int idleOverFrame = stalls.overFrame();
    // To entry 1, from where the rounds step forward and back.
    stepSeconds(form, true);
    stepSeconds(form, true);
    const long baseKb = statusKb("VmRSS:");
    const TModeFigures fit = stepRounds(form, rounds, stalls);
    const QSize held = form->MainImage->Image().size();

    // Actual size: the picture on view decoded at full size first, into
    // memory taken fresh (fit mode keeps nothing of full size).
    stalls.reset();
    const double toActual = switchSeconds(form, PictureSize);
    runLoop(1000);
    const qint64 toActualStallMs = stalls.longestMs();
    const TModeFigures actual = stepRounds(form, rounds, stalls);
    // Back to fit mode: the full-size images are given back.
    stalls.reset();
    const double toFit = switchSeconds(form, held);
    runLoop(1000);
    const qint64 toFitStallMs = stalls.longestMs();

    std::printf("\nmedians of %d (Next to the picture painted; ratio to djpeg's whole run)\n", rounds);
    printRow("djpeg FILE > /dev/null (process start to end)", djpegMedian, djpegMedian);
    printRow("djpeg -scale 1/8", median(djpegEighth), djpegMedian);
    printRow("Qt QImage(path), full size", median(qtLoad), djpegMedian);
    printRow("Qt QImageReader scaled read to the fit size", median(qtScaled), djpegMedian);
    printRow("viewer decoder alone, fit size", median(fitDecode), djpegMedian);
    printRow("viewer decoder alone, full size", median(fullDecode), djpegMedian);
    printRow("viewer, fit mode, cold", median(fit.cold), djpegMedian);
    printRow("viewer, fit mode, prepared", median(fit.prepared), djpegMedian);
    printRow("viewer, actual size, cold", median(actual.cold), djpegMedian);
    printRow("viewer, actual size, prepared", median(actual.prepared), djpegMedian);
    std::printf("  worst prepared step: fit %.1f ms, actual size %.1f ms\n",
                *std::max_element(fit.prepared.begin(), fit.prepared.end()) * 1000,
                *std::max_element(actual.prepared.begin(), actual.prepared.end()) * 1000);
    std::printf("\nevent loop's longest stall (gaps over 16 ms): idle window %lld ms (%d), fit mode %lld ms (%d), "
                "actual size %lld ms (%d)\n",
                static_cast<long long>(idleStallMs), idleOverFrame, static_cast<long long>(fit.stallMs),
                fit.stallsOverFrame, static_cast<long long>(actual.stallMs), actual.stallsOverFrame);
    std::printf("switch to actual size: %.1f ms to the full-size picture painted, longest stall %lld ms; "
                "back to fit: %.1f ms, longest stall %lld ms\n",
                toActual * 1000, static_cast<long long>(toActualStallMs), toFit * 1000,
                static_cast<long long>(toFitStallMs));
    std::printf("memory: %ld MB before stepping; peak %ld MB in fit mode, %ld MB in actual size\n", baseKb / 1024,
                fit.peakKb / 1024, actual.peakKb / 1024);
    std::printf("fitted view holds a %dx%d image (%.1f MB); a full-size one would be %.1f MB\n", held.width(),
                held.height(), held.width() * held.height() * 4 / 1e6,
                PictureSize.width() * PictureSize.height() * 4 / 1e6);

    delete form;
    return 0;
}
