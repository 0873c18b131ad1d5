#pragma once

#include <QString>
#include <QTime>

// A note for a row's tooltip: the wall-clock time, a dash and the words
// ("12:03:10 — HTTP 503"). Any thread.
QString TimedNote(const QTime &at, const QString &words);
