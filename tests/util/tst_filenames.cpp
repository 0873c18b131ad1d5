// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The mapping between file-name bytes and QString, and the file helpers that
// reach names that are not UTF-8.

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/FolderNames.h"
#include "util/FileNames.h"

namespace {

// Checks the two-way mapping between file-name bytes and QString, then the helpers that take such
// names to the disk or into a URL. The expected values show the rule: valid UTF-8 decodes as
// usual, while a byte outside it becomes the lone low surrogate 0xDC00 plus the byte, so encoding
// can restore it. The mapping tests need no files. The disk tests make their starting files and
// folders from raw bytes with system and C library calls, inside a TScratchFolder of their own, so
// the helpers are judged against names they did not produce.
QString Units(std::initializer_list<char16_t> units)
{
    return QString(reinterpret_cast<const QChar *>(std::data(units)), qsizetype(units.size()));
}

// A scratch folder that also goes when it holds names Qt cannot reach
// (QTemporaryDir removes by QString names, which lose such bytes).
class TScratchFolder
{
public:
    TScratchFolder() : m_path(QFile::encodeName(m_dir.path())) {}
    ~TScratchFolder()
    {
        // FTW_DEPTH visits a folder after its contents, so remove() finds it empty; FTW_PHYS keeps
        // the walk from following symbolic links out of the tree. A failed remove() returns
        // non-zero, which ends the walk.
        nftw(
            m_path.constData(),
            [](const char *path, const struct stat *, int, FTW *) { return ::remove(path); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    const QByteArray &path() const { return m_path; }

private:
    // Must stay declared before m_path, which is initialised from it. It is destroyed after the
    // destructor's body, when nftw has already walked the tree.
    QTemporaryDir m_dir;
    QByteArray m_path;
};

} // namespace

class TestFileNames : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void otherLoneSurrogatesEncodeAsReplacement_data();
    void otherLoneSurrogatesEncodeAsReplacement();
    void everyShortByteStringComesBack();
    void randomByteStringsComeBack();
    void folderNotUtf8IsReached();
    void makeFolders_data();
    void makeFolders();
    void openForReading();
    void fileUrl();
};

void TestFileNames::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ASCII") << QByteArray("/srv/pics") << QStringLiteral("/srv/pics");
    QTest::newRow("UTF-8") << QByteArray("/home/j\xC3\xBCrgen") << QStringLiteral("/home/j\u00FCrgen");
    // A valid character beyond U+FFFF, here U+1F600, becomes an ordinary surrogate pair; its low
    // half 0xDE00 lies outside the escapes' range.
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << Units({0xD83D, 0xDE00});
    QTest::newRow("byte order mark kept") << QByteArray("\xEF\xBB\xBF/a") << QStringLiteral("\uFEFF/a");
    // 0xC4 announces a two-byte sequence, but 'r' is no continuation byte, so it is escaped alone:
    // 0xDC00 + 0xC4 = 0xDCC4.
    QTest::newRow("8-bit code page") << QByteArray("/home/u/Bilder/\xC4rger")
                                     << QStringLiteral("/home/u/Bilder/") + QChar(0xDCC4) +
                                            QStringLiteral("rger");
    QTest::newRow("stray continuation") << QByteArray("a\x80") << Units({'a', 0xDC80});
    // Decoded loosely, C0 AF would give '/', a path separator that the bytes do not contain.
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << Units({0xDCC0, 0xDCAF});
    QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << Units({0xDCE0, 0xDC80, 0xDCAF});
    // Decoded loosely, ED B3 84 would give 0xDCC4, the escape of the single byte C4, and three
    // bytes would come back as one.
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xB3\x84") << Units({0xDCED, 0xDCB3, 0xDC84});
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80")
                                     << Units({0xDCF4, 0xDC90, 0xDC80, 0xDC80});
    QTest::newRow("cut sequence before ASCII") << QByteArray("\xE2\x82\x41") << Units({0xDCE2, 0xDC82, 'A'});
    QTest::newRow("cut sequence at the end")
        << QByteArray("x\xF0\x9F\x98") << Units({'x', 0xDCF0, 0xDC9F, 0xDC98});
    QTest::newRow("FF and FE") << QByteArray("\xFF\xFE") << Units({0xDCFF, 0xDCFE});
    // The explicit length 4 keeps the bytes after the NUL, where the literal would otherwise be
    // cut.
    QTest::newRow("NUL and controls") << QByteArray("a\0b\x01", 4) << Units({'a', 0, 'b', 1});
}

void TestFileNames::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QCOMPARE(DecodeFileName(bytes), name);
    QCOMPARE(EncodeFileName(name), bytes);
}

