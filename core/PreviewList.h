// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <mutex>

#include <QString>
#include <QStringList>

// The pictures stored this run, in the order they were stored: the viewer
// steps through them. The download worker appends, the window reads and
// removes (a deleted picture).
//
// Threading: every call, any thread; each is one step under the list's own
// lock, which is never held while anything else is called. Between Open and
// Release the list is alive; before and after it every call finds it empty
// and changes nothing, so a worker that outlives the window cannot touch it.
class TPreviewList final
{
public:
    TPreviewList() = default;
    TPreviewList(const TPreviewList &) = delete;
    TPreviewList &operator=(const TPreviewList &) = delete;

    // An empty list, alive (the window's start).
    void Open();
    // Empties the list and ends it (the window's close).
    void Release();

    // Appends path; false, with nothing appended, once released.
    bool Append(const QString &path);
    qsizetype Count() const;
    // The path at index; empty when there is none.
    QString At(qsizetype index) const;
    // Every path, in a list of its own.
    QStringList Paths() const;

    // What removing a picture did.
    struct TRemoved
    {
        qsizetype at = -1;  // where the removed entry stood; -1 when path stands nowhere
        qsizetype left = 0; // entries left
    };
    // Removes the entry of path nearest to index (a file may stand more than once).
    TRemoved RemoveNearest(const QString &path, qsizetype index);

private:
    mutable std::mutex m_lock;
    bool m_alive = false;
    QStringList m_paths;
};

// The preview list of the program.
extern TPreviewList PreviewList;
