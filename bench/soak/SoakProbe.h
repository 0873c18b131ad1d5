// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

class QObject;
class QThread;


// Watches the window's event loop from outside the program's code: every
// event the window's thread handles is timed around its delivery (wall and
// the thread's own CPU time), the status timer's ticks among them, and a
// 1 ms timer measures how late the loop comes round.
//
// Figures are kept per phase of the soak. The window's thread records; any
// thread may take a snapshot.

enum class TSoakPhase { Ramp, Soak, Drain, Burst };
inline constexpr int SoakPhaseCount = 4;
const char *SoakPhaseName(TSoakPhase phase);

// One event delivery, for the list of the longest ones.
struct TEventNote
{
    double wallMs = 0;
    double cpuMs = 0;
    double at = 0; // seconds on the board's clock
    const char *receiverClass = "";
    int type = 0;
    long waits = 0;     // the thread gave up the CPU (a lock, a poll): voluntary switches
    long preempted = 0; // the system took the CPU away: involuntary switches
};

// A late turn of the loop, with the longest event handled in it.
struct TStallNote
{
    double lateMs = 0;
    double at = 0;
    double cpuMs = 0; // the window thread's CPU time in the late turn
    long waits = 0;
    long preempted = 0;
    TEventNote longestEvent;
};

struct TPhaseFigures
{
    std::vector<float> tickWallMs;
    std::vector<float> tickCpuMs;
    TEventNote longestTick;
    qint64 beats = 0;
    int stallsOver16 = 0;
    int stallsOver50 = 0;
    std::vector<TStallNote> worstStalls; // longest first
    TStallNote busiestTurn;              // the turn with the most CPU time of the window's thread
    int busyTurnsOver16 = 0;             // turns with more than 16 ms of the window thread's CPU time
    std::vector<TEventNote> longestEvents; // longest first, other than ticks
    double windowCpuSeconds = 0;           // the window thread's CPU time in the phase
    double wallSeconds = 0;
    // The same lateness for a plain thread of this process that sleeps 1 ms
    // at a time: what the machine itself lets a thread have.
    qint64 controlBeats = 0;
    double controlLongestMs = 0;
    int controlOver16 = 0;
    int controlOver50 = 0;
};

class TSoakProbe final
{
public:
    // clock gives seconds on the board's clock, callable from the window's thread.
    explicit TSoakProbe(std::function<double()> clock);
    ~TSoakProbe();
    TSoakProbe(const TSoakProbe &) = delete;
    TSoakProbe &operator=(const TSoakProbe &) = delete;

    // The status timer whose Timer events are the ticks.
    void setTickTimer(QObject *timer) { m_tickTimer = timer; }
    QObject *tickTimer() const { return m_tickTimer; }
    QObject *beatTimer() const { return m_beatTimer; }

    // Starts the 1 ms timer on the window's thread, and the plain thread that
    // sleeps 1 ms at a time; stopControl ends that thread.
    void startBeat();
    void stopControl();
    // Any thread.
    void setPhase(TSoakPhase phase);
    TSoakPhase phase() const;
    std::vector<TPhaseFigures> snapshot() const;

    // Window's thread: one event has been handled.
    void eventHandled(TEventNote note, bool tick, bool beat);

private:
    void beat();
    void controlLoop();
    void noteLongest(std::vector<TEventNote> &list, const TEventNote &note);

    std::function<double()> m_clock;
    QObject *m_tickTimer = nullptr;
    QTimer *m_beatTimer = nullptr;
    QElapsedTimer m_sinceBeat;
    qint64 m_beatCpuNs = 0;
    long m_beatWaits = 0;
    long m_beatPreempted = 0;
    TEventNote m_longestSinceBeat;

    std::thread m_control;
    std::atomic<bool> m_controlStop{false};

    mutable std::mutex m_mutex;
    TSoakPhase m_phase = TSoakPhase::Ramp;
    qint64 m_phaseStartCpuNs = 0;
    double m_phaseStartAt = 0;
    std::vector<TPhaseFigures> m_figures;
};

// The application object, timing the events of its own thread for the probe.
class TProbedApplication final : public QApplication
{
public:
    TProbedApplication(int &argc, char **argv);
    void setProbe(TSoakProbe *probe) { m_probe = probe; }
    bool notify(QObject *receiver, QEvent *event) override;

private:
    TSoakProbe *m_probe = nullptr;
    QThread *m_windowThread;
    int m_depth = 0;
};

// CPU time of the calling thread, and of the window's thread from any thread.
qint64 ThreadCpuNs();
// Context switches of the calling thread so far.
void ThreadSwitches(long &waits, long &preempted);
void RememberWindowThreadClock();
qint64 WindowThreadCpuNs();
