// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include <csignal>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/Errors.h"
#include "util/FileLock.h"
#include "util/FileNames.h"
#include "util/IniFile.h"

namespace {

// The section that holds the recent folders, under keys named by number. Names match in any ASCII
// case, so the tests also reach it as "PATHS" and find it as [pATHS].
const QString paths = QStringLiteral("Paths");

// Opens without the Text flag, so the bytes land as given and CR, LF and CR LF stay what the test
// wrote. WriteOnly cuts an existing file to nothing first. A failed check here records the failure
// but returns only from this helper, not from the test that called it.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Gives an empty array both for an empty file and for one that cannot be opened. Tests that must
// tell the two apart ask QFile::exists as well.
QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The recent folders as the program loads them: keys 1 to 15 in order, empty ones skipped.
QStringList LoadFolders(const TIniFile &ini)
{
    QStringList folders;
    // A gap does not end the loop, so the position in the list is not the key number: keys 1, 3
    // and 16 give two folders, from keys 1 and 3, and key 16 is never asked for.
    for (int n = 1; n <= 15; ++n) {
        // With an empty default, a key that is not there and a key without a value look the same
        // and are both skipped.
        const QString folder = ini.ReadString(paths, QString::number(n), QString());
        if (!folder.isEmpty())
            folders.append(folder);
    }
    return folders;
}

// Sets one key and writes the file at once.
void WriteOne(TIniFile &ini, const QString &section, const QString &key, const QString &value)
{
    // StageString throws TError for a name or value that no line can hold, so UpdateFile is then
    // not reached and the file stays as it is.
    ini.StageString(section, key, value);
    ini.UpdateFile();
}

// Works through a new TIniFile each time, as a fresh start of the program would, so nothing
// remembered from an earlier write can help it find the key.
void WriteOne(const QString &path, const QString &section, const QString &key, const QString &value)
{
    TIniFile ini(path);
    WriteOne(ini, section, key, value);
}

// The recent folders saved one key at a time: key i+1 for entry i.
void SaveFolders(TIniFile &ini, const QStringList &folders)
{
    // Keys above the number of folders are not touched: saving three folders over keys 1 to 5
    // leaves 4 and 5 with their old values. Each key is an update of its own, so one call reads
    // and writes the file several times.
    for (qsizetype i = 0; i < folders.size(); ++i)
        WriteOne(ini, paths, QString::number(i + 1), folders[i]);
}

// Windows paths with ';' and ',', a comment, sections before and after, CRLF line ends.
const QByteArray windowsFile = "; Quorvex settings\r\n"
                               "[Window]\r\n"
                               "Left=10\r\n"
                               "\r\n"
                               "[Paths]\r\n"
                               "1=C:\\pics\\foo\r\n"
                               "2=D:\\pics\\new\r\n"
                               "3 = E:\\a;b,c\\d \r\n"
                               "# older folders\r\n"
                               "4=\\\\server\\share\\pics, 2023\r\n"
                               "\r\n"
                               "[Other]\r\n"
                               "1=not a folder\r\n";

// What LoadFolders must give for windowsFile. The blanks around key 3 and its value are gone,
// while backslashes, ';' and ',' stay as they are, and key 1 of [Other] does not appear.
const QStringList windowsFolders = {
    QStringLiteral("C:\\pics\\foo"),
    QStringLiteral("D:\\pics\\new"),
    QStringLiteral("E:\\a;b,c\\d"),
    QStringLiteral("\\\\server\\share\\pics, 2023"),
};

} // namespace

// Checks TIniFile and TFileLock against real files, comparing bytes rather than only the values
// read back. Qt Test runs the private slots in the order they are declared; a slot named like a
// test plus _data fills a table, and the test then runs once per row. Tests sharing m_dir use file
// names of their own, and rows of one test reuse a name, so they write or remove the file first.
// Tests that list a whole folder, to find leftover files, make a temporary folder of their own.
class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void load_data();
    void load();
    void write_data();
    void write();
    void windowsPathsStayRaw();
    void keepsKeysWrittenByAnotherCopy();
    void writeFailure_data();
    void writeFailure();
    void valuesReadBackAsWritten_data();
    void valuesReadBackAsWritten();
    void namesReadBackAsWritten_data();
    void namesReadBackAsWritten();
    void refused_data();
    void refused();
    void eightBitNames_data();
    void eightBitNames();
    void stagedEightBitNamesStayApart();
    void stagedKeysWrittenAtOnce();
    void stagedKeysAtTheVeryEnd();
    void nothingStagedWritesNothing();
    void failedUpdateKeepsFileAndStagedKeys();
    void fullDiskLeavesFileWhole();
    void replacedFileKeepsPermissionsAndLinks();
    void lockOfAnotherCopy_data();
    void lockOfAnotherCopy();
    void lockFileRemovedUnderItsHolder();
    void stagedFromTheFileUnderTheLock();

private:
    // Shared by the tests and kept until the test object goes, so paths built in a _data slot are
    // still good when the rows run. Its content is deleted with it.
    QTemporaryDir m_dir;
};