void TestFileNames::otherLoneSurrogatesEncodeAsReplacement_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // The 'b' is written \x62 because a plain b after \xBD would be read as another hex digit.
    QTest::newRow("lone high") << Units({'a', 0xD800, 'b'}) << QByteArray("a\xEF\xBF\xBD\x62");
    QTest::newRow("high at the end") << Units({'a', 0xDBFF}) << QByteArray("a\xEF\xBF\xBD");
    // Bytes below 0x80 are valid UTF-8 and need no escape, so 0xDC41 must not turn into the byte
    // 0x41.
    QTest::newRow("low below the escapes") << Units({0xDC41}) << QByteArray("\xEF\xBF\xBD");
    // Together the two units are a valid pair, U+100C4, so they encode as that character's four
    // bytes and not as a replacement plus the raw byte C4.
    QTest::newRow("escape after a high") << Units({0xD800, 0xDCC4}) << QByteArray("\xF0\x90\x83\x84");
}

// These never come from DecodeFileName; they are written as Qt writes them.
void TestFileNames::otherLoneSurrogatesEncodeAsReplacement()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QCOMPARE(EncodeFileName(name), bytes);
}

void TestFileNames::everyShortByteStringComesBack()
{
    QByteArray bytes(2, '\0');
    for (int first = 0; first < 256; ++first) {
        bytes.resize(1);
        bytes[0] = char(first);
        QCOMPARE(EncodeFileName(DecodeFileName(bytes)), bytes);
        // Growing the array keeps the first byte; the inner loop sets the second before it is
        // read.
        bytes.resize(2);
        for (int second = 0; second < 256; ++second) {
            bytes[1] = char(second);
            if (EncodeFileName(DecodeFileName(bytes)) != bytes)
                QFAIL(qPrintable(QStringLiteral("%1 changed").arg(QString::fromLatin1(bytes.toHex(' ')))));
        }
    }
}

// Strings of lead, continuation and boundary bytes, where sequences go wrong.
void TestFileNames::randomByteStringsComeBack()
{
    // 8F/90 and 9F/A0 lie on either side of the limits for the second byte after F0, F4, E0 and
    // ED. EF BF BD can also arise, a genuine U+FFFD that must come back as itself.
    static const char pieces[] = {'a',    '/',    '\x7F', '\x80', '\x8F', '\x90', '\x9F',
                                  '\xA0', '\xBF', '\xC0', '\xC2', '\xDF', '\xE0', '\xED',
                                  '\xEF', '\xF0', '\xF4', '\xF5', '\xFF', '\xBB', '\xBD'};
    // The fixed seed gives the same strings on each run, so a failure can be repeated.
    QRandomGenerator random(20260101);
    for (int round = 0; round < 100000; ++round) {
        QByteArray bytes;
        // The upper bound is exclusive: lengths run from 1 to 8.
        const int length = random.bounded(1, 9);
        for (int i = 0; i < length; ++i)
            bytes.append(pieces[random.bounded(int(sizeof pieces))]);
        const QString name = DecodeFileName(bytes);
        if (EncodeFileName(name) != bytes)
            QFAIL(qPrintable(QStringLiteral("%1 changed").arg(QString::fromLatin1(bytes.toHex(' ')))));
    }
}

