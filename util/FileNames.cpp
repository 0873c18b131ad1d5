// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/FileNames.h"

#include <cerrno>
#include <cstdlib>

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/Log.h"

namespace {

// Turns file names from the system's bytes into QString and back without losing bytes that are not
// UTF-8, and asks the file system by those bytes. DecodeFileName writes an undecodable byte as a
// lone low surrogate, U+DC80 to U+DCFF, and EncodeFileName turns that unit back into the byte, so
// a decoded name still leads to its file. The path functions below encode their text first for
// that reason, and the URL functions percent-encode the same bytes where Qt's own conversion could
// not carry them.
constexpr char16_t EscapeBase = 0xDC00; // U+DC00 + byte stands for an undecodable byte

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at data[at], or 0 when the byte there
// starts none (RFC 3629: no overlong forms, no surrogates, nothing beyond
// U+10FFFF). *codePoint receives its value.
qsizetype ValidSequence(const unsigned char *data, qsizetype size, qsizetype at, char32_t *codePoint)
{
    const unsigned char lead = data[at];
    qsizetype length;
    char32_t value;
    char32_t lowest;
    // C0 and C1 could only begin overlong forms, and F5 and above only values beyond U+10FFFF, so
    // neither counts as a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (size - at < length)
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        if (!IsContinuation(data[at + i]))
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (data[at + i] & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 gives 0, F4 90 80 80 gives 0x110000.
    // ED B2 80 would give U+DC80, the very unit that stands for the byte 80, and would come back
    // as one byte instead of three.
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}

// Follows links, so a dangling one gives null like any other failure. Returning info lets callers
// test the result and read it in one condition.
struct stat *StatOf(const QString &path, struct stat *info)
{
    const QByteArray bytes = EncodeFileName(path);
    return ::stat(bytes.constData(), info) == 0 ? info : nullptr;
}

} // namespace

QString DecodeFileName(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    QString text(size, Qt::Uninitialized); // never more units than bytes
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    qsizetype used = 0;
    for (qsizetype at = 0; at < size;) {
        const unsigned char byte = data[at];
        if (byte < 0x80) {
            out[used++] = byte;
            ++at;
            continue;
        }
        char32_t codePoint = 0;
        const qsizetype length = ValidSequence(data, size, at, &codePoint);
        if (length == 0) {
            // Only this one byte is escaped and the next is looked at afresh: C3 41 becomes U+DCC3
            // and "A".
            out[used++] = char16_t(EscapeBase + byte);
            ++at;
        } else if (codePoint < 0x10000) {
            out[used++] = char16_t(codePoint);
            at += length;
        } else {
            // Four bytes give two units: still no more units than bytes.
            out[used++] = QChar::highSurrogate(codePoint);
            out[used++] = QChar::lowSurrogate(codePoint);
            at += length;
        }
    }
    text.truncate(used);
    return text;
}

// Undoes DecodeFileName exactly. The other way round need not hold: U+DCC3 U+DCA9 gives the bytes
// C3 A9, which decode as U+00E9.
QByteArray EncodeFileName(QStringView name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    const char16_t *units = name.utf16();
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        char32_t codePoint = unit;
        if (unit < 0x80) {
            bytes.append(char(unit));
            continue;
        }
        // Pairs come before escapes because a pair's low half may lie in the escape range: U+10080
        // is D800 DC80, and its second unit must not become the byte 80.
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            codePoint = QChar::surrogateToUcs4(unit, units[++i]);
        } else if (unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF) {
            bytes.append(char(unit - EscapeBase));
            continue;
        } else if (QChar::isSurrogate(unit)) {
            // Any other lone surrogate has no UTF-8 form; it becomes U+FFFD, so such a name is not
            // kept.
            codePoint = QChar::ReplacementCharacter;
        }
        if (codePoint < 0x800) {
            bytes.append(char(0xC0 | (codePoint >> 6)));
        } else if (codePoint < 0x10000) {
            bytes.append(char(0xE0 | (codePoint >> 12)));
            bytes.append(char(0x80 | ((codePoint >> 6) & 0x3F)));
        } else {
            bytes.append(char(0xF0 | (codePoint >> 18)));
            bytes.append(char(0x80 | ((codePoint >> 12) & 0x3F)));
            bytes.append(char(0x80 | ((codePoint >> 6) & 0x3F)));
        }
        // The last continuation byte, shared by all three lengths: U+00E9 gives C3 above and A9
        // here.
        if (codePoint >= 0x80)
            bytes.append(char(0x80 | (codePoint & 0x3F)));
    }
    return bytes;
}

bool IsFolder(const QString &path)
{
    struct stat info;
    return StatOf(path, &info) && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const QString &path)
{
    struct stat info;
    return StatOf(path, &info) && S_ISREG(info.st_mode);
}

bool IsNonEmptyFile(const QString &path)
{
    struct stat info;
    return StatOf(path, &info) && S_ISREG(info.st_mode) && info.st_size > 0;
}

// Stops at the first folder that cannot be made; those made before it stay.
bool MakeFolders(const QString &path)
{
    const QByteArray bytes = EncodeFileName(path);
    if (bytes.isEmpty())
        return false;
    // Each parent from the top down, then the folder itself. A folder that is
    // there already is no failure (mkdir may say so with EACCES or EROFS too).
    const auto make = [](const QByteArray &folder) {
        if (::mkdir(folder.constData(), 0777) == 0)
            return true;
        // Kept now, since the stat below may overwrite errno before the warning is written.
        const int error = errno;
        struct stat info;
        if (::stat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            return true;
        qCWarning(lcUtil) << "cannot make the folder" << folder << "-" << qt_error_string(error);
        return false;
    };
    // Starting at 1 skips the root's slash, and a slash after another is passed over: "/a//b"
    // makes "/a", then "/a//b".
    for (qsizetype slash = bytes.indexOf('/', 1); slash >= 0; slash = bytes.indexOf('/', slash + 1)) {
        if (bytes[slash - 1] != '/' && !make(bytes.left(slash)))
            return false;
    }
    return make(bytes);
}

bool OpenForReading(QFile &file, const QString &path)
{
    const QByteArray bytes = EncodeFileName(path);
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the
    // descriptor blocks again once it is known to be a regular file.
    const int fd = ::open(bytes.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info;
    // Asked of the descriptor, not the path, so the file checked is the one read. A folder can be
    // opened read-only too and is turned away here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    // Once this succeeds, file owns the descriptor and closes it.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

QUrl FileUrl(const QString &path)
{
    QByteArray bytes = EncodeFileName(path);
    if (!bytes.startsWith('/')) {
        char *here = ::getcwd(nullptr, 0);
        if (here) {
            bytes.prepend(QByteArray(here) + '/');
            ::free(here);
        }
    }
    // Slashes stay as separators; a byte FF becomes %FF and a literal percent sign %25, so the URL
    // carries the exact bytes.
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

// Skips whole pairs as EncodeFileName does, so a character beyond U+FFFF is not mistaken for an
// escaped byte.
bool HoldsRawBytes(QStringView name)
{
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = name[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(name[i + 1].unicode()))
            ++i; // a pair: one code point beyond U+FFFF
        else if (unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF)
            return true;
    }
    return false;
}

QUrl LocalFileUrl(const QString &path)
{
    return HoldsRawBytes(path) ? FileUrl(path) : QUrl::fromLocalFile(path);
}
