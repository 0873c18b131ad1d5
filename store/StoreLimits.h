// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QtGlobal>

// Every bound of the session store, in one place. The store writes nothing
// past them (a change that would is dropped or cut, with a warning in the
// store's log), so a file that holds more than they allow was not written by
// this program, or was damaged: it is set aside like a damaged one. Memory at
// load is bounded by the file itself (SQLite's values are no longer than the
// bytes they take); these bounds keep what is read to what the program makes.
// Figures of other folders are repeated here, as the store includes none of
// them; each names where it comes from.

// The schema this program writes (PRAGMA user_version). A file of a higher
// one comes from a newer program and is set aside, never read or changed.
inline constexpr int SessionSchemaVersion = 1;

// An address, a folder, a picture link or a picture's path, as UTF-8 bytes
// (names that are no UTF-8 keep their own bytes). Links a page scan keeps are
// at most 2 KiB (MaxLinkBytes), paths at most 4 KiB (PATH_MAX); this leaves
// room for an address typed by hand.
inline constexpr qsizetype MaxSavedTextBytes = 16 * 1024;
// A thread's status: "", "to check..", "checking..", "<n> secs", "404".
inline constexpr qsizetype MaxSavedStatusBytes = 256;
// A page's ETag or Last-Modified, as the client keeps them (MaxValidatorBytes).
inline constexpr qsizetype MaxSavedValidatorBytes = 1024;

// Threads: far above any watch list (the bench holds 5,000).
inline constexpr qsizetype MaxSavedThreads = 100000;
// One thread's picture links: as many as a watched thread keeps (MaxThreadPictures).
inline constexpr qsizetype MaxSavedLinksPerThread = 10000;
// Unfinished downloads: 400 threads with their most queued at once (MaxQueuedPerThread).
inline constexpr qsizetype MaxSavedQueueEntries = 1000000;
// The preview list: a picture a second for eleven days.
inline constexpr qsizetype MaxSavedPreviews = 1000000;

// The window's layout: a few dozen keys of a few dozen bytes each (a
// geometry, a splitter's state, a colour).
inline constexpr qsizetype MaxSavedLayoutKeys = 256;
inline constexpr qsizetype MaxSavedLayoutKeyBytes = 256;
inline constexpr qsizetype MaxSavedLayoutValueBytes = 64 * 1024;

// Changes queued and not yet taken by the writer, a link or a path counting
// one each. A burst of all sixteen check workers each claiming its most
// (2,500 links and as many queue entries) is 80,000; past this bound the
// caller waits until the writer takes the pending changes, which it does at
// once when the bound is reached (one transaction, well under a second). The
// writer holds at most as many again in the batch it is writing.
inline constexpr qsizetype MaxPendingChanges = 128 * 1024;

// After a write that failed (a full disk), the writer tries the same batch
// again after this, then after twice as long each time up to the last: a
// disk with room again gets the changes within half a minute, and one that
// stays full costs a failed transaction every half a minute.
inline constexpr int FirstWriteRetryMs = 1000;
inline constexpr int LastWriteRetryMs = 30000;
// Changes held for the next try while writes fail, counted as
// MaxPendingChanges counts them: past it the writer gives up this run's
// changes rather than hold ever more of them.
inline constexpr qsizetype MaxHeldChanges = 4 * MaxPendingChanges;

// How long the writer gathers changes after the first one of a batch before
// it commits them: changes that come together go in one transaction, and
// every change is on the disk within this and one commit (a few ms; an fsync
// of the WAL) of being made.
inline constexpr int GatherChangesMs = 200;