// Each row gives the bytes of a file and the folders LoadFolders must find in them. The flag
// fileExists separates a missing file from an empty one, which have the same content here.
void TestIniFile::load_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("folders");

    QTest::newRow("no file") << false << QByteArray() << QStringList();
    QTest::newRow("empty file") << true << QByteArray() << QStringList();
    // Key 2 is missing and key 16 lies past the last one loaded, so neither adds an entry.
    QTest::newRow("keys 1, 3 and 16")
        << true << QByteArray("[Paths]\n1=/srv/one\n3=/srv/three\n16=/srv/sixteen\n")
        << QStringList{QStringLiteral("/srv/one"), QStringLiteral("/srv/three")};
    QTest::newRow("empty key 1") << true << QByteArray("[Paths]\n1=\n2=/srv/two\n")
                                 << QStringList{QStringLiteral("/srv/two")};
    // The first line stands before any section header and so belongs to no section; it must not be
    // taken for key 1 of [Paths].
    QTest::newRow("keys of other sections ignored")
        << true << QByteArray("1=/none\n[Other]\n1=/other\n[Paths]\n2=/srv/two\n[More]\n3=/more\n")
        << QStringList{QStringLiteral("/srv/two")};
    QTest::newRow("section name in another case") << true << QByteArray("[pATHS]\n1=/srv/one\n[Keys]\nk=v\n")
                                                  << QStringList{QStringLiteral("/srv/one")};
    QTest::newRow("whitespace around key and value trimmed")
        << true << QByteArray("  [ Paths ]  \n\t1 \t=  /srv/with space  \t\n")
        << QStringList{QStringLiteral("/srv/with space")};
    QTest::newRow("first matching key wins")
        << true << QByteArray("[Paths]\n1=/first\n1=/second\n") << QStringList{QStringLiteral("/first")};
    // Key 2 is looked for in the first [Paths] alone. It is not there, and the later [paths] is
    // not searched for it.
    QTest::newRow("only the first section of the name")
        << true << QByteArray("[Paths]\n1=/first\n[paths]\n2=/second\n")
        << QStringList{QStringLiteral("/first")};
    // The junk line has no equals sign, so it is no key, and it does not end the section either:
    // key 3 after it is still found.
    QTest::newRow("comments and other lines skipped")
        << true << QByteArray("[Paths]\n;1=/comment\n#2=/hash\njunk line\n3=/srv/three\n")
        << QStringList{QStringLiteral("/srv/three")};
    // The line is split at its first equals sign; the later ones belong to the value.
    QTest::newRow("equals sign inside the value")
        << true << QByteArray("[Paths]\n1=/srv/a=b\n") << QStringList{QStringLiteral("/srv/a=b")};
    QTest::newRow("UTF-8 text") << true << QByteArray("[Paths]\n1=/home/j\xC3\xBCrgen/Bilder\n")
                                << QStringList{QStringLiteral("/home/j\u00FCrgen/Bilder")};
    // The mark must come off before the first line is looked at, or that line would not begin with
    // a bracket and [Paths] would not be found.
    QTest::newRow("byte order mark") << true << QByteArray("\xEF\xBB\xBF[Paths]\r\n1=/srv/one\r\n")
                                     << QStringList{QStringLiteral("/srv/one")};
    QTest::newRow("no line end at the end")
        << true << QByteArray("[Paths]\n1=/srv/one") << QStringList{QStringLiteral("/srv/one")};
    // If a lone CR did not end a line, this whole file would be a single comment, as it begins
    // with a semicolon.
    QTest::newRow("CR-only line ends")
        << true << QByteArray("; old Mac\r[Other]\r1=/no\r[Paths]\r1=/a\r3=/c\r")
        << QStringList{QStringLiteral("/a"), QStringLiteral("/c")};
    QTest::newRow("CR-only, no line end at the end")
        << true << QByteArray("[Paths]\r1=/a\r2=/b")
        << QStringList{QStringLiteral("/a"), QStringLiteral("/b")};
    // CR LF must count as one line end, and a CR or LF by itself as one too, all within the same
    // file.
    QTest::newRow("all three line ends")
        << true << QByteArray("[Paths]\r\n1=/a\r2=/b\n3=/c\r\n")
        << QStringList{QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")};
    QTest::newRow("8-bit code page") << true << QByteArray("[Paths]\n1=/home/u/Bilder/\xC4rger\n")
                                     << QStringList{QStringLiteral("/home/u/Bilder/") + QChar(0xDCC4) +
                                                    QStringLiteral("rger")};
    // The mark is dropped at the start of the file only; here it is part of the folder's name.
    QTest::newRow("byte order mark in a value kept")
        << true << QByteArray("[Paths]\n1=\xEF\xBB\xBF/a\n") << QStringList{QStringLiteral("\uFEFF/a")};
    // Blanks outside the quotes are trimmed first, then one pair comes off and the blanks inside
    // stay. Key 3 has two pairs and keeps the inner one.
    QTest::newRow("one pair of quotes taken off")
        << true << QByteArray("[Paths]\n1=\"/a \"\n2 = ' /b'  \n3=\"\"/c\"\"\n")
        << QStringList{QStringLiteral("/a "), QStringLiteral(" /b"), QStringLiteral("\"/c\"")};
    // Key 3 opens with a double quote and closes with a single one. Key 4 is one character that is
    // both first and last, which must not count as a pair.
    QTest::newRow("quotes that do not pair stay")
        << true << QByteArray("[Paths]\n1=\"/a\n2=/b\"\n3=\"/c'\n4=\"\n")
        << QStringList{QStringLiteral("\"/a"), QStringLiteral("/b\""), QStringLiteral("\"/c'"),
                       QStringLiteral("\"")};
}

void TestIniFile::load()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, folders);

    const QString path = m_dir.filePath(QStringLiteral("load.ini"));
    // The rows share this name, so a file from the row before has to go or a row without a file
    // would read it.
    QFile::remove(path);
    if (fileExists)
        WriteBytes(path, content);

    const TIniFile ini(path);
    QCOMPARE(LoadFolders(ini), folders);
    // A section that is not there gives the caller's default, whatever else the file holds.
    QCOMPARE(ini.ReadString(QStringLiteral("Missing"), QStringLiteral("1"), QStringLiteral("fallback")),
             QStringLiteral("fallback"));
    QCOMPARE(QFile::exists(path), fileExists); // reading never creates the file
}

