// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The settings of one copy of the program in a process of its own, for the
// test of two copies that close at once:
//
//     settingscopy SETTINGS FOLDER
//
// Loads SETTINGS as the program does at its start and prints "loaded". At the
// next line of its input it puts FOLDER on top of the recent folders and
// saves them as the program does at its close, stopping once it holds the
// file's lock and has read the file: it prints "read" there and goes on at
// the next line. At the end it prints "saved" and exits with 0, or prints
// the error and exits with 1 (2: wrong arguments).

#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>

#include "app/Settings.h"
#include "core/RecentFolders.h"
#include "core/SharedState.h"
#include "util/Errors.h"
#include "util/RaceSeams.h"

namespace {

void Say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void AwaitLine()
{
    char line[64];
    if (!std::fgets(line, sizeof line, stdin))
        std::exit(3); // the test has gone
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: settingscopy SETTINGS FOLDER\n");
        return 2;
    }
    TSettings settings(TRunOptions{args[1]});
    settings.Load();
    Say("loaded");

    AwaitLine();
    RecentFolders.Remember(args[2]);
    SetRaceSeam(TRaceSeam::SettingsFileLocked, [] {
        Say("read");
        AwaitLine();
    });
    try {
        // Longer than the program waits: the test, not the clock, decides
        // when the other copy lets go.
        settings.Save(std::chrono::minutes(5));
    } catch (const TError &error) {
        Say(error.message().toLocal8Bit().constData());
        return 1;
    }
    Say("saved");
    return 0;
}
