// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <optional>

#include <QColor>
#include <QStringList>

// What the settings dialog edits and the viewer shows: the slideshow's wait,
// the picture panel's colour and the colour dialog's custom colours; and
// whether the watched threads are kept between runs and whether the desktop
// is notified, which the window's session keeper and tray act on
// (app/SessionKeeper.h, app/Tray.h) and the viewer leaves alone.
// A value; the window keeps the run's (app/Settings.h), passes it into the
// dialog and takes it back out. Window's thread.
struct TViewSettings
{
    // Seconds the slideshow waits on a picture, 1 to 1000.
    int SlideshowSeconds = 7;
    // The picture panel's background; none: its button-face colour.
    std::optional<QColor> PanelColor;
    // The colour dialog's custom colours as "ColorA=FFFFEE" lines: the letter
    // picks one of the 16 slots (A the first), the value is a Windows colour
    // reference in hexadecimal (lowest byte red, then green, then blue).
    QStringList CustomColors = {QStringLiteral("ColorA=FFFFEE"), QStringLiteral("ColorB=F0E0D6"),
                                QStringLiteral("ColorC=EEF2FF"), QStringLiteral("ColorD=D6DAF0")};
    // "Keep watched threads between runs": off unless settings.ini says so.
    bool KeepSession = false;
    // "Desktop notifications" (app/Tray.h): on unless settings.ini says off.
    bool Notifications = true;

    bool operator==(const TViewSettings &other) const = default;
};
