// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

class QMimeData;

// Links handed to the program from outside: dropped on the window, given on
// the command line, or sent by a later start over the hand-over socket
// (app/LinkHandover.h). What comes in is bounded here, in this one place; a
// hand-over beyond a bound is refused whole (the drop refused, a usage error,
// the message dropped), never cut short. Which links are thread URLs is the
// add command's rule (http or https with a host, util/WebSchemes.h), applied
// when the links reach the add dialog. Pure; any thread (a QMimeData on the
// thread that owns it).

// At most this many links in one hand-over.
inline constexpr int MaxHandedLinks = 100;
// At most this many characters (UTF-16 units) in one link.
inline constexpr int MaxHandedLinkLength = 2048;
// At most this many bytes of a drop's text: a list of links with its
// comments, or plain text with links in it.
inline constexpr qsizetype MaxDroppedTextBytes = 1024 * 1024;
// At most this many bytes in one message on the hand-over socket: every link
// at its longest in UTF-8, each with its end.
inline constexpr qsizetype MaxHandoverMessageBytes = MaxHandedLinks * (3 * MaxHandedLinkLength + 1);
// At most this many connections to the hand-over socket at once; more are
// closed at once.
inline constexpr int MaxHandoverConnections = 4;
// A connection that has not sent its whole message this long after it came
// is closed.
inline constexpr int HandoverMessageWaitMs = 2000;
// How long a later start waits for the running copy's answer.
inline constexpr int HandoverAnswerWaitMs = 5000;
// At most this many hand-overs wait for the add dialog while it is open; more
// are dropped.
inline constexpr int MaxWaitingHandovers = 8;

// Which bound a list of links breaks, if any.
enum class TLinkBound {
    Kept,
    TooManyLinks,
    LinkTooLong,
};
TLinkBound CheckLinkBounds(const QStringList &links);

// The links of a text/uri-list (RFC 2483): one a line, lines starting with
// '#' are comments, blank lines and the blanks around a link are left out.
QStringList LinksOfUriList(QByteArrayView list);

// The links in plain text: each word (between blanks and line breaks) that
// starts with a scheme and "//" ("https://", "ftp://"); other words are none.
QStringList LinksInText(QStringView text);

// Whether text starts with a URL scheme and its colon ("https:", "file:").
bool HasUrlScheme(QStringView text);

// The links a drag or drop carries, in order: its text/uri-list when it has
// one, else the links in its plain text. Empty when it has none, or breaks a
// bound (over MaxDroppedTextBytes, or CheckLinkBounds).
QStringList DroppedLinks(const QMimeData &data);
