// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The INI reader and writer on any bytes. An input is
//     section NUL key NUL value NUL file
// (a missing field is empty). The file is written to disk, the key is
// written into it, and then:
//  - a name or value that no line can hold is refused and the file stays as it was;
//  - otherwise the value reads back equal, from memory and from the disk;
//  - only bytes of one line of the old file changed: the new file is the old
//    one with the key's value replaced inside its line, or with lines added;
//  - the other keys of the section, and key "1" of every section probed, read
//    as before; so do the keys of the file's first section when its name is
//    not the written one (names compared here on their own terms: the bytes
//    they are written as, blanks around them left out, A to Z as a to z);
//  - writing the same key again changes nothing;
//  - two keys written at once (the fuzzed one and "1" or "2") both read back,
//    and the other keys stay.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <QByteArray>
#include <QString>

#include "tests/fuzz/FuzzSupport.h"
#include "util/Errors.h"
#include "util/FileNames.h"
#include "util/IniFile.h"

namespace {

QByteArrayView TakeField(QByteArrayView &input)
{
    const qsizetype end = input.indexOf('\0');
    if (end < 0) {
        const QByteArrayView field = input;
        input = {};
        return field;
    }
    const QByteArrayView field = input.first(end);
    input = input.sliced(end + 1);
    return field;
}

// Some keys that other lines of the file may hold.
const char *const OtherKeys[] = {"1", "2", "a", "k", "", "Key"};

bool HoldsLineBreak(QByteArrayView bytes)
{
    return bytes.contains('\n') || bytes.contains('\r');
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

QByteArrayView TrimmedBlanks(QByteArrayView bytes)
{
    while (!bytes.isEmpty() && IsBlank(bytes.front()))
        bytes = bytes.sliced(1);
    while (!bytes.isEmpty() && IsBlank(bytes.back()))
        bytes.chop(1);
    return bytes;
}

// Whether two names are one name to an INI file.
bool SameName(const QString &a, const QString &b)
{
    const auto folded = [](const QString &name) {
        QByteArray bytes = TrimmedBlanks(EncodeFileName(name)).toByteArray();
        for (char &c : bytes) {
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        }
        return bytes;
    };
    return folded(a) == folded(b);
}

// The name of the file's first section, or nothing.
std::optional<QString> FirstSection(QByteArrayView text)
{
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    while (!text.isEmpty()) {
        qsizetype end = 0;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        const QByteArrayView line = TrimmedBlanks(text.first(end));
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            return DecodeFileName(TrimmedBlanks(line.sliced(1, (close < 0 ? line.size() : close) - 1)));
        }
        text = text.sliced(std::min(end + 1, text.size()));
    }
    return std::nullopt;
}

// The probe keys of a section, as they read now.
QList<QString> KeysOf(const TIniFile &reader, const QString &section)
{
    QList<QString> values;
    for (const char *other : OtherKeys)
        values.append(reader.ReadString(section, QString::fromLatin1(other), QStringLiteral("\x01none")));
    return values;
}

// The probe keys that were not written read as they did before.
void CheckOtherKeys(const QString &path, const QString &section, const QStringList &written,
                    const QList<QString> &before)
{
    const TIniFile reader(path);
    const bool paths = SameName(section, QStringLiteral("Paths"));
    qsizetype n = 0;
    for (const char *other : OtherKeys) {
        const QString name = QString::fromLatin1(other);
        const bool same = std::any_of(written.begin(), written.end(),
                                      [&](const QString &key) { return SameName(name, key); });
        if (!same)
            FUZZ_CHECK(reader.ReadString(section, name, QStringLiteral("\x01none")) == before[n],
                       "another key of the section changed");
        if (!same || !paths)
            FUZZ_CHECK(reader.ReadString(QStringLiteral("Paths"), name, QString()) == before[n + 1],
                       "a key of another section changed");
        n += 2;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString section = DecodeFileName(TakeField(input));
    const QString key = DecodeFileName(TakeField(input));
    const QString value = DecodeFileName(TakeField(input));
    const QByteArray before = input.toByteArray();

    const QString path = FuzzFilePath("fuzz.ini");
    FuzzWriteFile(path, before);

    // The file's first section, when it is not the written one, keeps its keys.
    std::optional<QString> first = FirstSection(before);
    if (first && SameName(*first, section))
        first.reset();
    QList<QString> firstBefore;
    QList<QString> othersBefore;
    {
        const TIniFile reader(path);
        for (const char *other : OtherKeys) {
            othersBefore.append(
                reader.ReadString(section, QString::fromLatin1(other), QStringLiteral("\x01none")));
            othersBefore.append(
                reader.ReadString(QStringLiteral("Paths"), QString::fromLatin1(other), QString()));
        }
        if (first)
            firstBefore = KeysOf(reader, *first);
    }

    TIniFile ini(path);
    try {
        ini.StageString(section, key, value);
        ini.UpdateFile();
    } catch (const TError &) {
        FUZZ_CHECK(FuzzReadFile(path) == before, "a refused key changed the file");
        const QByteArray sectionBytes = EncodeFileName(section);
        const QByteArray keyBytes = EncodeFileName(key);
        FUZZ_CHECK(HoldsLineBreak(sectionBytes) || HoldsLineBreak(keyBytes) ||
                       HoldsLineBreak(EncodeFileName(value)) || sectionBytes.contains(']') ||
                       keyBytes.contains('=') || keyBytes.trimmed().startsWith('[') ||
                       keyBytes.trimmed().startsWith(';') || keyBytes.trimmed().startsWith('#'),
                   "a key refused without a reason");
        return 0;
    }
    const QByteArray after = FuzzReadFile(path);

    FUZZ_CHECK(ini.ReadString(section, key, QStringLiteral("\x01none")) == value,
               "value read back from memory");
    FUZZ_CHECK(TIniFile(path).ReadString(section, key, QStringLiteral("\x01none")) == value,
               "value read back from the disk");

    // Only one line changed: what differs between the two files lies inside
    // one line of the old file, and the old bytes all stay in order.
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(before.size(), after.size());
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const QByteArrayView oldMiddle = QByteArrayView(before).sliced(prefix, before.size() - prefix - suffix);
    const QByteArrayView newMiddle = QByteArrayView(after).sliced(prefix, after.size() - prefix - suffix);
    FUZZ_CHECK(!HoldsLineBreak(oldMiddle), "bytes outside the key's line changed");
    FUZZ_CHECK(oldMiddle.isEmpty() || !HoldsLineBreak(newMiddle), "a replaced value spans lines");

    CheckOtherKeys(path, section, {key}, othersBefore);
    FUZZ_CHECK(!first || KeysOf(TIniFile(path), *first) == firstBefore, "a key of the first section changed");

    ini.StageString(section, key, value);
    ini.UpdateFile();
    FUZZ_CHECK(FuzzReadFile(path) == after, "writing the same value again changed the file");

    // Two keys at once, as the close writes them (one of them "1" or "2",
    // which the file may hold or not): both read back, the others stay.
    FuzzWriteFile(path, before);
    const QString second =
        SameName(key, QStringLiteral("1")) ? QStringLiteral("2") : QStringLiteral("1");
    const QString secondValue = value + QStringLiteral("/2");
    TIniFile batch(path);
    batch.StageString(section, key, value);
    batch.StageString(section, second, secondValue);
    batch.UpdateFile();
    const TIniFile reader(path);
    FUZZ_CHECK(reader.ReadString(section, key, QStringLiteral("\x01none")) == value,
               "first of two keys read back");
    FUZZ_CHECK(reader.ReadString(section, second, QStringLiteral("\x01none")) == secondValue,
               "second of two keys read back");
    CheckOtherKeys(path, section, {key, second}, othersBefore);
    FUZZ_CHECK(!first || KeysOf(reader, *first) == firstBefore, "a key of the first section changed");
    return 0;
}