// Each row saves folders to keys 1 and up in a file holding before, and expects exactly the bytes
// in after. The column reloaded can be longer than folders, because keys that were not written
// stay in the file.
void TestIniFile::write_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QStringList>("reloaded");

    const QString one = QStringLiteral("/srv/one");
    const QString two = QStringLiteral("/srv/two");
    const QString three = QStringLiteral("/srv/three");

    QTest::newRow("new file") << false << QByteArray() << QStringList{one, two}
                              << QByteArray("[Paths]\n1=/srv/one\n2=/srv/two\n") << QStringList{one, two};
    // The list loaded from this file is just /srv/two. Saving it back fills key 1 while key 2
    // keeps its value, so the folder then loads twice.
    QTest::newRow("empty key 1 then key 1 written")
        << true << QByteArray("[Paths]\n1=\n2=/srv/two\n") << QStringList{two}
        << QByteArray("[Paths]\n1=/srv/two\n2=/srv/two\n") << QStringList{two, two};
    // A shorter list does not remove the keys beyond its end: /d and /e are still loaded
    // afterwards.
    QTest::newRow("keys 1 to 5, three written")
        << true << QByteArray("[Paths]\n1=/a\n2=/b\n3=/c\n4=/d\n5=/e\n") << QStringList{one, two, three}
        << QByteArray("[Paths]\n1=/srv/one\n2=/srv/two\n3=/srv/three\n4=/d\n5=/e\n")
        << QStringList{one, two, three, QStringLiteral("/d"), QStringLiteral("/e")};
    // The new line goes right after key 1, not at the end of the section, so the note and the
    // blank line still stand between the keys and [B].
    QTest::newRow("key added after the last key, before blank lines")
        << true << QByteArray("[A]\nx=1\n\n[Paths]\n1=/old\n; note\n\n[B]\ny=2\n") << QStringList{one, two}
        << QByteArray("[A]\nx=1\n\n[Paths]\n1=/srv/one\n2=/srv/two\n; note\n\n[B]\ny=2\n")
        << QStringList{one, two};
    // With no key to follow, the new line goes directly below the section header, ahead of the
    // blank line.
    QTest::newRow("key added to a section without keys")
        << true << QByteArray("[Paths]\n\n[B]\ny=2\n") << QStringList{one}
        << QByteArray("[Paths]\n1=/srv/one\n\n[B]\ny=2\n") << QStringList{one};
    QTest::newRow("section added at the end")
        << true << QByteArray("[A]\nx=1\n") << QStringList{one}
        << QByteArray("[A]\nx=1\n[Paths]\n1=/srv/one\n") << QStringList{one};
    // The last line has to get a line end before key 2 can follow, or both keys would run together
    // as one line.
    QTest::newRow("no line end at the end")
        << true << QByteArray("[Paths]\n1=/old") << QStringList{one, two}
        << QByteArray("[Paths]\n1=/srv/one\n2=/srv/two\n") << QStringList{one, two};
    // Only the characters of the value are replaced; the blanks before and after it, and around
    // the key, are left in place.
    QTest::newRow("spelling and spacing of the key kept")
        << true << QByteArray("[pATHS]\n 1 =  /old \n") << QStringList{one}
        << QByteArray("[pATHS]\n 1 =  /srv/one \n") << QStringList{one};
    QTest::newRow("CRLF kept for added lines")
        << true << QByteArray("[A]\r\nx=1\r\n") << QStringList{one}
        << QByteArray("[A]\r\nx=1\r\n[Paths]\r\n1=/srv/one\r\n") << QStringList{one};
    // A replaced value keeps the end of its own line: key 1 keeps its LF although the other two
    // lines end in CR LF.
    QTest::newRow("mixed line ends kept")
        << true << QByteArray("[Paths]\r\n1=/old\n2=/b\r\n") << QStringList{one}
        << QByteArray("[Paths]\r\n1=/srv/one\n2=/b\r\n") << QStringList{one, QStringLiteral("/b")};
    QTest::newRow("CR-only line ends kept for added lines")
        << true << QByteArray("[A]\rx=1\r") << QStringList{one}
        << QByteArray("[A]\rx=1\r[Paths]\r1=/srv/one\r") << QStringList{one};
    // Two lines end in CR LF and one in LF, so key 2 gets CR LF, although key 1 right above it
    // ends in LF.
    QTest::newRow("added lines take the line end most lines have")
        << true << QByteArray("[Paths]\r\n1=/a\n[B]\r\n") << QStringList{one, two}
        << QByteArray("[Paths]\r\n1=/srv/one\n2=/srv/two\r\n[B]\r\n") << QStringList{one, two};
    // A lone CR right before an empty LF line would join it into one CR LF.
    QTest::newRow("CR before an LF line stays apart")
        << true << QByteArray("[X]\r[Y]\r[Paths]\r1=/a\n\n[B]\r") << QStringList{one, two}
        << QByteArray("[X]\r[Y]\r[Paths]\r1=/srv/one\n2=/srv/two\r\n\n[B]\r") << QStringList{one, two};
    // DecodeFileName turns the byte that is not UTF-8 into a form that is written back as that
    // same byte, not as a UTF-8 sequence or a replacement character.
    QTest::newRow("8-bit code page written byte for byte")
        << true << QByteArray("[Paths]\n1=/old\n") << QStringList{DecodeFileName("/home/u/Bilder/\xC4rger")}
        << QByteArray("[Paths]\n1=/home/u/Bilder/\xC4rger\n")
        << QStringList{DecodeFileName("/home/u/Bilder/\xC4rger")};
    QTest::newRow("UTF-8 written as is")
        << true << QByteArray("[Paths]\n1=/old\n") << QStringList{QStringLiteral("/home/j\u00FCrgen")}
        << QByteArray("[Paths]\n1=/home/j\xC3\xBCrgen\n") << QStringList{QStringLiteral("/home/j\u00FCrgen")};
}

// Saves the folders and compares the file byte for byte, then loads them twice: from the object
// that wrote them and from a new one that has only the file to go by.
void TestIniFile::write()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, before);
    QFETCH(QStringList, folders);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, reloaded);

    const QString path = m_dir.filePath(QStringLiteral("write.ini"));
    QFile::remove(path);
    if (fileExists)
        WriteBytes(path, before);

    TIniFile ini(path);
    SaveFolders(ini, folders);
    QCOMPARE(ReadBytes(path), after);
    // The writing object must see its own changes, and also the old keys above the ones it wrote.
    QCOMPARE(LoadFolders(ini), reloaded);
    QCOMPARE(LoadFolders(TIniFile(path)), reloaded);
}

