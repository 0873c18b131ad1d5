// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The server's file name on any header text. The input is read twice: as
// UTF-8, the way the client hands the Content-Disposition value on, and as raw
// UTF-16 units (any QString, lone surrogates included). For each:
//  - ContentDispositionName agrees with a reading written here from its
//    contract, has a value exactly when "filename=" occurs, and its name holds
//    no slash or backslash, so it never leads out of its folder;
//  - IsPlainServerName agrees with a predicate written here, on the name and
//    on the whole text; a name it accepts is no "." or "..", starts with no
//    dot, holds no control character, slash or NUL, and encodes to a
//    non-empty file name of one path component.

#include <cstdint>
#include <optional>

#include <QFile>
#include <QString>
#include <QStringView>

#include "download/PartFile.h"
#include "download/PictureNames.h"
#include "net/ResponseRules.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

bool IsBlank(QChar c)
{
    return c.isSpace();
}

// The contract: the text after the first "filename=", blanks skipped; between
// quotes when it starts with one (to the end when the quote never closes),
// else up to ';' and trimmed; then only what follows the last slash or
// backslash.
std::optional<QString> ReferenceName(const QString &header)
{
    const QString key = QStringLiteral("filename=");
    qsizetype at = -1;
    for (qsizetype i = 0; i + key.size() <= header.size() && at < 0; ++i)
        if (QStringView(header).sliced(i, key.size()) == key)
            at = i;
    if (at < 0)
        return std::nullopt;
    qsizetype p = at + key.size();
    while (p < header.size() && IsBlank(header[p]))
        ++p;
    QString name;
    if (p < header.size() && header[p] == u'"') {
        for (++p; p < header.size() && header[p] != u'"'; ++p)
            name += header[p];
    } else {
        for (; p < header.size() && header[p] != u';'; ++p)
            name += header[p];
        name = name.trimmed();
    }
    QString last;
    for (QChar c : name) {
        if (c == u'/' || c == u'\\')
            last.clear();
        else
            last += c;
    }
    return last;
}

bool ReferencePlain(const QString &name)
{
    if (name.isEmpty() || name == QStringLiteral("file.dat") || name[0] == u'.')
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u <= 0x9f) || u == u'/')
            return false;
    }
    // No format character (bidi controls, zero-width marks, tags), also
    // beyond the BMP.
    for (char32_t u : name.toUcs4())
        if (QChar::category(u) == QChar::Other_Format)
            return false;
    return true;
}

void Check(const QString &header)
{
    const std::optional<QString> name = ContentDispositionName(header);
    FUZZ_CHECK(name == ReferenceName(header), "the name differs from the reference reading");
    FUZZ_CHECK(name.has_value() == header.contains(QStringLiteral("filename=")),
               "a name without \"filename=\", or none with it");

    FUZZ_CHECK(IsPlainServerName(header) == ReferencePlain(header), "plain-name test differs on the header");
    if (!name)
        return;
    FUZZ_CHECK(!name->contains(u'/') && !name->contains(u'\\'), "a slash or backslash in the name");

    const bool plain = IsPlainServerName(*name);
    FUZZ_CHECK(plain == ReferencePlain(*name), "plain-name test differs on the name");
    if (plain) {
        FUZZ_CHECK(*name != QStringLiteral(".") && *name != QStringLiteral(".."),
                   "a plain name that is a dot entry");
        FUZZ_CHECK(!IsTemporaryFileName(*name), "a plain name of the temporary pattern");
        const QByteArray bytes = QFile::encodeName(*name);
        FUZZ_CHECK(!bytes.isEmpty() && !bytes.contains('/') && !bytes.contains('\0') &&
                       !bytes.startsWith('.'),
                   "a plain name that is no single file name on disk");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Check(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    Check(QStringView(reinterpret_cast<const char16_t *>(data), qsizetype(size / 2)).toString());
    return 0;
}
