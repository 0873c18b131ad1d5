#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

// The file a download writes into before it is a picture. Each attempt gets a
// file of its own, created exclusively under a unique hidden name beside the
// picture, so two attempts (in this program or another copy of it) never
// write into the same file. Only a complete body is given the picture's name,
// and never over a file that appeared meanwhile. Used by one thread at a time.

// What a file operation ran into.
enum class TFileFault {
    None,
    Name,     // the file system refuses the name, or a folder holds it: it can never be saved so
    Folder,   // the folder is gone or does not take the file (permissions, read-only)
    DiskFull, // no room: the disk or the user's quota is full, or the file is too large for it
    Exists,   // at Commit: a file under the picture's name appeared meanwhile; ours is discarded
};

// True for a name of the temporary pattern: a leading dot and ".part" at the end.
bool IsTemporaryFileName(const QString &name);

class TPartFile final
{
public:
    TPartFile() = default;
    // Removes a file that was not committed.
    ~TPartFile() { Discard(); }
    TPartFile(const TPartFile &) = delete;
    TPartFile &operator=(const TPartFile &) = delete;

    // Creates the temporary file for the picture name in folder (which ends
    // in '/').
    TFileFault Create(const QString &folder, const QString &name);

    // Appends bytes; small pieces are gathered and written in larger blocks.
    TFileFault Write(const char *data, qint64 size);

    // Writes what is left, closes the file and gives it the picture's name.
    // Exists when a file of that name is there already: ours is removed and
    // theirs kept. On any fault the temporary file is removed.
    TFileFault Commit();

    // Closes and removes the temporary file, if any.
    void Discard();

    // The system's error number behind the last fault.
    int Error() const { return m_error; }

private:
    static constexpr size_t BufferSize = 64 * 1024;

    TFileFault Fail(int error);
    TFileFault Flush();
    TFileFault Rename();

    int m_fd = -1;
    int m_error = 0;
    QByteArray m_partPath;
    QByteArray m_targetPath;
    std::vector<char> m_buffer;
};
