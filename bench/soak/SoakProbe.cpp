// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "SoakProbe.h"

#include <algorithm>
#include <atomic>
#include <ctime>

#include <pthread.h>
#include <sys/resource.h>

#include <QThread>
#include <QTimer>

namespace {

// Times the window thread's event loop and sorts the results by soak phase.
// TProbedApplication::notify measures each outermost delivery and hands it to eventHandled, while
// a 1 ms timer runs beat, which turns the gap since its last run into lateness. A second thread
// measures the same lateness for bare sleeps, as a baseline. The per-phase figures and the current
// phase are shared under m_mutex; the state kept between two beats has no lock, because the
// window's thread alone touches it. RememberWindowThreadClock has to run on that thread before the
// probe is built, or the first phase starts from a CPU reading of 0.
constexpr size_t LongestKept = 8;
constexpr double StallNotedMs = 16.0;

std::atomic<bool> windowClockKnown{false};
clockid_t windowClock;

qint64 ClockNs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

qint64 ThreadCpuNs()
{
    return ClockNs(CLOCK_THREAD_CPUTIME_ID);
}

void ThreadSwitches(long &waits, long &preempted)
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    waits = usage.ru_nvcsw;
    preempted = usage.ru_nivcsw;
}

void RememberWindowThreadClock()
{
    // The clock id is written before the flag is set, so a thread that sees the flag true also
    // sees a complete id.
    if (pthread_getcpuclockid(pthread_self(), &windowClock) == 0)
        windowClockKnown = true;
}

qint64 WindowThreadCpuNs()
{
    return windowClockKnown ? ClockNs(windowClock) : 0;
}

const char *SoakPhaseName(TSoakPhase phase)
{
    switch (phase) {
    case TSoakPhase::Ramp:
        return "ramp";
    case TSoakPhase::Soak:
        return "soak";
    case TSoakPhase::Drain:
        return "drain";
    case TSoakPhase::Burst:
        return "burst";
    }
    return "?";
}

// m_figures is indexed by the phase's enum value, so SoakPhaseCount must stay equal to the number
// of phases.
TSoakProbe::TSoakProbe(std::function<double()> clock) : m_clock(std::move(clock)), m_figures(SoakPhaseCount)
{
    // Enough room for a few hours of ticks without growing while measured.
    for (TPhaseFigures &figures : m_figures) {
        figures.tickWallMs.reserve(40000);
        figures.tickCpuMs.reserve(40000);
    }
    m_phaseStartCpuNs = WindowThreadCpuNs();
    m_phaseStartAt = m_clock();
}

TSoakProbe::~TSoakProbe()
{
    // The control thread uses m_mutex and m_figures, so it must be joined before the members are
    // destroyed.
    stopControl();
    delete m_beatTimer;
}

// Call on the window's thread: the CPU and switch baselines taken here are those of the calling
// thread, and beat subtracts them from its own readings.
void TSoakProbe::startBeat()
{
    m_beatTimer = new QTimer;
    m_beatTimer->setTimerType(Qt::PreciseTimer);
    m_beatTimer->setInterval(1);
    QObject::connect(m_beatTimer, &QTimer::timeout, [this] { beat(); });
    m_beatCpuNs = ThreadCpuNs();
    ThreadSwitches(m_beatWaits, m_beatPreempted);
    m_sinceBeat.start();
    m_beatTimer->start();
    m_control = std::thread([this] { controlLoop(); });
}

void TSoakProbe::stopControl()
{
    // The loop tests the flag once per pass, so the join waits for about one sleep at most. A
    // second call finds nothing to join and does no harm.
    m_controlStop = true;
    if (m_control.joinable())
        m_control.join();
}

void TSoakProbe::controlLoop()
{
    while (!m_controlStop) {
        QElapsedTimer slept;
        slept.start();
        const timespec oneMs{0, 1'000'000};
        clock_nanosleep(CLOCK_MONOTONIC, 0, &oneMs, nullptr);
        // What the sleep took beyond its 1 ms: 18.5 ms asleep gives 17.5, counted over 16 but not
        // over 50.
        const double lateMs = double(slept.nsecsElapsed()) / 1e6 - 1.0;
        std::lock_guard lock(m_mutex);
        TPhaseFigures &figures = m_figures[size_t(m_phase)];
        ++figures.controlBeats;
        figures.controlLongestMs = std::max(figures.controlLongestMs, lateMs);
        if (lateMs > StallNotedMs)
            ++figures.controlOver16;
        if (lateMs > 50.0)
            ++figures.controlOver50;
    }
}

void TSoakProbe::setPhase(TSoakPhase phase)
{
    const qint64 cpu = WindowThreadCpuNs();
    const double at = m_clock();
    std::lock_guard lock(m_mutex);
    TPhaseFigures &ending = m_figures[size_t(m_phase)];
    // Added rather than assigned, so a phase entered again continues its earlier totals.
    ending.windowCpuSeconds += double(cpu - m_phaseStartCpuNs) / 1e9;
    ending.wallSeconds += at - m_phaseStartAt;
    m_phase = phase;
    m_phaseStartCpuNs = cpu;
    m_phaseStartAt = at;
}

TSoakPhase TSoakProbe::phase() const
{
    std::lock_guard lock(m_mutex);
    return m_phase;
}

