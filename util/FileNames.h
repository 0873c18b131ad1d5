// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QUrl>

class QFile;

// A file name on Linux is a string of bytes; the program carries names and
// paths as QString (the recent folders, the add dialog, the thread records).
// Qt's own mapping (QFile::decodeName/encodeName) turns every byte that is not
// UTF-8 into U+FFFD and that back into EF BF BD, so a folder named in an
// 8-bit code page ("\xC4rger") is lost, and QDir::mkpath makes another folder
// ("\xEF\xBF\xBDrger") in its place. The mapping here keeps each such byte as
// a lone surrogate U+DC80..U+DCFF instead, so every byte string survives the
// way through a QString and back.

// The bytes read as UTF-8; each byte that does not belong to a valid UTF-8
// sequence (a stray byte, an overlong form, an encoded surrogate, a cut
// sequence) becomes U+DC00 + byte. Nothing is dropped: a leading EF BB BF
// gives U+FEFF.
QString DecodeFileName(QByteArrayView bytes);

// The inverse of DecodeFileName: EncodeFileName(DecodeFileName(b)) == b for
// every b. U+DC80..U+DCFF give back their byte; any other lone surrogate
// (none comes from DecodeFileName) becomes U+FFFD's bytes, as in Qt.
QByteArray EncodeFileName(QStringView name);

// Qt's file classes cannot reach a path that is not UTF-8 (see above); these
// ask the system with the bytes of EncodeFileName. Links are followed.
bool IsFolder(const QString &path);
bool IsRegularFile(const QString &path);
// A regular file with at least one byte: a picture that is there. A power cut
// can leave an empty file under a picture's name; it stands for nothing.
bool IsNonEmptyFile(const QString &path);

// Creates the folder and its missing parents, like QDir::mkpath (a relative
// path starts at the working folder). True when a folder is there afterwards.
bool MakeFolders(const QString &path);

// Opens an existing regular file for reading; file keeps the descriptor and
// closes it. Anything else under the name (a FIFO, a device, a folder) is
// refused without blocking, even one swapped in after a look at the name.
// file.fileName() stays empty.
bool OpenForReading(QFile &file, const QString &path);

// A file:// URL naming the path's own bytes, for QDesktopServices::openUrl
// (QUrl::fromLocalFile would encode an escaped byte as three other bytes).
QUrl FileUrl(const QString &path);

// True when the name holds a byte that is not UTF-8 (an escape U+DC80..U+DCFF
// that is no half of a pair): Qt's own file classes name another file then.
bool HoldsRawBytes(QStringView name);

// The URL the desktop is asked to open for a local path: QUrl::fromLocalFile's
// for a name Qt can reach (so such URLs stay as they always were), FileUrl's
// for one that holds raw bytes.
QUrl LocalFileUrl(const QString &path);
