#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "util/Errors.h"
#include "util/IniFile.h"

namespace {

const QString paths = QStringLiteral("Paths");

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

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
    for (int n = 1; n <= 15; ++n) {
        const QString folder = ini.ReadString(paths, QString::number(n), QString());
        if (!folder.isEmpty())
            folders.append(folder);
    }
    return folders;
}

// The recent folders as the program saves them: key i+1 for entry i.
void SaveFolders(TIniFile &ini, const QStringList &folders)
{
    for (qsizetype i = 0; i < folders.size(); ++i)
        ini.WriteString(paths, QString::number(i + 1), folders[i]);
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

const QStringList windowsFolders = {
    QStringLiteral("C:\\pics\\foo"),
    QStringLiteral("D:\\pics\\new"),
    QStringLiteral("E:\\a;b,c\\d"),
    QStringLiteral("\\\\server\\share\\pics, 2023"),
};

} // namespace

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

private:
    QTemporaryDir m_dir;
};

void TestIniFile::load_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("folders");

    QTest::newRow("no file") << false << QByteArray() << QStringList();
    QTest::newRow("empty file") << true << QByteArray() << QStringList();
    QTest::newRow("keys 1, 3 and 16")
        << true << QByteArray("[Paths]\n1=/srv/one\n3=/srv/three\n16=/srv/sixteen\n")
        << QStringList{QStringLiteral("/srv/one"), QStringLiteral("/srv/three")};
    QTest::newRow("empty key 1") << true << QByteArray("[Paths]\n1=\n2=/srv/two\n")
                                 << QStringList{QStringLiteral("/srv/two")};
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
    QTest::newRow("only the first section of the name")
        << true << QByteArray("[Paths]\n1=/first\n[paths]\n2=/second\n")
        << QStringList{QStringLiteral("/first")};
    QTest::newRow("comments and other lines skipped")
        << true << QByteArray("[Paths]\n;1=/comment\n#2=/hash\njunk line\n3=/srv/three\n")
        << QStringList{QStringLiteral("/srv/three")};
    QTest::newRow("equals sign inside the value")
        << true << QByteArray("[Paths]\n1=/srv/a=b\n") << QStringList{QStringLiteral("/srv/a=b")};
    QTest::newRow("UTF-8 text") << true << QByteArray("[Paths]\n1=/home/j\xC3\xBCrgen/Bilder\n")
                                << QStringList{QStringLiteral("/home/j\u00FCrgen/Bilder")};
    QTest::newRow("byte order mark") << true << QByteArray("\xEF\xBB\xBF[Paths]\r\n1=/srv/one\r\n")
                                     << QStringList{QStringLiteral("/srv/one")};
    QTest::newRow("no line end at the end")
        << true << QByteArray("[Paths]\n1=/srv/one") << QStringList{QStringLiteral("/srv/one")};
}

