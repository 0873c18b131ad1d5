// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QString>

class QTranslator;

// The program's texts in the user's language on any thread, workers
// included, without the application object: a worker may still be ending
// while the application object goes at exit, and QCoreApplication::translate
// reads that object. The window's own texts use tr() as usual. lupdate knows
// Translated as an alias of translate (translations/CMakeLists.txt).

// The translation workers use from now on; main's thread, once, before any
// worker starts. translator must live until the process ends; null (as in the
// tests) keeps the English of the sources.
void SetWorkerTranslator(const QTranslator *translator);

// sourceText of context translated, or as it is when there is no
// translation. Any thread.
QString Translated(const char *context, const char *sourceText);
