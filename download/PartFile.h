// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

// The file a download writes into before it is a picture. Each attempt gets a
// file of its own, created exclusively under a unique hidden name beside the
// picture and locked (flock) for as long as the attempt runs, so two attempts
// (in this program or another copy of it) never write into the same file, and
// a file that no attempt holds is known to be left over from a crash. Only a
// complete body is given a picture's name, only once its bytes are on the
// disk, and never over another picture; the name is then flushed to the disk
// too, so that neither a crash nor a power cut leaves a short file under a
// picture's name, or a picture without it. One object is used by one thread
// at a time.

// What a file operation ran into.
enum class TFileFault {
    None,
    Name,     // the file system refuses the name, or something that is no file holds it
    Folder,   // the folder is gone or does not take the file (permissions, read-only)
    DiskFull, // no room: the disk or the user's quota is full, or the file is too large for it
    Exists,   // at Place: a picture (a regular file that is not empty) holds the name
};

// True for a name of the temporary pattern: a leading dot and ".part" at the end.
bool IsTemporaryFileName(const QString &name);

class TPartFile final
{
public:
    TPartFile() = default;
    // Removes a file that was not placed.
    ~TPartFile() { Discard(); }
    TPartFile(const TPartFile &) = delete;
    TPartFile &operator=(const TPartFile &) = delete;

    // Creates and locks the temporary file for the picture name in folder
    // (which ends in '/').
    TFileFault Create(const QString &folder, const QString &name);

    // Creates and locks a temporary file in folder for a picture to come,
    // whose name is not known yet; TakeFor gives it the picture.
    TFileFault CreateSpare(const QString &folder);
    // A spare file is to hold the picture name: Name, with the file kept,
    // when the folder's file system cannot carry the name.
    TFileFault TakeFor(const QString &name);

    // Appends bytes; small pieces are gathered and written in larger blocks.
    TFileFault Write(const char *data, qint64 size);

    // Writes what is left and starts writing the file to the disk, without
    // waiting for it (see StartFlushFileData): the last step of the body.
    TFileFault Complete();

    // Writes what is left and waits until the whole file is on the disk. A
    // failed flush (the disk's error, or no room) is a fault like a failed
    // write, and the file is removed. The file stays open and locked for Place.
    TFileFault Finish();

    // Gives the finished file the name in its folder, never over a picture:
    // Exists when a regular file that is not empty holds the name, and ours
    // stays for another name. An empty file under the name is replaced (a
    // picture is never empty; a power cut can leave one), but never in
    // place of a picture another copy put there since it was seen empty:
    // copies replace it one at a time under its lock, by swapping names in
    // one step, and a file other than the empty one that comes back is
    // swapped back; the name then counts as taken (Exists). Where the file
    // system cannot swap names the empty file stays, and the name counts as
    // taken too. Name when something else holds it or the name is refused.
    // Other faults remove ours. Once placed, the file stays open and locked
    // until FlushName (or Discard).
    TFileFault Place(const QString &name);

    // After Place: waits until the name is on the disk (its folder flushed,
    // which carries every name given in the folder before), then closes the
    // file, which ends its lock. A failed flush leaves the file (on the disk
    // already) under its name, and the fault tells that the name may not
    // survive a power cut.
    TFileFault FlushName();

    // True when the finished file holds the same bytes as the file under name
    // in its folder.
    bool SameBytesAs(const QString &name) const;

    // Closes the file, and removes it unless it was placed.
    void Discard();

    // The system's error number behind the last fault.
    int Error() const { return m_error; }

private:
    static constexpr size_t BufferSize = 64 * 1024;

    TFileFault Fail(int error);
    TFileFault useFolder(const QString &folder);
    TFileFault createFile(const QByteArray &encodedName);
    TFileFault WriteBuffer();
    int RenameNoReplace(const QByteArray &target);
    int TakeEmptyPlace(const QByteArray &target);

    int m_fd = -1;
    int m_error = 0;
    long m_nameMax = 0; // the longest name the folder's file system takes
    qint64 m_size = 0;
    QByteArray m_folderPath;
    QByteArray m_partPath;
    std::vector<char> m_buffer;
};

// Removes the temporary files of ours in folder that no running attempt
// holds: the ones a crash, a power cut or a kill left. Another copy's file,
// locked by its attempt, stays. Any thread; the folder is reached by its bytes.
void RemoveOrphanPartFiles(const QString &folder);

// The same, once per folder in a run of the program: for the first check or
// download that uses it. Any thread.
void RemoveOrphanPartFilesOnce(const QString &folder);
