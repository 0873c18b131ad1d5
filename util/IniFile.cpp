#include "util/IniFile.h"

#include <optional>
#include <utility>

#include <QFile>
#include <QSaveFile>

#include "util/Errors.h"

namespace {

// A parsed view of one line. Offsets point into the line's bytes so that a
// write can replace the value and leave everything around it untouched.
enum class LineKind { Other, Section, Key };

struct ParsedLine
{
    LineKind kind = LineKind::Other;
    QByteArray name;          // section name or key, trimmed
    qsizetype valueStart = 0; // first byte of the trimmed value
    qsizetype valueEnd = 0;   // one past its last byte
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

ParsedLine ParseLine(const QByteArray &line, bool firstLine)
{
    ParsedLine result;
    qsizetype begin = 0;
    qsizetype end = line.size();
    // A UTF-8 byte order mark in front of the first line is not part of it.
    if (firstLine && line.startsWith("\xEF\xBB\xBF"))
        begin = 3;
    while (begin < end && IsBlank(line[begin]))
        ++begin;
    while (end > begin && IsBlank(line[end - 1]))
        --end;
    if (begin == end)
        return result;

    const char first = line[begin];
    if (first == ';' || first == '#')
        return result;

    if (first == '[') {
        qsizetype close = line.indexOf(']', begin + 1);
        if (close < 0 || close > end)
            close = end;
        result.kind = LineKind::Section;
        result.name = line.mid(begin + 1, close - begin - 1).trimmed();
        return result;
    }

    const qsizetype equals = line.indexOf('=', begin);
    if (equals < 0 || equals >= end)
        return result;
    result.kind = LineKind::Key;
    result.name = line.mid(begin, equals - begin).trimmed();
    qsizetype valueStart = equals + 1;
    while (valueStart < end && IsBlank(line[valueStart]))
        ++valueStart;
    result.valueStart = valueStart;
    result.valueEnd = end;
    return result;
}

bool SameName(const QByteArray &name, const QString &wanted)
{
    return QString::fromUtf8(name).compare(wanted, Qt::CaseInsensitive) == 0;
}

// Where a key sits in the file, or where it would go.
struct KeyPlace
{
    qsizetype sectionLine = -1; // header of the first matching section; -1 when there is none
    qsizetype keyLine = -1;     // line of the first matching key in that section; -1 when there is none
    qsizetype insertAt = -1;    // where a new key line goes: after the section's last key line
    ParsedLine key;
};

KeyPlace FindKey(const QList<QByteArray> &lines, const QString &section, const QString &key)
{
    KeyPlace place;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const ParsedLine parsed = ParseLine(lines[i], i == 0);
        if (place.sectionLine < 0) {
            if (parsed.kind == LineKind::Section && SameName(parsed.name, section)) {
                place.sectionLine = i;
                place.insertAt = i + 1;
            }
            continue;
        }
        // Only the first section of that name is looked at.
        if (parsed.kind == LineKind::Section)
            break;
        if (parsed.kind == LineKind::Key) {
            place.insertAt = i + 1;
            if (SameName(parsed.name, key)) {
                place.keyLine = i;
                place.key = parsed;
                break;
            }
        }
    }
    return place;
}

struct FileText
{
    QList<QByteArray> lines;
    QByteArray eol = "\n";
    bool finalEol = true;
};

// Splits the file into lines. The file's line end is CRLF only when every
// line ends so; otherwise it is LF and any CR stays part of its line, so that
// writing the lines back gives the same bytes either way.
FileText SplitText(const QByteArray &data)
{
    FileText text;
    if (data.isEmpty())
        return text;
    text.lines = data.split('\n');
    text.finalEol = data.endsWith('\n');
    if (text.finalEol)
        text.lines.removeLast();

    const qsizetype endedLines = text.finalEol ? text.lines.size() : text.lines.size() - 1;
    bool allCrLf = endedLines > 0;
    for (qsizetype i = 0; i < endedLines && allCrLf; ++i)
        allCrLf = text.lines[i].endsWith('\r');
    if (allCrLf) {
        text.eol = "\r\n";
        for (qsizetype i = 0; i < endedLines; ++i)
            text.lines[i].chop(1);
    }
    return text;
}

// The file's text, or nothing when it exists but cannot be read. A missing
// file reads as empty.
std::optional<FileText> LoadText(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return FileText();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return SplitText(file.readAll());
}

} // namespace

TIniFile::TIniFile(QString path) : m_path(std::move(path)), m_eol("\n")
{
    if (const std::optional<FileText> text = LoadText(m_path)) {
        m_lines = text->lines;
        m_eol = text->eol;
        m_finalEol = text->finalEol;
    }
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const KeyPlace place = FindKey(m_lines, section, key);
    if (place.keyLine < 0)
        return defaultValue;
    const QByteArray &line = m_lines[place.keyLine];
    return QString::fromUtf8(line.mid(place.key.valueStart, place.key.valueEnd - place.key.valueStart));
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const QString failure = QStringLiteral("Unable to write to ") + m_path;

    // Start from the file as it is now: another copy of the program may have
    // written it since it was read, and its other keys must survive.
    std::optional<FileText> text = LoadText(m_path);
    if (!text)
        throw TError(failure);

    const QByteArray valueBytes = value.toUtf8();
    const KeyPlace place = FindKey(text->lines, section, key);
    if (place.keyLine >= 0) {
        QByteArray &line = text->lines[place.keyLine];
        line.replace(place.key.valueStart, place.key.valueEnd - place.key.valueStart, valueBytes);
    } else {
        const QByteArray keyLine = key.toUtf8() + '=' + valueBytes;
        if (place.sectionLine >= 0) {
            text->lines.insert(place.insertAt, keyLine);
        } else {
            text->lines.append('[' + section.toUtf8() + ']');
            text->lines.append(keyLine);
        }
        if (place.sectionLine < 0 || place.insertAt == text->lines.size() - 1)
            text->finalEol = true; // a line added at the end gets a line end
    }

    QByteArray data = text->lines.join(text->eol);
    if (text->finalEol && !text->lines.isEmpty())
        data += text->eol;

    // QSaveFile replaces the file only once everything is written, so a failed
    // write leaves the old file whole. It refuses a directory in the file's place.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw TError(failure);

    m_lines = std::move(text->lines);
    m_eol = text->eol;
    m_finalEol = text->finalEol;
}
