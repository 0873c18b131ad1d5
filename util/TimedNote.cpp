#include "util/TimedNote.h"

QString TimedNote(const QTime &at, const QString &words)
{
    return at.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" \u2014 ") + words;
}
