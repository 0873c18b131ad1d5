// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/Translated.h"

#include <atomic>

#include <QTranslator>

namespace {

std::atomic<const QTranslator *> WorkerTranslator{nullptr};

} // namespace

void SetWorkerTranslator(const QTranslator *translator)
{
    WorkerTranslator.store(translator, std::memory_order_release);
}

QString Translated(const char *context, const char *sourceText)
{
    if (const QTranslator *translator = WorkerTranslator.load(std::memory_order_acquire)) {
        QString text = translator->translate(context, sourceText);
        if (!text.isNull())
            return text;
    }
    return QString::fromUtf8(sourceText);
}
