// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>

#include <QByteArray>
#include <QString>

#include "preview/PictureDecoder.h"

// A picture file open for one decode, by its path's bytes (which need not be
// UTF-8). Opened without waiting, so a FIFO or a device in a picture's place
// never holds a decode worker: whatever the open descriptor shows to be no
// regular file is refused, and so is a file over MaxPictureFileBytes, before
// any byte of it is read. Read, not mapped (a file cut short by another
// program while mapped would end the program), in pieces, each read only
// while the decode is not abandoned.
//
// Any thread; an object is used by one thread.
class TPictureFile final
{
public:
    explicit TPictureFile(const QString &path);
    ~TPictureFile();
    TPictureFile(const TPictureFile &) = delete;
    TPictureFile &operator=(const TPictureFile &) = delete;

    // Whether a regular file of at most MaxPictureFileBytes is open.
    bool isOpen() const { return m_fd >= 0; }
    // Why the file is not open, or why the last read failed, in words for
    // the trace; empty otherwise.
    const QString &Failure() const { return m_failure; }
    // What that failure means to the viewer: Gone, Unreadable, NotPicture or
    // TooLarge (None once a read was abandoned).
    TNotShown Fault() const { return m_fault; }
    // The open file's size and modification time.
    TFileStamp stamp() const { return m_stamp; }

    // Reads the file's first PictureHeadBytes (all of a smaller file) into
    // head, which is empty before; then the rest, on at its end, to the end
    // of the file. Each is false on a read error, once *abandoned is true,
    // and when the file has grown past MaxPictureFileBytes since it was opened.
    bool ReadHead(QByteArray &head, const std::atomic<bool> *abandoned);
    bool ReadRest(QByteArray &data, const std::atomic<bool> *abandoned);

private:
    bool readTo(QByteArray &data, qint64 bytes, const std::atomic<bool> *abandoned);

    int m_fd = -1;
    TFileStamp m_stamp;
    QString m_failure;
    TNotShown m_fault = TNotShown::None;
};