std::vector<TPhaseFigures> TSoakProbe::snapshot() const
{
    const qint64 cpu = WindowThreadCpuNs();
    const double at = m_clock();
    std::lock_guard lock(m_mutex);
    // The running phase is brought up to date in the copy alone; doing it in m_figures would make
    // setPhase count the same span twice.
    std::vector<TPhaseFigures> copy = m_figures;
    TPhaseFigures &running = copy[size_t(m_phase)];
    running.windowCpuSeconds += double(cpu - m_phaseStartCpuNs) / 1e9;
    running.wallSeconds += at - m_phaseStartAt;
    return copy;
}

void TSoakProbe::noteLongest(std::vector<TEventNote> &list, const TEventNote &note)
{
    // The list is sorted longest first, so its last entry is the one to beat. With eight kept and
    // 5 ms last, a 5 ms note is turned away and a 6 ms note pushes the last one out.
    if (list.size() == LongestKept && list.back().wallMs >= note.wallMs)
        return;
    const auto place = std::find_if(list.begin(), list.end(),
                                    [&](const TEventNote &kept) { return kept.wallMs < note.wallMs; });
    list.insert(place, note);
    if (list.size() > LongestKept)
        list.pop_back();
}

void TSoakProbe::eventHandled(TEventNote note, bool tick, bool beat)
{
    // Comes before the 1 ms cut below, so even a 0.4 ms event can be named as the longest of a
    // turn. The beat's own delivery is left out, since it ends after beat has already reset this
    // note.
    if (!beat && note.wallMs > m_longestSinceBeat.wallMs) {
        note.at = m_clock();
        m_longestSinceBeat = note;
    }
    // Short events leave here without taking the lock, which keeps the cost per event low; ticks
    // are recorded whatever their length.
    if (!tick && note.wallMs < 1.0)
        return;
    note.at = m_clock();
    std::lock_guard lock(m_mutex);
    TPhaseFigures &figures = m_figures[size_t(m_phase)];
    if (tick) {
        figures.tickWallMs.push_back(float(note.wallMs));
        figures.tickCpuMs.push_back(float(note.cpuMs));
        if (note.wallMs > figures.longestTick.wallMs)
            figures.longestTick = note;
    } else if (!beat) {
        noteLongest(figures.longestEvents, note);
    }
}

void TSoakProbe::beat()
{
    const double lateMs = double(m_sinceBeat.nsecsElapsed()) / 1e6 - 1.0;
    m_sinceBeat.restart();
    const qint64 cpu = ThreadCpuNs();
    long waits, preempted;
    ThreadSwitches(waits, preempted);
    // Covers the whole turn since the previous beat, not one event. High lateness with little CPU
    // time points to waiting or preemption, which the two switch counts help to tell apart.
    const TStallNote stall{lateMs,           m_clock(),
                           double(cpu - m_beatCpuNs) / 1e6, waits - m_beatWaits,
                           preempted - m_beatPreempted, m_longestSinceBeat};
    m_beatCpuNs = cpu;
    m_beatWaits = waits;
    m_beatPreempted = preempted;
    m_longestSinceBeat = TEventNote();
    std::lock_guard lock(m_mutex);
    TPhaseFigures &figures = m_figures[size_t(m_phase)];
    ++figures.beats;
    // Judged by CPU time, apart from lateness, so the busiest turn need not be among the worst
    // stalls.
    if (stall.cpuMs > figures.busiestTurn.cpuMs)
        figures.busiestTurn = stall;
    if (stall.cpuMs > StallNotedMs)
        ++figures.busyTurnsOver16;
    if (lateMs > StallNotedMs)
        ++figures.stallsOver16;
    if (lateMs > 50.0)
        ++figures.stallsOver50;
    auto &list = figures.worstStalls;
    if (list.size() == LongestKept && list.back().lateMs >= lateMs)
        return;
    list.insert(std::find_if(list.begin(), list.end(), [&](const TStallNote &kept) { return kept.lateMs < lateMs; }),
                stall);
    if (list.size() > LongestKept)
        list.pop_back();
}

TProbedApplication::TProbedApplication(int &argc, char **argv)
    : QApplication(argc, argv), m_windowThread(QThread::currentThread())
{
}

bool TProbedApplication::notify(QObject *receiver, QEvent *event)
{
    // Events delivered from inside another delivery are not timed on their own; their time is
    // already part of the outer one, and counting both would double it.
    if (!m_probe || m_depth > 0 || QThread::currentThread() != m_windowThread)
        return QApplication::notify(receiver, event);
    // Read before delivery: the event and even its receiver may be gone after it.
    const int type = event->type();
    const char *receiverClass = receiver->metaObject()->className();
    // The timer object can receive other events too, so the type is checked as well.
    const bool tick = receiver == m_probe->tickTimer() && type == QEvent::Timer;
    const bool beat = receiver == m_probe->beatTimer();
    ++m_depth;
    long waits0, preempted0;
    ThreadSwitches(waits0, preempted0);
    const qint64 cpu0 = ThreadCpuNs();
    QElapsedTimer wall;
    wall.start();
    const bool handled = QApplication::notify(receiver, event);
    TEventNote note;
    note.wallMs = double(wall.nsecsElapsed()) / 1e6;
    note.cpuMs = double(ThreadCpuNs() - cpu0) / 1e6;
    // Fills in the thread's running totals; subtracting the readings from before delivery leaves
    // this event's share.
    ThreadSwitches(note.waits, note.preempted);
    note.waits -= waits0;
    note.preempted -= preempted0;
    note.receiverClass = receiverClass;
    note.type = type;
    --m_depth;
    m_probe->eventHandled(note, tick, beat);
    return handled;
}
