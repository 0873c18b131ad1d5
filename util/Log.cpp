// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/Log.h"

#include <exception>

#include "util/Errors.h"

Q_LOGGING_CATEGORY(lcUtil, "quorvex.util", TracesOffByDefault)

namespace {

// The exception being handled, in words.
QString caughtText()
{
    try {
        throw;
    } catch (const TError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("an exception of no known type");
    }
}

} // namespace

void TraceCaught(const QLoggingCategory &category, const char *what, const QString &subject) noexcept
{
    if (!category.isWarningEnabled())
        return;
    try {
        QString line = QString::fromUtf8(what);
        if (!subject.isEmpty())
            line += QLatin1Char(' ') + subject;
        qCWarning(category).noquote() << line + QStringLiteral(": ") + caughtText();
    } catch (...) {
        // No memory even for the trace: the error stays dropped, as without it.
    }
}
