// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>

// The rules for a thread's address and folder as the add dialog takes them,
// also applied to what a kept session gives back (app/SessionRestore.h), so
// nothing comes in by that way that could not be typed. Any thread.

// A thread's check interval in seconds, as the add dialog offers it. A tick
// count wraps after about 49 days, so a longer one would never come due.
inline constexpr int MinCheckIntervalSeconds = 30;
inline constexpr int MaxCheckIntervalSeconds = 10000;

// Drops blanks, other white space (a no-break space) and control characters
// from both ends.
QString TrimBlanks(const QString &text);

// A thread URL the program can fetch: no blank or control character inside,
// and an http or https URL with a host.
bool IsThreadUrl(const QString &url);

// What the add dialog refuses.
enum class TThreadInputFault {
    None,
    Missing,         // no address or no folder
    FolderLineBreak, // it would break its line in settings.ini
    NotThreadUrl,    // IsThreadUrl is false
};

// Trims url and folder (TrimBlanks) and tells what is wrong with them, in
// the order the add dialog tells it.
TThreadInputFault CheckThreadInput(QString &url, QString &folder);
