// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>
#include <QtGlobal>

// A regular file on storage that answers only when the test lets it, as a
// slow or stalled disk does: this process's reads of it wait. Linking this
// file into a test puts a read(2) of its own in front of the C library's (or
// the sanitizer's in front of that) for the whole process; a read of any
// other descriptor goes straight on.
//
// Any thread; one object per file, made and released by the test's thread.
class THeldReads final
{
public:
    // Holds every read of the file at path that starts at offset from or
    // later, until Release or the object's end: of whatever file has that
    // name when it is opened (it may come later; its folder must be there).
    explicit THeldReads(const QString &path, qint64 from = 0);
    ~THeldReads();
    THeldReads(const THeldReads &) = delete;
    THeldReads &operator=(const THeldReads &) = delete;

    bool valid() const { return m_entry >= 0; }
    // Waits until a read of the file is held: its reader has got that far.
    bool WaitForReader(int timeoutMs = 5000) const;
    // Lets the held reads go on, and every later one.
    void Release();

private:
    int m_entry = -1;
};