void TestIniFile::windowsPathsStayRaw()
{
    const QString path = m_dir.filePath(QStringLiteral("windows.ini"));
    WriteBytes(path, windowsFile);

    TIniFile ini(path);
    QCOMPARE(LoadFolders(ini), windowsFolders);
    // The file spells these names [Window] and Left; the lookup finds them in another case.
    QCOMPARE(ini.ReadString(QStringLiteral("window"), QStringLiteral("LEFT"), QString()),
             QStringLiteral("10"));

    // Writing the values already there must not change a byte, not even the blanks around key 3
    // and after its value.
    SaveFolders(ini, windowsFolders);
    QCOMPARE(ReadBytes(path), windowsFile);

    WriteOne(ini, paths, QStringLiteral("2"), QStringLiteral("F:\\neu;x,y"));
    // The expected file is a copy with one line exchanged, so the comparison also proves that
    // comments, blank lines and the other sections were left alone.
    QByteArray expected = windowsFile;
    expected.replace("2=D:\\pics\\new\r\n", "2=F:\\neu;x,y\r\n");
    QCOMPARE(ReadBytes(path), expected);
    QCOMPARE(TIniFile(path).ReadString(paths, QStringLiteral("2"), QString()), QStringLiteral("F:\\neu;x,y"));

    // Names match whatever their case; the file keeps its own spelling.
    WriteOne(ini, QStringLiteral("WINDOW"), QStringLiteral("left"), QStringLiteral("20"));
    expected.replace("Left=10\r\n", "Left=20\r\n");
    QCOMPARE(ReadBytes(path), expected);
}

void TestIniFile::keepsKeysWrittenByAnotherCopy()
{
    // Another copy of the program writes keys 1 to 5 after this one read the
    // (then missing) file; writing three keys must leave 4 and 5 alone.
    const QString path = m_dir.filePath(QStringLiteral("shared.ini"));
    // Made before the file is written, so whatever this object knows from its start holds none of
    // the five keys. If the update wrote from that knowledge rather than from the file, keys 4 and
    // 5 would be lost.
    TIniFile ini(path);
    WriteBytes(path, "[Paths]\n1=/a\n2=/b\n3=/c\n4=/d\n5=/e\n");

    SaveFolders(ini, {QStringLiteral("/x"), QStringLiteral("/y"), QStringLiteral("/z")});
    QCOMPARE(ReadBytes(path), QByteArray("[Paths]\n1=/x\n2=/y\n3=/z\n4=/d\n5=/e\n"));
}

// Two paths that can never be written as a file. The folder and the plain file made here stay in
// m_dir until the rows have run.
void TestIniFile::writeFailure_data()
{
    QTest::addColumn<QString>("path");

    const QString dirInPlace = m_dir.filePath(QStringLiteral("dir/settings.ini"));
    // Makes a folder named settings.ini, not just its parent.
    QVERIFY(QDir().mkpath(dirInPlace));
    QTest::newRow("directory in the file's place") << dirInPlace;

    const QString plainFile = m_dir.filePath(QStringLiteral("plain"));
    WriteBytes(plainFile, "not a folder");
    QTest::newRow("parent is a regular file") << plainFile + QStringLiteral("/settings.ini");
}

void TestIniFile::writeFailure()
{
    QFETCH(QString, path);

    TIniFile ini(path);
    // Reading what cannot be opened as a file is no error; it gives the default. Only writing
    // raises one.
    QCOMPARE(ini.ReadString(paths, QStringLiteral("1"), QStringLiteral("none")), QStringLiteral("none"));
    try {
        WriteOne(ini, paths, QStringLiteral("1"), QStringLiteral("/srv/one"));
        // Reached only if the write went through, which for these paths is itself the fault.
        QFAIL("no error raised");
    } catch (const TError &error) {
        QCOMPARE(error.message(), QStringLiteral("Unable to write to ") + path);
    }
    // After the failed write the object still reads as before: a value that never reached the file
    // is not shown as if it had.
    QCOMPARE(ini.ReadString(paths, QStringLiteral("1"), QStringLiteral("none")), QStringLiteral("none"));
}

// Values that reading raw would change (blanks at the ends, a pair of
// quotes) go on the line in quotes; every value reads back as written, and
// writing it again changes nothing.
void TestIniFile::valuesReadBackAsWritten_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("8-bit code page") << DecodeFileName("/home/u/Bilder/\xC4rger")
                                     << QByteArray("1=/home/u/Bilder/\xC4rger");
    // Holds an overlong form, an encoded surrogate, a code above the Unicode range and a sequence
    // cut short. ED B3 84 matters most: it encodes U+DCC4, the surrogate that stands for the
    // single byte C4. Decoded as a character it would be written back as that one byte, so its
    // three bytes must be kept one by one.
    QTest::newRow("invalid UTF-8 of all kinds")
        << DecodeFileName("/\xC0\xAF\xED\xB3\x84\xF4\x90\x80\x80\xE2\x82")
        << QByteArray("1=/\xC0\xAF\xED\xB3\x84\xF4\x90\x80\x80\xE2\x82");
    // The mark starts the value but not the file, so it is neither dropped nor in need of quotes.
    QTest::newRow("byte order mark first") << QStringLiteral("\uFEFF/a") << QByteArray("1=\xEF\xBB\xBF/a");
    QTest::newRow("blank at the end") << QStringLiteral("/a ") << QByteArray("1=\"/a \"");
    QTest::newRow("tab at the end") << QStringLiteral("/a\t") << QByteArray("1=\"/a\t\"");
    QTest::newRow("blank at the start") << QStringLiteral(" /a") << QByteArray("1=\" /a\"");
    QTest::newRow("only blanks") << QStringLiteral("  ") << QByteArray("1=\"  \"");
    // Reading takes one pair off, so a value that has a pair of its own needs a second one around
    // it.
    QTest::newRow("in double quotes") << QStringLiteral("\"/a\"") << QByteArray("1=\"\"/a\"\"");
    // Single quotes would come off in reading too, so the value is wrapped in double quotes.
    QTest::newRow("in single quotes") << QStringLiteral("'/a'") << QByteArray("1=\"'/a'\"");
    // Reading leaves a lone quote alone, so it is written as it is. The same goes for a quote at
    // one end only.
    QTest::newRow("one quote") << QStringLiteral("\"") << QByteArray("1=\"");
    QTest::newRow("quote at one end") << QStringLiteral("\"/a") << QByteArray("1=\"/a");
    // The key is there without a value. The test reads it with the default "none" and must get the
    // empty text, so an empty value is not treated as a missing key.
    QTest::newRow("empty") << QString() << QByteArray("1=");
    // These signs mean something at the start of a line or before the first equals sign, not after
    // it, so no quotes are needed.
    QTest::newRow("comment and equals signs") << QStringLiteral(";=#[x]") << QByteArray("1=;=#[x]");
}

