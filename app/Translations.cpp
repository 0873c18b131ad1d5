// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/Log.h"
#include "util/Translated.h"

bool InstallTranslations(const QLocale &locale, const QStringList &folders)
{
    auto *qt = new QTranslator(QCoreApplication::instance());
    if (!qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(qt))
        delete qt;

    // The program's own translation stays until the process ends: workers
    // still ending at exit read it after the application object has gone.
    for (const QString &folder : folders) {
        auto *own = new QTranslator;
        if (own->load(locale, QStringLiteral("quorvex"), QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(own)) {
            SetWorkerTranslator(own);
            return true;
        }
        delete own;
    }
    qCInfo(lcApp) << "no translation of the program for" << locale.name() << "in" << folders;
    return false;
}

QStringList ProgramTranslationFolders()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    return {programFolder + QStringLiteral("/translations"),
            programFolder + QStringLiteral("/../share/quorvex/translations")};
}
