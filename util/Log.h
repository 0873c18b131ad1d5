// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QLoggingCategory>
#include <QString>

// The traces: one logging category per folder ("quorvex.util", "quorvex.net",
// ... "quorvex.app"), each declared in its folder's Log.h and used by that
// folder only. Each error that is dropped, or turned into a short text for
// the user, leaves its cause there: qCWarning for what failed, qCInfo for
// what the program's own rules refused. All of them are off by default,
// warnings too, so a normal run prints nothing; QT_LOGGING_RULES switches
// them on ("quorvex.*=true", see docs/DEVELOPING.md). Any thread may trace.

// The level a category is created with. Qt enables a category for its level
// and the more severe ones; the program writes no fatal message, so a
// category created at QtFatalMsg prints nothing until a rule enables it.
inline constexpr QtMsgType TracesOffByDefault = QtFatalMsg;

Q_DECLARE_LOGGING_CATEGORY(lcUtil)

// Writes "<what> <subject>: <the exception being handled>" as a warning of
// category: a TError's message, a std::exception's what(), or that the
// exception is of no known type. Called only inside a catch block. Never
// throws, so a catch that traces an exhausted memory does not end in a second
// exception; costs nothing while the category's warnings are off.
void TraceCaught(const QLoggingCategory &category, const char *what,
                 const QString &subject = QString()) noexcept;