void TestIniFile::valuesReadBackAsWritten()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, line);

    const QString path = m_dir.filePath(QStringLiteral("values.ini"));
    // Key 2 stands below the changed line to show that the line end and what follows it survive.
    WriteBytes(path, "[Paths]\n1=/old\n2=/two\n");
    TIniFile ini(path);
    WriteOne(ini, paths, QStringLiteral("1"), value);
    const QByteArray expected = "[Paths]\n" + line + "\n2=/two\n";
    QCOMPARE(ReadBytes(path), expected);
    QCOMPARE(ini.ReadString(paths, QStringLiteral("1"), QStringLiteral("none")), value);

    // A start and a close later, the file is the same.
    TIniFile again(path);
    const QString read = again.ReadString(paths, QStringLiteral("1"), QStringLiteral("none"));
    QCOMPARE(read, value);
    // Writes back the text as read. Quotes that were added for the file must neither pile up nor
    // vanish: "/a " with its blank gives the same quoted line again.
    WriteOne(again, paths, QStringLiteral("1"), read);
    QCOMPARE(ReadBytes(path), expected);
}

// Names that are trimmed or hold unusual bytes must still be found again, or each save would add
// another line for the same key.
void TestIniFile::namesReadBackAsWritten_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("after"); // the file after the key is written twice to "[Paths]\n1=/a\n"

    // The blanks are dropped when the key is written. The lookup has to drop them too, or the
    // second write would not find k and would add a second line.
    QTest::newRow("key ending in blanks")
        << paths << QStringLiteral("k \t") << QByteArray("[Paths]\n1=/a\nk=v\n");
    QTest::newRow("key with a byte order mark")
        << paths << QStringLiteral("\uFEFFk") << QByteArray("[Paths]\n1=/a\n\xEF\xBB\xBFk=v\n");
    QTest::newRow("key in an 8-bit code page")
        << paths << DecodeFileName("\xC4k") << QByteArray("[Paths]\n1=/a\n\xC4k=v\n");
    QTest::newRow("section ending in blanks")
        << QStringLiteral(" Board ") << QStringLiteral("k") << QByteArray("[Paths]\n1=/a\n[Board]\nk=v\n");
    // The B is given as \x42 because a hex escape takes in all hex digits that follow, and a plain
    // B would be read as part of the escape before it.
    QTest::newRow("section with a byte order mark")
        << QStringLiteral("\uFEFFBoard") << QStringLiteral("k")
        << QByteArray("[Paths]\n1=/a\n[\xEF\xBB\xBF\x42oard]\nk=v\n");
    // A line that begins with the equals sign is a key with an empty name, and it is found again
    // like the others.
    QTest::newRow("empty key") << paths << QString() << QByteArray("[Paths]\n1=/a\n=v\n");
}

void TestIniFile::namesReadBackAsWritten()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);

    const QString path = m_dir.filePath(QStringLiteral("names.ini"));
    WriteBytes(path, "[Paths]\n1=/a\n");
    WriteOne(path, section, key, QStringLiteral("v"));
    // The second write goes through a new object and must find the line the first one made; the
    // expected bytes hold the key once.
    WriteOne(path, section, key, QStringLiteral("v"));
    QCOMPARE(ReadBytes(path), after);
    // Asks with the names as given, blanks included, not as they stand in the file.
    QCOMPARE(TIniFile(path).ReadString(section, key, QStringLiteral("none")), QStringLiteral("v"));
}

// What no line can hold is refused before anything is written.
void TestIniFile::refused_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // A folder whose name holds a line break would write a [Board] section.
    QTest::newRow("LF in a value") << paths << QStringLiteral("1")
                                   << QStringLiteral("/tmp/a\n[Board]\nImageHostBaseUrl=http://x/");
    // A lone CR ends a line when the file is read, so the rest of this value would come back as
    // key 2.
    QTest::newRow("CR in a value") << paths << QStringLiteral("1") << QStringLiteral("/tmp/a\r2=/b");
    // The break is refused even at the very end, where dropping it would silently give another
    // folder name.
    QTest::newRow("CR LF at the end of a value")
        << paths << QStringLiteral("1") << QStringLiteral("/tmp/a\r\n");
    QTest::newRow("LF in a key") << paths << QStringLiteral("1\n2") << QStringLiteral("/a");
    // Lines are split at the first equals sign, so this would read back as key a with the value
    // b=/a.
    QTest::newRow("equals sign in a key") << paths << QStringLiteral("a=b") << QStringLiteral("/a");
    // Blanks before the key do not help, as they are trimmed in reading and the line then begins
    // with a bracket.
    QTest::newRow("key like a section") << paths << QStringLiteral(" [x") << QStringLiteral("/a");
    // The line would be skipped as a comment and the value could never be read back.
    QTest::newRow("key like a comment") << paths << QStringLiteral(";x") << QStringLiteral("/a");
    QTest::newRow("key like a hash comment") << paths << QStringLiteral("#x") << QStringLiteral("/a");
    QTest::newRow("LF in a section") << QStringLiteral("Pa\nths") << QStringLiteral("1")
                                     << QStringLiteral("/a");
    QTest::newRow("bracket in a section")
        << QStringLiteral("Pa]ths") << QStringLiteral("1") << QStringLiteral("/a");
}

