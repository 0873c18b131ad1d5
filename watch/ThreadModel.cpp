// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "watch/ThreadModel.h"

#include <algorithm>

int TThreadModel::RowOf(const TchanThread *record) const
{
    return m_rows.value(record, -1);
}

std::shared_ptr<TchanThread> TThreadModel::Append(const QString &url, const QString &folder,
                                                  qint32 checkInterval)
{
    auto record = std::make_shared<TchanThread>(url, folder, checkInterval, m_nextId++);
    // Count() is read before the push below, so it is the new record's own row; after the push it
    // would be one too high.
    m_rows.insert(record.get(), Count());
    m_records.push_back(record);
    if (m_observer)
        record->Observe(m_observer);
    return record;
}

void TThreadModel::InsertRestored(const std::vector<std::shared_ptr<TchanThread>> &records)
{
    m_records.insert(m_records.begin(), records.begin(), records.end());
    // Every row already there moved down: with two restored records, the old row 0 is now row 2.
    indexRows();
}

void TThreadModel::SetObserver(std::shared_ptr<TThreadObserver> observer)
{
    m_observer = std::move(observer);
    for (const std::shared_ptr<TchanThread> &record : m_records)
        record->Observe(m_observer);
}

void TThreadModel::indexRows()
{
    // Clearing first also drops the keys of erased records, which RowOf would otherwise still
    // find.
    m_rows.clear();
    for (int row = 0; row < Count(); ++row)
        m_rows.insert(m_records[size_t(row)].get(), row);
}

QList<int> TThreadModel::SweepDeleted()
{
    QList<int> removed;
    // Going from the last row up, an erase shifts only rows already visited. With rows 1 and 3 of
    // five removable, the result is 3, 1, and a caller can remove them in that order without
    // adjusting indexes.
    for (int row = Count() - 1; row >= 0; --row) {
        if (m_records[size_t(row)]->Removable()) {
            removed.append(row);
            m_records.erase(m_records.begin() + row); // the record goes with its last reference
        }
    }
    if (!removed.isEmpty())
        indexRows();
    return removed;
}

QList<std::shared_ptr<TchanThread>> TThreadModel::TakeDue(quint32 now)
{
    struct TDue
    {
        quint32 overdue; // seconds past the interval
        // Points into m_records, which must not change while due is in use.
        const std::shared_ptr<TchanThread> *record;
    };
    std::vector<TDue> due;
    for (const std::shared_ptr<TchanThread> &record : m_records) {
        // Tests for a value, not for nonzero, so a record overdue by 0 seconds is due too.
        if (const std::optional<quint32> overdue = record->CountDown(now))
            due.push_back({*overdue, &record});
    }
    // Rows 0, 1 and 2 overdue by 5, 9 and 5 seconds come out as 1, 0, 2.
    std::stable_sort(due.begin(), due.end(),
                     [](const TDue &a, const TDue &b) { return a.overdue > b.overdue; });
    QList<std::shared_ptr<TchanThread>> records;
    records.reserve(qsizetype(due.size()));
    for (const TDue &entry : due)
        records.append(*entry.record);
    return records;
}
