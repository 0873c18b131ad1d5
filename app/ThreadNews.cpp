// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "app/ThreadNews.h"

#include <algorithm>

#include "util/Translated.h"
#include "util/myUtils.h"

namespace {

// The caption a thread's row shows (watch/ThreadListView.cpp).
QString captionOf(const TchanThread &record)
{
    return FileNameFromUrl(record.Url);
}

} // namespace

TThreadNews::TThreadNews(const TThreadModel &model, TReport report)
    : m_model(model), m_report(std::move(report))
{
}

bool TThreadNews::holds(const TRemembered &remembered, const TchanThread *record)
{
    const auto it = remembered.constFind(record);
    // An expired pointer locks to null, which never equals record, so a stale entry counts as
    // absent and the caller's insert replaces it.
    return it != remembered.cend() && it->lock().get() == record;
}

bool TThreadNews::isRemoved(const std::weak_ptr<TchanThread> &record)
{
    return record.expired();
}

bool TThreadNews::isRemoved(const TNoteSeen &seen)
{
    return seen.Record.expired();
}

template <typename Table> void TThreadNews::forgetRemoved(Table &table) const
{
    // Sweeping walks the whole table, so it waits for real growth: with 100 threads, the first
    // sweep comes at 265 entries.
    if (table.size() <= 2 * qsizetype(m_model.Count()) + 64)
        return;
    table.removeIf([](const auto &entry) { return isRemoved(entry.value()); });
}

void TThreadNews::ThreadChanged(const TchanThread *record)
{
    // record serves only as a key here; its state is read through the model's own pointer, once a
    // row is found.
    const int row = m_model.RowOf(record);
    if (row < 0)
        return;
    const std::shared_ptr<TchanThread> &held = m_model.At(row);
    if (held->IsGone() && !holds(m_gone, record)) {
        m_gone.insert(record, held);
        forgetRemoved(m_gone);
        m_report(TNoticeKind::ThreadGone, captionOf(*held));
    }
    const bool failing = held->IsFailing();
    if (failing && !holds(m_failing, record)) {
        m_failing.insert(record, held);
        forgetRemoved(m_failing);
        m_report(TNoticeKind::ThreadFailing, captionOf(*held));
    } else if (!failing) {
        // Forgetting the record here lets a later failure be told again; a gone one stays in
        // m_gone while it lives.
        m_failing.remove(record);
    }
}

void TThreadNews::Tick()
{
    const int count = m_model.Count();
    if (count == 0)
        return;
    // What the download writes at the end of a note on a picture it gave up.
    const QString givenUp = Translated("DownloadPicture", ", given up");
    const int reads = std::min(count, NotesPerTick);
    // The list may have shrunk since the last tick, so the index is wrapped before use. With 2500
    // threads, the third tick from row 0 reads rows 2000 to 2499, then 0 to 499.
    m_nextNote %= count;
    for (int n = 0; n < reads; ++n) {
        readNote(m_model.At(m_nextNote), givenUp);
        m_nextNote = (m_nextNote + 1) % count;
    }
    forgetRemoved(m_givenUp);
}

void TThreadNews::readNote(const std::shared_ptr<TchanThread> &record, const QString &givenUp)
{
    const QString note = record->PictureTrouble->Text();
    if (!note.endsWith(givenUp)) {
        if (!m_givenUp.isEmpty())
            m_givenUp.remove(record.get());
        return;
    }
    TNoteSeen &seen = m_givenUp[record.get()];
    // A new entry's empty pointer and a removed record's expired one both lock to null, so either
    // starts over with no note seen.
    if (seen.Record.lock() != record)
        seen = {record, QString()};
    if (seen.Note == note)
        return;
    seen.Note = note;
    m_report(TNoticeKind::PictureGivenUp, captionOf(*record));
}

int TThreadNews::FailingCount()
{
    // Swept whatever the table's size, since removed threads would otherwise still be counted.
    m_failing.removeIf([](const auto &entry) { return isRemoved(entry.value()); });
    return int(m_failing.size());
}