void TestIniFile::refused()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);

    const QString path = m_dir.filePath(QStringLiteral("refused.ini"));
    const QString missing = m_dir.filePath(QStringLiteral("refused-missing.ini"));
    const QByteArray before("[Paths]\n1=/a\n");
    WriteBytes(path, before);
    // Runs once with a file that is there and once with one that is not: a refusal must neither
    // change the first nor create the second.
    for (const QString &file : {path, missing}) {
        TIniFile ini(file);
        try {
            // The error comes at staging, before any file is written, with the same message as a
            // write that fails.
            ini.StageString(section, key, value);
            QFAIL("no error raised");
        } catch (const TError &error) {
            QCOMPARE(error.message(), QStringLiteral("Unable to write to ") + file);
        }
        QVERIFY_THROWS_EXCEPTION(TError, WriteOne(ini, section, key, value));
        ini.UpdateFile(); // nothing was staged
    }
    QCOMPARE(ReadBytes(path), before);
    QVERIFY(!QFile::exists(missing));
}

// Names compare as the bytes they are written as, without regard to the case
// of A to Z only: no two different bytes meet, whether or not they are UTF-8.
void TestIniFile::eightBitNames_data()
{
    QTest::addColumn<QByteArray>("before");
    // Names are given as bytes and go through DecodeFileName in the test, since not all of them
    // are valid UTF-8.
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("read"); // the key's value before the write
    QTest::addColumn<QByteArray>("after"); // the file after "/new" is written to the key

    const QString none = QStringLiteral("none");
    // Neither E4 nor F4 is valid UTF-8 here. If both became the same replacement character, the
    // write would land in the wrong section instead of adding a new one.
    QTest::newRow("8-bit section does not find another 8-bit section")
        << QByteArray("[P\xF4]\n1=/x\n") << QByteArray("P\xE4") << QByteArray("1") << none
        << QByteArray("[P\xF4]\n1=/x\n[P\xE4]\n1=/new\n");
    // The P matches in either case while the byte E4 has to be equal; the header keeps its own
    // spelling.
    QTest::newRow("8-bit section in another ASCII case")
        << QByteArray("[P\xE4]\n1=/x\n") << QByteArray("p\xE4") << QByteArray("1") << QStringLiteral("/x")
        << QByteArray("[P\xE4]\n1=/new\n");
    QTest::newRow("8-bit key does not find another 8-bit key")
        << QByteArray("[Paths]\nK\xF4=/x\n") << QByteArray("Paths") << QByteArray("K\xE4") << none
        << QByteArray("[Paths]\nK\xF4=/x\nK\xE4=/new\n");
    QTest::newRow("8-bit key in another ASCII case")
        << QByteArray("[Paths]\nK\xE4 = /x\n") << QByteArray("PATHS") << QByteArray("k\xE4") << QStringLiteral("/x")
        << QByteArray("[Paths]\nK\xE4 = /new\n");
    // Letters beyond ASCII compare as their bytes: [Ä] is not [ä].
    QTest::newRow("UTF-8 letter in another case is another section")
        << QByteArray("[\xC3\x84]\n1=/x\n") << QByteArray("\xC3\xA4") << QByteArray("1") << none
        << QByteArray("[\xC3\x84]\n1=/x\n[\xC3\xA4]\n1=/new\n");
    QTest::newRow("UTF-8 letter in the same case")
        << QByteArray("[\xC3\x84]\n1=/x\n") << QByteArray("\xC3\x84") << QByteArray("1") << QStringLiteral("/x")
        << QByteArray("[\xC3\x84]\n1=/new\n");
}

void TestIniFile::eightBitNames()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QString, read);
    QFETCH(QByteArray, after);

    const QString path = m_dir.filePath(QStringLiteral("eightbit.ini"));
    WriteBytes(path, before);
    TIniFile ini(path);
    QCOMPARE(ini.ReadString(DecodeFileName(section), DecodeFileName(key), QStringLiteral("none")), read);
    WriteOne(ini, DecodeFileName(section), DecodeFileName(key), QStringLiteral("/new"));
    QCOMPARE(ReadBytes(path), after);
    // Reads the new value back under the same name, which must now lead to the key just written
    // and not to its neighbour.
    QCOMPARE(ini.ReadString(DecodeFileName(section), DecodeFileName(key), QString()), QStringLiteral("/new"));
}

// Two staged keys whose names differ in a byte that is not UTF-8 are two keys.
void TestIniFile::stagedEightBitNamesStayApart()
{
    const QString path = m_dir.filePath(QStringLiteral("stagedeightbit.ini"));
    WriteBytes(path, "[Paths]\n1=/a\n");
    TIniFile ini(path);
    // Two pairs of names, sections first and then keys, each differing only in E4 against F4. If
    // either pair were taken for one name, the later value would replace the earlier one.
    ini.StageString(DecodeFileName("P\xE4"), QStringLiteral("1"), QStringLiteral("/e4"));
    ini.StageString(DecodeFileName("P\xF4"), QStringLiteral("1"), QStringLiteral("/f4"));
    ini.StageString(paths, DecodeFileName("\xE4"), QStringLiteral("/e4"));
    ini.StageString(paths, DecodeFileName("\xF4"), QStringLiteral("/f4"));
    ini.UpdateFile();
    // The keys for [Paths] join the section that is there, although they were staged last; the two
    // new sections follow at the end in the order they were staged.
    QCOMPARE(ReadBytes(path), QByteArray("[Paths]\n1=/a\n\xE4=/e4\n\xF4=/f4\n[P\xE4]\n1=/e4\n[P\xF4]\n1=/f4\n"));
}