void TestIniFile::load()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, folders);

    const QString path = m_dir.filePath(QStringLiteral("load.ini"));
    QFile::remove(path);
    if (fileExists)
        WriteBytes(path, content);

    const TIniFile ini(path);
    QCOMPARE(LoadFolders(ini), folders);
    QCOMPARE(ini.ReadString(QStringLiteral("Missing"), QStringLiteral("1"), QStringLiteral("fallback")),
             QStringLiteral("fallback"));
    QCOMPARE(QFile::exists(path), fileExists); // reading never creates the file
}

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
    QTest::newRow("empty key 1 then key 1 written")
        << true << QByteArray("[Paths]\n1=\n2=/srv/two\n") << QStringList{two}
        << QByteArray("[Paths]\n1=/srv/two\n2=/srv/two\n") << QStringList{two, two};
    QTest::newRow("keys 1 to 5, three written")
        << true << QByteArray("[Paths]\n1=/a\n2=/b\n3=/c\n4=/d\n5=/e\n") << QStringList{one, two, three}
        << QByteArray("[Paths]\n1=/srv/one\n2=/srv/two\n3=/srv/three\n4=/d\n5=/e\n")
        << QStringList{one, two, three, QStringLiteral("/d"), QStringLiteral("/e")};
    QTest::newRow("key added after the last key, before blank lines")
        << true << QByteArray("[A]\nx=1\n\n[Paths]\n1=/old\n; note\n\n[B]\ny=2\n") << QStringList{one, two}
        << QByteArray("[A]\nx=1\n\n[Paths]\n1=/srv/one\n2=/srv/two\n; note\n\n[B]\ny=2\n")
        << QStringList{one, two};
    QTest::newRow("key added to a section without keys")
        << true << QByteArray("[Paths]\n\n[B]\ny=2\n") << QStringList{one}
        << QByteArray("[Paths]\n1=/srv/one\n\n[B]\ny=2\n") << QStringList{one};
    QTest::newRow("section added at the end")
        << true << QByteArray("[A]\nx=1\n") << QStringList{one}
        << QByteArray("[A]\nx=1\n[Paths]\n1=/srv/one\n") << QStringList{one};
    QTest::newRow("no line end at the end")
        << true << QByteArray("[Paths]\n1=/old") << QStringList{one, two}
        << QByteArray("[Paths]\n1=/srv/one\n2=/srv/two\n") << QStringList{one, two};
    QTest::newRow("spelling and spacing of the key kept")
        << true << QByteArray("[pATHS]\n 1 =  /old \n") << QStringList{one}
        << QByteArray("[pATHS]\n 1 =  /srv/one \n") << QStringList{one};
    QTest::newRow("CRLF kept for added lines")
        << true << QByteArray("[A]\r\nx=1\r\n") << QStringList{one}
        << QByteArray("[A]\r\nx=1\r\n[Paths]\r\n1=/srv/one\r\n") << QStringList{one};
    QTest::newRow("mixed line ends kept")
        << true << QByteArray("[Paths]\r\n1=/old\n2=/b\r\n") << QStringList{one}
        << QByteArray("[Paths]\r\n1=/srv/one\n2=/b\r\n") << QStringList{one, QStringLiteral("/b")};
    QTest::newRow("UTF-8 written as is")
        << true << QByteArray("[Paths]\n1=/old\n") << QStringList{QStringLiteral("/home/j\u00FCrgen")}
        << QByteArray("[Paths]\n1=/home/j\xC3\xBCrgen\n") << QStringList{QStringLiteral("/home/j\u00FCrgen")};
}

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
    QCOMPARE(LoadFolders(ini), reloaded);
    QCOMPARE(LoadFolders(TIniFile(path)), reloaded);
}

void TestIniFile::windowsPathsStayRaw()
{
    const QString path = m_dir.filePath(QStringLiteral("windows.ini"));
    WriteBytes(path, windowsFile);

    TIniFile ini(path);
    QCOMPARE(LoadFolders(ini), windowsFolders);
    QCOMPARE(ini.ReadString(QStringLiteral("window"), QStringLiteral("LEFT"), QString()),
             QStringLiteral("10"));

    SaveFolders(ini, windowsFolders);
    QCOMPARE(ReadBytes(path), windowsFile);

    ini.WriteString(paths, QStringLiteral("2"), QStringLiteral("F:\\neu;x,y"));
    QByteArray expected = windowsFile;
    expected.replace("2=D:\\pics\\new\r\n", "2=F:\\neu;x,y\r\n");
    QCOMPARE(ReadBytes(path), expected);
    QCOMPARE(TIniFile(path).ReadString(paths, QStringLiteral("2"), QString()), QStringLiteral("F:\\neu;x,y"));

    // Names match whatever their case; the file keeps its own spelling.
    ini.WriteString(QStringLiteral("WINDOW"), QStringLiteral("left"), QStringLiteral("20"));
    expected.replace("Left=10\r\n", "Left=20\r\n");
    QCOMPARE(ReadBytes(path), expected);
}

void TestIniFile::keepsKeysWrittenByAnotherCopy()
{
    // Another copy of the program writes keys 1 to 5 after this one read the
    // (then missing) file; writing three keys must leave 4 and 5 alone.
    const QString path = m_dir.filePath(QStringLiteral("shared.ini"));
    TIniFile ini(path);
    WriteBytes(path, "[Paths]\n1=/a\n2=/b\n3=/c\n4=/d\n5=/e\n");

    SaveFolders(ini, {QStringLiteral("/x"), QStringLiteral("/y"), QStringLiteral("/z")});
    QCOMPARE(ReadBytes(path), QByteArray("[Paths]\n1=/x\n2=/y\n3=/z\n4=/d\n5=/e\n"));
}

void TestIniFile::writeFailure_data()
{
    QTest::addColumn<QString>("path");

    const QString dirInPlace = m_dir.filePath(QStringLiteral("dir/settings.ini"));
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
    QCOMPARE(ini.ReadString(paths, QStringLiteral("1"), QStringLiteral("none")), QStringLiteral("none"));
    try {
        ini.WriteString(paths, QStringLiteral("1"), QStringLiteral("/srv/one"));
        QFAIL("no error raised");
    } catch (const TError &error) {
        QCOMPARE(error.message(), QStringLiteral("Unable to write to ") + path);
    }
    QCOMPARE(ini.ReadString(paths, QStringLiteral("1"), QStringLiteral("none")), QStringLiteral("none"));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
