// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

// What the viewer's benchmarks share: the main window opened with its
// picture panel at a given size, and what they watch in their own process,
// its memory (/proc/self/status) and the window's event loop. Window's
// thread only.

#include <algorithm>
#include <functional>
#include <mutex>

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QScrollArea>
#include <QStringList>
#include <QTimer>

#include "app/mUnit.h"
#include "core/PreviewList.h"

// Runs the event loop for ms milliseconds.
inline void runLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Resets the process's peak memory to what it holds now.
inline void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Watches the event loop: the longest time between two turns of a 1 ms
// timer, and how many gaps were longer than a frame (16 ms).
class TStallWatch
{
public:
    TStallWatch()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            const qint64 gap = m_since.restart();
            m_longest = std::max(m_longest, gap);
            m_overFrame += gap > 16 ? 1 : 0;
        });
        m_since.start();
        m_ticker.start();
    }
    qint64 longestMs() const { return m_longest; }
    int overFrame() const { return m_overFrame; }
    void reset()
    {
        m_longest = 0;
        m_overFrame = 0;
        m_since.restart();
    }

private:
    QTimer m_ticker;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
    int m_overFrame = 0;
};

// Calls onPaint as each paint of a widget begins: the widget then draws what
// it holds at that moment. A 0 ms timer started there runs once the paint
// has ended.
class TPaintWatch final : public QObject
{
public:
    TPaintWatch(QWidget *widget, std::function<void()> onPaint) : m_widget(widget), m_onPaint(std::move(onPaint))
    {
        widget->installEventFilter(this);
    }
    ~TPaintWatch() override { m_widget->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint)
            m_onPaint();
        return false;
    }

private:
    QWidget *m_widget;
    std::function<void()> m_onPaint;
};

// The main window shown, its picture panel resized to panel, with entries
// in its preview queue.
// Where the bench's windows keep their settings: a temporary file the bench
// names before it opens one.
inline TRunOptions BenchRunOptions;

inline TmainForm *OpenBenchWindow(const QSize &panel, const QStringList &entries)
{
    auto *form = new TmainForm(BenchRunOptions);
    form->show();
    runLoop(300);
    form->resize(form->size() - form->PicPanel->size() + panel);
    runLoop(300);
    for (const QString &entry : entries)
        PreviewList.Append(entry);
    return form;
}
