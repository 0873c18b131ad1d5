// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <chrono>
#include <utility>

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "core/BoardSettings.h"
#include "preview/ViewSettings.h"
#include "util/IniFile.h"
#include "util/TickCount.h"

// "settings.ini": the recent download folders ([Paths] 1 to 15), the
// board's optional keys ([Board] ImageHostBaseUrl, UserAgent), which are read
// at start and never written, and two switches the settings dialog writes
// when it changes them: whether the desktop is notified ([Desktop]
// Notifications; on when missing) and whether the watched threads are kept
// between runs ([Session] KeepThreads, 1 or 0; off when missing). Everything here runs on the window's
// thread.

// Where "settings.ini" lives for a program in programFolder: beside it when
// that folder takes a new file (the file is saved by writing a new one beside
// it and renaming it over the old) and a file already there may be written,
// else in the user's configuration folder (an installed program).
QString SettingsFileFor(const QString &programFolder);

// Path of "settings.ini" for this program: SettingsFileFor the executable's
// folder.
QString ProgramSettingsFile();

// Where the session kept between runs (app/SessionKeeper.h) lives for the
// settings file settingsFile: beside it, named after it ("settings.ini":
// "settings-session.sqlite"), so that every settings file has a session of
// its own.
QString SessionFileFor(const QString &settingsFile);

// Where the run's settings come from, given to the window when it is made:
// main fills them from the command line, a test gives its own.
struct TRunOptions
{
    explicit TRunOptions(QString settingsFile = ProgramSettingsFile(), QString imageHostOverride = QString())
        : SettingsFile(std::move(settingsFile)), ImageHostOverride(std::move(imageHostOverride))
    {
    }

    // settings.ini's path.
    QString SettingsFile;
    // When not empty, the image host of this run in place of settings.ini's
    // (never written).
    QString ImageHostOverride;
    // How long requests may take, and the authorities trusted (empty: the
    // system's): the program's own unless a test gives others.
    TNetLimits Limits;
    QByteArray CertificateFile;
    // The clock the run counts intervals, back-offs and its running time by.
    TClock Clock = SystemTicks();
};

// The settings of the run, in the one object the window owns: what
// settings.ini keeps, read at the start (Load) and written at the close
// (Save), and the values the settings dialog edits (View), which the window
// passes into the dialog and takes back out of it. settings.ini keeps none
// of View: a value of it to keep from one run to the next is read in Load and
// written in Save, beside the recent folders.
class TSettings final
{
public:
    explicit TSettings(const TRunOptions &options) : m_options(options) {}
    Q_DISABLE_COPY_MOVE(TSettings)

    // Fills RecentFolders from settings.ini and takes the board's keys that
    // the file gives (the run's image host before the file's), with one read
    // of the file. A missing file gives the built-in values. The folders keep
    // the bytes of their names (see util/FileNames.h).
    void Load();

    // Writes RecentFolders to settings.ini as keys 1 to n of [Paths], with one
    // read and one write of the file under its lock (TIniFile::UpdateFile);
    // other keys stay. Another copy of the program may have saved its folders
    // since this one loaded them: then they are merged (MergedRecentFolders),
    // and RecentFolders becomes the merged list. Throws TError when the file
    // cannot be written, or another copy held its lock for all of lockWait;
    // it is then left as it was.
    void Save(std::chrono::milliseconds lockWait = TIniFile::LockWait);

    // The board's settings of this run (settings.ini, the command line).
    const TBoardSettings &Board() const { return m_board; }
    const TClock &Clock() const { return m_options.Clock; }

    // Desktop notifications (app/Tray.h): on, unless [Desktop] Notifications
    // is 0, false, off or no.
    bool NotificationsOn() const { return m_view.Notifications; }

    // The settings dialog's values (built in at the start, but KeepSession
    // and Notifications as settings.ini says).
    const TViewSettings &View() const { return m_view; }
    void SetView(const TViewSettings &view) { m_view = view; }

    // Writes whether the watched threads are kept between runs to
    // settings.ini at once (one read and one write, as Save), so that a
    // crash after the change does not undo it. Throws TError as Save does.
    void SaveKeepSession(bool keep);
    // Writes whether the desktop is notified ([Desktop] Notifications, 1 or
    // 0) at once, as SaveKeepSession.
    void SaveNotifications(bool on);
    // The session's file for this run's settings file (SessionFileFor).
    QString SessionFile() const { return SessionFileFor(m_options.SettingsFile); }

private:
    const TRunOptions m_options;
    // The recent folders as the file held them at the start, or at the last save.
    QStringList m_loadedFolders;
    TBoardSettings m_board;
    TViewSettings m_view;

    // Writes one switch's key as 1 or 0 to settings.ini at once.
    void saveSwitch(const QString &section, const QString &key, bool on);
};

// The recent folders to save when the file holds inFile now, and this run
// loaded loaded and has ours. While the file still holds what was loaded,
// ours as they are. Else another copy saved meanwhile: the folders this run
// put on top (every new or reused one goes there, ahead of the loaded ones
// in their order) come first, then the file's without them, at most
// MaxRecentFolders; the oldest go first, never another copy's newer ones.
QStringList MergedRecentFolders(const QStringList &loaded, const QStringList &ours,
                                const QStringList &inFile);
