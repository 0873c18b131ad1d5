// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "watch/TchanThread.h"

#include <algorithm>
#include <charconv>

#include <QDateTime>

#include "util/AssignShared.h"

namespace {

// Gives status the text, unless it has it already: most ticks change few of
// thousands of statuses, and a text made anew for each would cost more than
// the comparison.
void setStatus(QString &status, QLatin1StringView text)
{
    if (status != text)
        AssignShared(status, QString(text));
}

// "<seconds> secs".
void setCountdown(QString &status, qint64 seconds)
{
    char text[32];
    // The longest qint64 in decimal, sign included, takes 20 characters; with the five of " secs"
    // that makes 25 of the 32. No terminator is written, since the view below carries its length.
    char *end = std::to_chars(text, text + 20, seconds).ptr;
    for (const char c : {' ', 's', 'e', 'c', 's'})
        *end++ = c;
    setStatus(status, QLatin1StringView(text, end - text));
}

} // namespace

TchanThread::TchanThread(QString url, QString folder, qint32 checkInterval, quint64 id)
    : Id(id), Url(std::move(url)), Folder(std::move(folder))
{
    // Reads the members, not the parameters, which have been moved from. These two entries must
    // stay first: the picture links are found and counted everywhere by skipping two. A folder
    // "/a/b" is stored as "/a/b/", while "/" stays as it is.
    m_links = {Url, Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/')};
    m_state.CheckInterval = checkInterval;
    m_told = KeptOf(m_state);
}

TchanThread::TchanThread(TRestored restored, std::shared_ptr<TThreadObserver> observer)
    : TchanThread(std::move(restored.Url), std::move(restored.Folder), restored.Kept.CheckInterval,
                  restored.Id)
{
    m_links.reserve(2 + restored.PictureLinks.size());
    m_links.append(restored.PictureLinks);
    // No worker runs for a thread just restored. If "checking.." came back with it, CountDown
    // would pass over the thread and AskForCheck would refuse it.
    m_state.Status = restored.Kept.Status == StatusGone ? QString(StatusGone) : QString();
    m_state.LastChecked = restored.LastChecked;
    m_state.LastCheckedUtcMs = restored.Kept.LastCheckedUtcMs;
    m_state.PageETag = restored.Kept.PageETag;
    m_state.PageLastModified = restored.Kept.PageLastModified;
    // A thread checked before shows what it knows, as after that check.
    if (m_state.LastCheckedUtcMs != 0)
        m_state.ShownPictures = restored.PictureLinks.size();
    // Taken again because the first constructor took it before these fields were filled; otherwise
    // the first tellKept would report the restored values as a change.
    m_told = KeptOf(m_state);
    m_observer = std::move(observer);
}

TchanThread::TKept TchanThread::KeptOf(const TState &state)
{
    TKept kept;
    // A countdown and "to check.." both leave the kept status empty, so going from "12 secs" to
    // "11 secs" gives equal results and nothing to tell.
    if (state.Status == StatusGone || state.Status == StatusChecking)
        kept.Status = state.Status;
    kept.CheckInterval = state.CheckInterval;
    kept.PageETag = state.PageETag;
    kept.PageLastModified = state.PageLastModified;
    kept.LastCheckedUtcMs = state.LastCheckedUtcMs;
    return kept;
}

void TchanThread::Observe(std::shared_ptr<TThreadObserver> observer)
{
    std::lock_guard lock(m_lock);
    m_observer = std::move(observer);
    // Set to the state handed over whole below, under the same lock, so that the next tellKept
    // compares with exactly that and no change falls between the two.
    m_told = KeptOf(m_state);
    if (m_observer && !m_state.MarkedForDeletion)
        m_observer->ThreadPut(*this, m_told, m_links.mid(2));
}

// The caller must hold m_lock; taking it here again would deadlock, as std::mutex is not
// recursive.
void TchanThread::tellKept()
{
    if (!m_observer || m_state.MarkedForDeletion)
        return;
    TKept kept = KeptOf(m_state);
    if (kept == m_told)
        return;
    m_told = std::move(kept);
    m_observer->ThreadChanged(*this, m_told);
}

TchanThread::TState TchanThread::State() const
{
    std::lock_guard lock(m_lock);
    return m_state;
}

QStringList TchanThread::Links() const
{
    QStringList copy; // an array of its own: Links is changed in place under the lock
    std::lock_guard lock(m_lock);
    // Assigning m_links would share its array, and an append made while the copy lives would then
    // have to duplicate the whole list under the lock.
    copy.reserve(m_links.size());
    for (const QString &link : m_links)
        copy.append(link);
    return copy;
}

QString TchanThread::Status() const
{
    std::lock_guard lock(m_lock);
    return m_state.Status;
}

void TchanThread::SetStatus(const QString &status)
{
    std::lock_guard lock(m_lock);
    AssignShared(m_state.Status, status);
    tellKept();
}

bool TchanThread::IsGone() const
{
    std::lock_guard lock(m_lock);
    return m_state.Status == StatusGone;
}

bool TchanThread::IsFailing() const
{
    std::lock_guard lock(m_lock);
    return m_state.IsFailing();
}

QString TchanThread::LastCheckNote() const
{
    std::lock_guard lock(m_lock);
    return m_state.LastCheckNote;
}

qint32 TchanThread::CheckInterval() const
{
    std::lock_guard lock(m_lock);
    return m_state.CheckInterval;
}

void TchanThread::SetCheckInterval(qint32 seconds)
{
    std::lock_guard lock(m_lock);
    m_state.CheckInterval = seconds;
    tellKept();
}

void TchanThread::MarkForDeletion()
{
    std::lock_guard lock(m_lock);
    // Tested before the flag is set, so a second call tells nothing. Once the flag is set,
    // tellKept, ClaimLinks and Observe leave the observer alone too.
    if (m_observer && !m_state.MarkedForDeletion)
        m_observer->ThreadRemoved(*this);
    m_state.MarkedForDeletion = true;
}

bool TchanThread::Removable() const
{
    std::lock_guard lock(m_lock);
    return m_state.MarkedForDeletion && m_state.Status != StatusChecking && ChecksRunning.load() == 0;
}

std::optional<quint32> TchanThread::CountDown(quint32 now)
{
    std::lock_guard lock(m_lock);
    if (m_state.Status == StatusChecking || m_state.Status == StatusGone || ChecksRunning.load() > 0)
        return std::nullopt;
    // Whole seconds since the end of the last check, across a wrap of the tick count.
    const quint32 elapsed = quint32(now - m_state.LastChecked) / 1000;
    const quint32 interval = quint32(m_state.CheckInterval);
    // With an interval of 30, 30 elapsed seconds still show "0 secs"; at 31 the thread is due and
    // 1 is returned. The interval must not be negative: as unsigned it would exceed any elapsed
    // time. tellKept is not needed on either path, since the kept status is empty before and
    // after.
    if (elapsed > interval) {
        setStatus(m_state.Status, StatusToCheck);
        return elapsed - interval;
    }
    setCountdown(m_state.Status, qint64(interval) - qint64(elapsed));
    return std::nullopt;
}

bool TchanThread::AskForCheck()
{
    std::lock_guard lock(m_lock);
    if (m_state.Status == StatusChecking || m_state.Status == StatusGone)
        return false;
    AssignShared(m_state.Status, QString(StatusToCheck));
    return true;
}

TchanThread::TCheckInputs TchanThread::CheckInputs() const
{
    std::lock_guard lock(m_lock);
    // Read under one lock, so the two validators belong to the same page, as SetValidators stores
    // them together.
    return {m_links.value(0), m_links.value(1), m_state.PageETag, m_state.PageLastModified,
            m_state.MarkedForDeletion};
}

std::optional<TchanThread::TClaim> TchanThread::ClaimLinks(qsizetype seenSize, const QStringList &links)
{
    std::lock_guard lock(m_lock);
    if (m_links.size() != seenSize)
        return std::nullopt; // Links only grows, so an equal size means unchanged
    // Claims are one at a time under the lock, and only a claim raises the
    // queued count, so two checks of one thread never claim past the bound.
    const qsizetype known = std::max<qsizetype>(0, m_links.size() - 2);
    // With 9,000 links known and 2,400 queued, room is min(1,000, 100) = 100. It can be negative,
    // as when more links were restored than the limit; the clamp below then claims none.
    const qsizetype room =
        std::min(MaxThreadPictures - known, MaxQueuedPerThread - QueuedPictures->Entries.load());
    TClaim claim;
    claim.taken = std::clamp<qsizetype>(room, 0, links.size());
    // Set only when links are left over because of the thread's own limit. With 9,950 known, none
    // queued and 80 offered, 50 are taken and full is true; with 30 left over by the queue bound
    // alone, it stays false.
    claim.full = claim.taken < links.size() && known + claim.taken >= MaxThreadPictures;
    const QStringList taken = links.first(claim.taken);
    m_links.append(taken);
    QueuedPictures->Entries += claim.taken;
    // A thread marked for deletion still gets its links and its queued count raised; only the
    // observer is not told.
    if (m_observer && !taken.isEmpty() && !m_state.MarkedForDeletion)
        m_observer->LinksAppended(*this, taken);
    return claim;
}

void TchanThread::SetValidators(const QByteArray &etag, const QByteArray &lastModified)
{
    std::lock_guard lock(m_lock);
    AssignShared(m_state.PageETag, etag);
    AssignShared(m_state.PageLastModified, lastModified);
    tellKept();
}

qsizetype TchanThread::EndCheck(const QString &status, quint32 now, const QString &note, bool showPictures,
                                TCheckEnd end)
{
    std::lock_guard lock(m_lock);
    AssignShared(m_state.Status, status);
    // The countdown starts again from the end of the check, not from its beginning, so a slow
    // check does not shorten the pause after it.
    m_state.LastChecked = now;
    m_state.LastCheckedUtcMs = QDateTime::currentMSecsSinceEpoch();
    AssignShared(m_state.LastCheckNote, note);
    // Cancelled takes neither branch: failed, failed, cancelled, failed counts 3 and reaches
    // FailingAfterChecks, while an answer in between starts again from 0.
    if (end == TCheckEnd::Failed)
        ++m_state.FailedChecks;
    else if (end == TCheckEnd::Answered)
        m_state.FailedChecks = 0;
    const qsizetype pictures = m_links.size() - 2;
    // Without showPictures the row keeps its earlier count, though the count returned is the
    // present one.
    if (showPictures)
        m_state.ShownPictures = pictures;
    // Called once, after all the fields are set, so the observer gets the new status and time in a
    // single change.
    tellKept();
    return pictures;
}