// Several keys take one read and one write, at UpdateFile; keys that another
// copy wrote after this one read the file stay.
void TestIniFile::stagedKeysWrittenAtOnce()
{
    const QString path = m_dir.filePath(QStringLiteral("staged.ini"));
    WriteBytes(path, "[Paths]\n1=/a\n");
    TIniFile ini(path);
    // Reads before the other copy writes, so that the object holds an older state of the file when
    // the update comes.
    QCOMPARE(ini.ReadString(paths, QStringLiteral("1"), QString()), QStringLiteral("/a"));

    ini.StageString(paths, QStringLiteral("1"), QStringLiteral("/first"));
    ini.StageString(paths, QStringLiteral("2"), QStringLiteral("/two"));
    ini.StageString(QStringLiteral("Board"), QStringLiteral("UserAgent"), QStringLiteral("agent"));
    ini.StageString(QStringLiteral("PATHS"), QStringLiteral("1"), QStringLiteral("/one")); // replaces /first
    // Staging leaves the file alone, and the next check shows that ReadString does not give staged
    // values before the update either.
    QCOMPARE(ReadBytes(path), QByteArray("[Paths]\n1=/a\n"));
    QCOMPARE(ini.ReadString(paths, QStringLiteral("1"), QString()), QStringLiteral("/a"));

    WriteBytes(path, "; another copy\n[Paths]\n1=/x\n5=/five\n[Other]\nk=v\n");
    // Merges the staged keys into the file as it is now: key 1 is replaced in place, key 2 goes
    // after key 5 as the last of [Paths], and [Board] is added at the end. The other copy's
    // comment and keys stay.
    ini.UpdateFile();
    const QByteArray expected("; another copy\n[Paths]\n1=/one\n5=/five\n2=/two\n[Other]\nk=v\n"
                              "[Board]\nUserAgent=agent\n");
    QCOMPARE(ReadBytes(path), expected);
    // The update also refreshes what the object reads, so a key that only the other copy wrote is
    // now found.
    QCOMPARE(ini.ReadString(paths, QStringLiteral("5"), QString()), QStringLiteral("/five"));
    QCOMPARE(ini.ReadString(QStringLiteral("board"), QStringLiteral("useragent"), QString()),
             QStringLiteral("agent"));

    ini.UpdateFile(); // the staged keys are gone: nothing more is written
    QCOMPARE(ReadBytes(path), expected);
}

// The file ends in an empty value without a line end: the value is set in
// place and the new key goes after it, on a line of its own.
void TestIniFile::stagedKeysAtTheVeryEnd()
{
    const QString path = m_dir.filePath(QStringLiteral("end.ini"));
    WriteBytes(path, "[Paths]\n1=");
    TIniFile ini(path);
    // Key 2 is staged before key 1 on purpose. Both changes fall at the same spot, the end of the
    // file after "1=", and the value of key 1 has to come before the new line whatever the order
    // of staging.
    ini.StageString(paths, QStringLiteral("2"), QStringLiteral("/two"));
    ini.StageString(paths, QStringLiteral("1"), QStringLiteral("/one"));
    ini.UpdateFile();
    QCOMPARE(ReadBytes(path), QByteArray("[Paths]\n1=/one\n2=/two\n"));
}

void TestIniFile::nothingStagedWritesNothing()
{
    const QString path = m_dir.filePath(QStringLiteral("nothing.ini"));
    QFile::remove(path);
    TIniFile ini(path);
    // With nothing staged there is no reason to write, so not even an empty file is created.
    ini.UpdateFile();
    QVERIFY(!QFile::exists(path));
}

void TestIniFile::failedUpdateKeepsFileAndStagedKeys()
{
    const QString path = m_dir.filePath(QStringLiteral("later/settings.ini"));
    QVERIFY(QDir().mkpath(path)); // a folder where the file should be
    TIniFile ini(path);
    ini.StageString(paths, QStringLiteral("1"), QStringLiteral("/a"));
    // The error must leave the key staged; the second UpdateFile below relies on it.
    QVERIFY_THROWS_EXCEPTION(TError, ini.UpdateFile());
    QVERIFY(QFileInfo(path).isDir());

    QVERIFY(QDir(path).removeRecursively());
    // Nothing is staged again here. The folder is out of the way, and the key kept from the failed
    // try makes the new file.
    ini.UpdateFile();
    QCOMPARE(ReadBytes(path), QByteArray("[Paths]\n1=/a\n"));
}

// A write that fails half way (here: a file size limit, as a full disk would)
// leaves the old file whole and no other file behind.
void TestIniFile::fullDiskLeavesFileWhole()
{
    // A folder of its own, so that the listing below shows nothing but what this update left
    // there.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.ini"));
    // 13 bytes of settings, 2000 semicolons as one comment line and a line end make 2014 bytes,
    // more than the limit of 1000 set below, so the write has to fail part of the way through.
    const QByteArray before = "[Paths]\n1=/a\n" + QByteArray(2000, ';') + '\n';
    WriteBytes(path, before);

    TIniFile ini(path);
    ini.StageString(paths, QStringLiteral("1"), QStringLiteral("/b"));
    rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write return an error that UpdateFile can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Lowers only the soft limit; a process may raise that again up to the hard limit without
    // special rights.
    limited.rlim_cur = 1000;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is kept in a flag and checked later. A QCOMPARE that failed in here would return
    // at once and leave the limit and the signal handler changed for the tests that follow.
    bool failed = false;
    try {
        ini.UpdateFile();
    } catch (const TError &error) {
        failed = error.message() == QStringLiteral("Unable to write to ") + path;
    }
    // Has to come before the checks for the same reason, and before the second update, which needs
    // the full size again.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(failed);
    QCOMPARE(ReadBytes(path), before);
    // Hidden entries are listed too, so a temporary or lock file left behind would show even if
    // its name began with a dot.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("settings.ini")});

    ini.UpdateFile(); // the keys stayed staged
    QCOMPARE(ini.ReadString(paths, QStringLiteral("1"), QString()), QStringLiteral("/b"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("settings.ini")});
}

