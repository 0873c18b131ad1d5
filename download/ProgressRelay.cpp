// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "download/ProgressRelay.h"

#include <atomic>
#include <chrono>
#include <memory>

#include <QTimer>

#include "core/SharedState.h"

namespace {

// The latest maximum (high 32 bits) and position (low 32 bits), kept together
// so that an update never pairs a new maximum with an old position.
std::atomic<quint64> progressValues{0};
// An update is posted and has not run yet.
std::atomic<bool> progressPending{false};
// When the last update was posted (steady clock, milliseconds). The read
// loop's position reports post no more often than every ProgressIntervalMs,
// and an update keeps further ones back for as long after it has run.
std::atomic<qint64> progressPostedMs{0};
constexpr qint64 ProgressIntervalMs = 15;

qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

quint64 PackProgress(int maximum, int position)
{
    return (quint64(quint32(maximum)) << 32) | quint32(position);
}

// Travels with a posted update until its quiet time is over; if the update
// or its timer is dropped without running (no window, shutdown), the next
// store posts again.
struct TPendingMark
{
    bool ran = false;
    ~TPendingMark()
    {
        if (!ran)
            progressPending = false;
    }
};

} // namespace

bool StoreDownloadPosition(int position, bool post)
{
    quint64 values = progressValues.load();
    while (
        !progressValues.compare_exchange_weak(values, (values & ~quint64(0xffffffffu)) | quint32(position))) {
    }
    return post && !progressPending.exchange(true);
}

void PostDownloadProgress()
{
    progressPostedMs = SteadyMs();
    auto mark = std::make_shared<TPendingMark>();
    PostToWindow([mark](TWindowPort &port) {
        const quint64 shown = progressValues.load();
        port.ShowDownloadProgress(int(qint32(quint32(shown >> 32))), int(qint32(quint32(shown))));
        // The update stays pending for a while: in a burst of small pictures
        // every one would otherwise post its range and its end, and the
        // window would paint its bar thousands of times a second, taking
        // the processor the worker needs (bench/connections). Then the
        // latest values are shown, if they changed meanwhile.
        // Not tied to the window: a window that goes meanwhile (tests make
        // one after the other) leaves the values of the next one waiting.
        QTimer::singleShot(ProgressIntervalMs, [mark, shown] {
            mark->ran = true;
            progressPending = false;
            if (progressValues.load() != shown && !progressPending.exchange(true))
                PostDownloadProgress();
        });
    });
}

void ReportDownloadProgress(int maximum, int position)
{
    progressValues = PackProgress(maximum, position);
    if (!progressPending.exchange(true))
        PostDownloadProgress();
}

void ReportDownloadPosition(int position)
{
    StoreDownloadPosition(position, false);
    if (SteadyMs() - progressPostedMs.load() < ProgressIntervalMs)
        return; // held back; a later report shows it
    if (!progressPending.exchange(true))
        PostDownloadProgress();
}
