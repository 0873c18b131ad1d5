// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <stdexcept>

#include <QString>

// An error that ends a user command. The window's handlers catch it and show
// its message in the standard error box; workers never let one escape.
class TError : public std::runtime_error
{
public:
    explicit TError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};