void TestIniFile::replacedFileKeepsPermissionsAndLinks()
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("real.ini"));
    const QString link = folder.filePath(QStringLiteral("settings.ini"));
    WriteBytes(target, "[Paths]\n1=/a\n");
    // Sets the mode explicitly, so the test does not depend on the umask.
    QVERIFY(chmod(QFile::encodeName(target).constData(), 0640) == 0);
    // The link holds a relative name, which is resolved from the folder the link is in.
    QVERIFY(QFile::link(QStringLiteral("real.ini"), link));

    WriteOne(link, paths, QStringLiteral("1"), QStringLiteral("/b"));
    // Replacing the file under the link's own name would have left a plain file here and the old
    // content in real.ini.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(ReadBytes(target), QByteArray("[Paths]\n1=/b\n"));
    struct stat info;
    QCOMPARE(stat(QFile::encodeName(target).constData(), &info), 0);
    // The mask takes off the file type bits, leaving the permission bits to compare.
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
    // Both names and nothing else. The extra parentheses keep the comma inside the braces from
    // splitting the macro's arguments.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("real.ini"), QStringLiteral("settings.ini")}));
}

// Another copy holds the lock: the write waits its time, then fails with
// a message that says so and leaves the file and the staged keys; once the
// lock is let go it goes through. A lock file that no copy holds (left by a
// crash) stops nothing. Either way no lock file stays behind.
void TestIniFile::lockOfAnotherCopy_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("held by another copy") << true;
    QTest::newRow("left over, held by none") << false;
}

void TestIniFile::lockOfAnotherCopy()
{
    QFETCH(bool, held);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.ini"));
    const QByteArray before("[Paths]\n1=/a\n");
    WriteBytes(path, before);
    // Plays the other copy from within this process, so the lock has to work between two TFileLock
    // objects and not just between processes.
    TFileLock other;
    if (held)
        QCOMPARE(other.Lock(QFile::encodeName(path), std::chrono::milliseconds(0)),
                 TFileLock::TResult::Locked);
    else
        WriteBytes(path + QStringLiteral(".lock"), QByteArray());

    TIniFile ini(path);
    // A short wait keeps the test quick, as the row with a held lock has to wait it out in full.
    ini.setLockWait(std::chrono::milliseconds(20));
    ini.StageString(paths, QStringLiteral("2"), QStringLiteral("/b"));
    // Stays empty if UpdateFile raises no error, which is what the leftover row expects.
    QString message;
    try {
        ini.UpdateFile();
    } catch (const TError &error) {
        message = error.message();
    }
    if (held) {
        QCOMPARE(
            message,
            QStringLiteral("Unable to write to %1: another running copy of Quorvex is writing it").arg(path));
        QCOMPARE(ReadBytes(path), before);
        // Once the lock is free, the same object can write without staging the key again.
        other.Unlock();
        ini.UpdateFile(); // the key stayed staged
    } else {
        QCOMPARE(message, QString());
    }
    QCOMPARE(ReadBytes(path), QByteArray("[Paths]\n1=/a\n2=/b\n"));
    // Checked in both rows: the lock file is gone whether the other copy had made it or it was
    // lying there from before.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("settings.ini")});
}

// A lock file removed under its holder, and a new one made and locked by
// another copy: the first holder's letting go leaves the other's lock file,
// so a third copy still finds it held.
void TestIniFile::lockFileRemovedUnderItsHolder()
{
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("settings.ini")));
    TFileLock first, second, third;
    QCOMPARE(first.Lock(path, std::chrono::milliseconds(0)), TFileLock::TResult::Locked);
    // Removes only the name; first still has its lock on the file that was behind it.
    QVERIFY(QFile::remove(QFile::decodeName(path + ".lock")));
    // Succeeds although first has not let go, because this lock is on a new file under the same
    // name.
    QCOMPARE(second.Lock(path, std::chrono::milliseconds(0)), TFileLock::TResult::Locked);
    first.Unlock();
    QVERIFY(QFile::exists(QFile::decodeName(path + ".lock")));
    // If first had removed the new lock file, third would make another one and get Locked instead
    // of Busy.
    QCOMPARE(third.Lock(path, std::chrono::milliseconds(0)), TFileLock::TResult::Busy);
}

// The stage of an update sees the file as it is at the write, not as it was
// first read, and runs with the lock held: no other copy gets in between.
void TestIniFile::stagedFromTheFileUnderTheLock()
{
    const QString path = m_dir.filePath(QStringLiteral("stage.ini"));
    WriteBytes(path, "[Paths]\n1=/a\n");
    TIniFile ini(path);
    QCOMPARE(ini.ReadString(paths, QStringLiteral("1"), QString()), QStringLiteral("/a"));
    WriteBytes(path, "[Paths]\n1=/other\n"); // another copy, meanwhile

    bool lockedMeanwhile = false;
    // The function gets the ini file after it has been read anew under the lock; what it stages is
    // written by this same update.
    ini.UpdateFile([&](TIniFile &file) {
        TFileLock probe;
        // A wait of zero asks once and returns. The answer goes into a variable because a failed
        // QVERIFY in here would return from the lambda only, and the update would go on.
        lockedMeanwhile =
            probe.Lock(QFile::encodeName(path), std::chrono::milliseconds(0)) == TFileLock::TResult::Busy;
        // Key 1 reads /other here, not the /a seen earlier, so key 2 becomes /other/2. A value
        // worked out before the update would have given /a/2.
        file.StageString(paths, QStringLiteral("2"),
                         file.ReadString(paths, QStringLiteral("1"), QString()) + QStringLiteral("/2"));
    });
    QVERIFY(lockedMeanwhile);
    QCOMPARE(ReadBytes(path), QByteArray("[Paths]\n1=/other\n2=/other/2\n"));
}

// Makes a main with a QCoreApplication, so the tests need no display. The moc file is included
// below because the class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
