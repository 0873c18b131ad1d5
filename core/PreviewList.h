// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <memory>
#include <mutex>

#include <QString>
#include <QStringList>

// What the changes of the preview list are told to: the session kept across
// runs (app/SessionKeeper.h). Called with the list's lock held, on the
// thread that made the change, so the changes arrive in their order: a call
// only hands the change on.
class TPreviewObserver
{
public:
    virtual ~TPreviewObserver() = default;
    virtual void PreviewAppended(const QString &path) = 0;
    // An entry of path is removed (the file was deleted).
    virtual void PreviewRemoved(const QString &path) = 0;
};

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

    // An empty list, alive, telling no observer (the window's start).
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

    // Every change goes to observer from now on (none: nowhere), until
    // Release; it is told every entry there is now first, as appended.
    void SetObserver(std::shared_ptr<TPreviewObserver> observer);
    // Puts paths, kept from an earlier run, before every entry, without
    // telling the observer (which holds them); false once released.
    bool Restore(const QStringList &paths);

private:
    mutable std::mutex m_lock;
    bool m_alive = false;
    QStringList m_paths;
    std::shared_ptr<TPreviewObserver> m_observer;
};

// The preview list of the program.
extern TPreviewList PreviewList;