// Qt's own mapping reaches another name; the helpers reach the folder itself.
void TestFileNames::folderNotUtf8IsReached()
{
    const TScratchFolder base;
    const QByteArray folder = base.path() + "/\xC4rger";
    QVERIFY(mkdir(folder.constData(), 0777) == 0);
    FILE *stream = fopen((folder + "/1.jpg").constData(), "w");
    QVERIFY(stream);
    fclose(stream);

    const QString name = DecodeFileName(folder);
    QVERIFY(IsFolder(name));
    QVERIFY(!IsRegularFile(name));
    QVERIFY(IsRegularFile(name + QStringLiteral("/1.jpg")));
    QVERIFY(!IsFolder(name + QStringLiteral("/1.jpg")));
    // Qt's decoding loses the byte C4, so the name it gives leads to no folder here.
    QVERIFY(!IsFolder(QFile::decodeName(folder)));
    QVERIFY(MakeFolders(name)); // there already
    // A single entry shows that MakeFolders did not add a second folder under a altered spelling.
    QCOMPARE(NamesIn(base.path()), QList<QByteArray>{"\xC4rger"});
}

void TestFileNames::makeFolders_data()
{
    QTest::addColumn<QByteArray>("path"); // below the test folder
    QTest::addColumn<bool>("made");
    QTest::addColumn<QByteArray>("created"); // the folder's own name as the system lists it

    QTest::newRow("8-bit names, parents too")
        << QByteArray("/n\xE9u/\xC4rger") << true << QByteArray("\xC4rger");
    QTest::newRow("trailing and doubled slashes") << QByteArray("//a//b/") << true << QByteArray("b");
    // "plain" is the regular file the test creates first, so no folder can be made below it.
    QTest::newRow("a file in the way") << QByteArray("/plain/sub") << false << QByteArray();
}

void TestFileNames::makeFolders()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, made);
    QFETCH(QByteArray, created);

    const TScratchFolder base;
    const QByteArray root = base.path();
    FILE *plain = fopen((root + "/plain").constData(), "w");
    QVERIFY(plain);
    fclose(plain);

    const QString name = DecodeFileName(root + path);
    QCOMPARE(MakeFolders(name), made);
    QCOMPARE(IsFolder(name), made);
    if (made) {
        // Finds the folder that holds the new one: "//a//b/" loses its last slash, then is cut at
        // the last one left, giving "//a/" below the root. That folder is new as well, so it must
        // list just the one name.
        QByteArray parent = root + path;
        while (parent.endsWith('/'))
            parent.chop(1);
        parent.truncate(parent.lastIndexOf('/'));
        QCOMPARE(NamesIn(parent), QList<QByteArray>{created});
    }
}

void TestFileNames::openForReading()
{
    const TScratchFolder base;
    const QByteArray path = base.path() + "/r\xE9sum\xE9.txt";
    FILE *stream = fopen(path.constData(), "w");
    QVERIFY(stream);
    fputs("content", stream);
    fclose(stream);

    QFile file;
    QVERIFY(OpenForReading(file, DecodeFileName(path)));
    QCOMPARE(file.readAll(), QByteArray("content"));
    file.close();

    QFile missing;
    QVERIFY(!OpenForReading(missing, DecodeFileName(path + ".gone")));
    QVERIFY(!missing.isOpen());

    // Not a regular file: refused at once, a FIFO without a writer too.
    const QByteArray fifo = base.path() + "/fifo";
    // A plain blocking open of a FIFO for reading waits for a writer, so a helper that did this
    // would stall the test here.
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    for (const QByteArray &other : {fifo, base.path()}) {
        QFile refused;
        QVERIFY2(!OpenForReading(refused, DecodeFileName(other)), other.constData());
        QVERIFY(!refused.isOpen());
    }
}

void TestFileNames::fileUrl()
{
    const QString folder = DecodeFileName("/home/u/Bilder/\xC4rger/a b#1");
    const QUrl url = FileUrl(folder);
    QVERIFY(url.isValid());
    // The raw byte appears as the single escape %C4, and '#' as %23, since a bare one would start
    // a fragment.
    QCOMPARE(url.toEncoded(), QByteArray("file:///home/u/Bilder/%C4rger/a%20b%231"));
    // A relative name must come out as an absolute URL; which folder it is resolved against is
    // left open.
    QVERIFY(FileUrl(QStringLiteral("rel")).toEncoded().endsWith("/rel"));
    QVERIFY(FileUrl(QStringLiteral("rel")).toEncoded().startsWith("file:///"));
}

QTEST_GUILESS_MAIN(TestFileNames)
#include "tst_filenames.moc"
