#pragma once

#include <QString>

class QDialog;
class QWidget;

// Desktop services the program needs besides plain "open" requests: a folder
// picker, deleting a file with or without the trash, a file's properties and
// the file manager with a file selected. None keeps state or reports anything
// beyond its own dialogs. All run on the window's thread only.

// Folder-picker flags the callers pass (the picker only ever offers
// file-system folders; without NewDialogStyle it offers no "new folder").
inline constexpr int BrowseOnlyFileSystemFolders = 1;
inline constexpr int BrowseNewDialogStyle = 64;

// Shows a modal folder picker owned by owner and centred over it, opened at
// startFolder (one trailing '/' removed; empty: its default place). title,
// when not empty, is the picker's caption. Returns the chosen folder, or an
// empty text when the user cancels.
QString BrowseForFolder(QWidget *owner, const QString &title, int flags, const QString &startFolder);

// Ask the user to confirm, then move the file to the desktop's trash or
// remove it for good. True exactly when the file is gone; false when the user
// declines or the deletion fails (a failure is shown in a message box).
bool DeleteToRecycleBin(const QString &path);
bool DeletePermanently(const QString &path);

// ShowFileProperties and ShowInFileManager ask the desktop's file manager over
// the session bus, and only when the session has one (DBUS_SESSION_BUS_ADDRESS,
// or the bus socket in XDG_RUNTIME_DIR); none is started for them.

// Asks the desktop's file manager to show the file's properties; where none
// answers, shows ShowOwnFileProperties instead. True when either was shown.
bool ShowFileProperties(QWidget *owner, const QString &path);

// A small modeless dialog, owned by owner and deleted when closed, with the
// file's name, folder, size, type, picture dimensions and modification time.
QDialog *ShowOwnFileProperties(QWidget *owner, const QString &path);

// Opens the file manager at the file's folder with the file selected; where no
// file manager answers that request, opens the folder itself.
void ShowInFileManager(const QString &path);
