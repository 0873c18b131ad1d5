#pragma once

#include <QByteArray>

// bytes as gzip writes them (Content-Encoding: gzip), made by the system's
// gzip, which every Debian system has. Any thread.
QByteArray Gzip(const QByteArray &bytes);
