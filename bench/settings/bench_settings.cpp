// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// Times what start-up and close do with a 50 MB "settings.ini": the start
// reads keys 1 to 15 of [Paths] and two keys of [Board] (one read of the
// file), the close sets keys 1 to 15 (one read and one write, the file
// replaced through a flushed sibling). Also: the same 15 keys written one by
// one (a read and a write each). Beside them, on the same file: `grep -c ''`
// (reads it once) and `sed -i` changing one line (reads it once, writes a
// sibling, renames it; no flush to disk). Three shapes of file: the bulk in
// other sections after or before the program's own, and the bulk inside
// [Paths] itself. Best of several runs.
//
//     bench_settings [runs]

#include <cstdio>
#include <cstdlib>
#include <limits>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "util/IniFile.h"

namespace {

constexpr qsizetype FileSize = 50 * 1024 * 1024;
constexpr int Folders = 15;
const QString Paths = QStringLiteral("Paths");
const QString Board = QStringLiteral("Board");

QByteArray bulk(qsizetype size, bool ownSections)
{
    QByteArray text;
    text.reserve(size + 256);
    for (int n = 0; text.size() < size; ++n) {
        if (ownSections && n % 1000 == 0)
            text += "[Section" + QByteArray::number(n / 1000) + "]\n";
        if (n % 50 == 0)
            text += "; a comment line that says nothing much at all\n";
        text += "Key" + QByteArray::number(n) + " = C:\\Users\\somebody\\Pictures\\folder number " +
                QByteArray::number(n * 7919) + "\n";
    }
    return text;
}

enum class Shape { BulkAfter, BulkBefore, BulkInside };

const char *describe(Shape shape)
{
    switch (shape) {
    case Shape::BulkAfter:
        return "[Board] and [Paths] first, then the bulk in sections of 1,000 keys";
    case Shape::BulkBefore:
        return "the bulk in sections of 1,000 keys, then [Board] and [Paths]";
    case Shape::BulkInside:
        return "[Board], then [Paths] with the 15 folders and the bulk as its other keys";
    }
    return "";
}

QByteArray makeFile(Shape shape)
{
    QByteArray own = "[Board]\nImageHostBaseUrl=http://127.0.0.1:8080/src/\nUserAgent=Quorvex/1.3\n[Paths]\n";
    for (int n = 1; n <= Folders; ++n)
        own += QByteArray::number(n) + "=/home/user/Pictures/board/thread " + QByteArray::number(n) + "\n";
    const qsizetype rest = FileSize - own.size() - 20;
    QByteArray text = "; Quorvex settings\n";
    if (shape == Shape::BulkBefore)
        text += bulk(rest, true);
    text += own;
    if (shape != Shape::BulkBefore)
        text += bulk(rest, shape == Shape::BulkAfter);
    return text;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QStringList folders(int round)
{
    QStringList list;
    for (int n = 1; n <= Folders; ++n)
        list.append(QStringLiteral("/home/user/Pictures/round %1/thread %2").arg(round).arg(n));
    return list;
}

qint64 timeCommand(const QString &command)
{
    QProcess shell;
    QElapsedTimer clock;
    clock.start();
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(command));
        std::exit(1);
    }
    return clock.nsecsElapsed();
}

struct TBest
{
    qint64 ns = std::numeric_limits<qint64>::max();
    void add(qint64 value) { ns = std::min(ns, value); }
    double ms() const { return double(ns) / 1e6; }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));

    for (const Shape shape : {Shape::BulkAfter, Shape::BulkBefore, Shape::BulkInside}) {
        const QByteArray original = makeFile(shape);
        if (!writeFile(path, original)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        TBest start, close, oneByOne, grep, sed;
        qsizetype loaded = 0;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer clock;
            clock.start();
            {
                const TIniFile ini(path);
                loaded = 0;
                for (int n = 1; n <= Folders; ++n)
                    loaded += !ini.ReadString(Paths, QString::number(n), QString()).isEmpty();
                loaded += !ini.ReadString(Board, QStringLiteral("ImageHostBaseUrl"), QString()).isEmpty();
                loaded += !ini.ReadString(Board, QStringLiteral("UserAgent"), QString()).isEmpty();
            }
            start.add(clock.nsecsElapsed());

            const QStringList list = folders(run);
            clock.restart();
            {
                TIniFile ini(path);
                for (int n = 0; n < Folders; ++n)
                    ini.StageString(Paths, QString::number(n + 1), list[n]);
                ini.UpdateFile();
            }
            close.add(clock.nsecsElapsed());

            clock.restart();
            {
                TIniFile ini(path);
                for (int n = 0; n < Folders; ++n) {
                    ini.StageString(Paths, QString::number(n + 1), list[n] + QStringLiteral("/again"));
                    ini.UpdateFile();
                }
            }
            oneByOne.add(clock.nsecsElapsed());

            grep.add(timeCommand(QStringLiteral("grep -c '' '%1' >/dev/null").arg(path)));
            sed.add(timeCommand(QStringLiteral("sed -i 's|^1=.*|1=/sed/%1|' '%2'").arg(run).arg(path)));
        }
        QFile written(path);
        const qint64 size = written.size();

        std::printf("%s: %.1f MB, best of %d runs\n", describe(shape), double(size) / (1024.0 * 1024.0),
                    runs);
        std::printf("  start: 1 read, 17 keys (%lld found)    %9.1f ms\n", qlonglong(loaded), start.ms());
        std::printf("  close: 15 keys, 1 read + 1 write        %9.1f ms\n", close.ms());
        std::printf("  15 keys written one by one              %9.1f ms\n", oneByOne.ms());
        std::printf("  grep -c '' FILE                         %9.1f ms\n", grep.ms());
        std::printf("  sed -i 's|^1=.*|...|' FILE              %9.1f ms\n", sed.ms());
    }
    return 0;
}
