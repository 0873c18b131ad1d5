// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <array>
#include <optional>

#include <QString>
#include <QStringList>

#include "util/TickCount.h"

// What the desktop is told about, outside the window.
enum class TNoticeKind {
    ThreadGone,     // a thread's page answered 404 or 410
    PictureGivenUp, // a picture refused for good
    ThreadFailing,  // a thread whose checks keep failing
};

// One desktop notification, in plain text (the sink escapes it for a
// server that reads markup).
struct TNotice
{
    QString Title;
    QString Body;
    // The notice tells the previous one's news too and takes its place on
    // the screen, where the sink can update a notification in place.
    bool ReplacesPrevious = false;
};

// Where notices are shown: the desktop's notification service, or the tray
// icon's balloon.
class TNoticeSink
{
public:
    virtual ~TNoticeSink() = default;
    // True when the notice stays on the screen, to be updated in place, until
    // the sink reports it closed (TNoticeBatch::PreviousClosed); false when it
    // cannot be updated (a balloon) or was not shown.
    virtual bool Show(const TNotice &notice) = 0;
};

// Coalesces news into few notifications. A piece of news waits SettleMs, so a
// burst (many threads gone in one round of checks) is one notification, and
// no notification follows the previous one sooner than MinGapMs. While the
// previous one is still on the screen (the sink has not said it closed, and
// it was shown less than OnScreenMs ago), the next replaces it and tells the
// news of both; else the next starts afresh.
//
// Bounded whatever comes: each kind counts its news and names at most
// NamesShown subjects, each cut to NameChars characters, so a notice's body
// is at most three lines of about 200 characters.
//
// Threading: one thread, the owner's (the window's); the clock may be any.
class TNoticeBatch final
{
public:
    TNoticeBatch(TClock clock, TNoticeSink &sink);
    Q_DISABLE_COPY_MOVE(TNoticeBatch)

    static constexpr quint32 SettleMs = 1000;
    static constexpr quint32 MinGapMs = 5000;
    static constexpr quint32 OnScreenMs = 30000;
    static constexpr int NamesShown = 3;
    static constexpr int NameChars = 40;

    // News about subject (a thread's name as its row shows it).
    void Add(TNoticeKind kind, const QString &subject);
    // Shows the notice that is due, if any: called often (the status tick).
    void Tick();
    // The previous notice left the screen (timed out, or the user closed it).
    void PreviousClosed() { m_previousOnScreen = false; }

    // The notice for news, as Tick shows it. Pure.
    struct TNews
    {
        struct TOfKind
        {
            qsizetype Count = 0;
            QStringList Names;      // distinct, at most NamesShown, each cut to NameChars
            bool MoreNames = false; // other subjects besides those named

            // Names a subject (already cut), or counts it among the others.
            void AddName(const QString &name);
        };
        std::array<TOfKind, 3> Kinds;
        bool IsEmpty() const;
        void Add(TNoticeKind kind, const QString &subject);
        void Add(const TNews &other);
    };
    static QString BodyOf(const TNews &news);

private:
    const TClock m_clock;
    TNoticeSink &m_sink;
    TNews m_pending;
    quint32 m_firstPendingAt = 0;
    // The news the notice on the screen tells.
    TNews m_shown;
    std::optional<quint32> m_lastShownAt;
    bool m_previousOnScreen = false;
};
