// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <QCoreApplication>

#include "util/AsciiCase.h"
#include "util/Errors.h"
#include "util/FileLock.h"
#include "util/FileNames.h"
#include "util/Log.h"
#include "util/RaceSeams.h"
#include "util/WholeFile.h"
#include "util/myUtils.h"

namespace {

// Blanks around names and values do not count. A line break is no blank: it
// ends the line.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

bool IsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

bool IsQuote(char c)
{
    return c == '"' || c == '\'';
}

// The same section or key name: the same bytes but for the case of A to Z.
bool SameName(QByteArrayView a, QByteArrayView b)
{
    return SameIgnoringAsciiCase(std::string_view(a.data(), size_t(a.size())),
                                 std::string_view(b.data(), size_t(b.size())));
}

QStringView TrimBlanks(QStringView text)
{
    const auto blank = [](QChar c) { return c.unicode() < 0x80 && IsBlank(char(c.unicode())); };
    while (!text.isEmpty() && blank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}

// A name as the caller gives it, as the bytes it would be written as.
QByteArray NameBytes(QStringView name)
{
    return EncodeFileName(TrimBlanks(name));
}

// The value's bytes as they go on the line: in double quotes when reading
// them raw would trim a blank or take off a pair of quotes.
QByteArray StoredValue(QStringView value)
{
    const QByteArray bytes = EncodeFileName(value);
    if (bytes.isEmpty())
        return bytes;
    const char first = bytes.front();
    const char last = bytes.back();
    if (IsBlank(first) || IsBlank(last) || (bytes.size() >= 2 && IsQuote(first) && first == last))
        return '"' + bytes + '"';
    return bytes;
}

// A value as its line holds it, less one pair of quotes around it.
QByteArrayView ReadValue(QByteArrayView bytes)
{
    if (bytes.size() >= 2 && IsQuote(bytes.front()) && bytes.front() == bytes.back())
        bytes = bytes.sliced(1, bytes.size() - 2);
    return bytes;
}

const QByteArray ByteOrderMark("\xEF\xBB\xBF");

// Errors of a lock on a file system that has no locks.
bool NoLocksHere(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// A range of byte offsets into the text.
struct TSpan
{
    qsizetype begin = 0;
    qsizetype end = 0;
};

// One line of the text: [begin, end) and the first byte after its break.
struct TLine
{
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype next = 0;
};

// Walks the text line by line from a line's start. A line ends at LF, at
// CR LF or at a lone CR. Each of the two is searched once over the text, so
// that a text without one of them costs no more than a text with both.
class TLines
{
public:
    TLines(QByteArrayView text, qsizetype from) : m_text(text), m_at(from) {}

    bool next(TLine &line)
    {
        const qsizetype size = m_text.size();
        if (m_at >= size)
            return false;
        if (m_lf < m_at)
            m_lf = find('\n');
        if (m_cr < m_at)
            m_cr = find('\r');
        const qsizetype end = std::min(m_lf, m_cr);
        qsizetype next = end;
        if (end < size)
            next = m_text[end] == '\r' && end + 1 < size && m_text[end + 1] == '\n' ? end + 2 : end + 1;
        line = {m_at, end, next};
        m_at = next;
        return true;
    }

private:
    qsizetype find(char c) const
    {
        const void *found = std::memchr(m_text.data() + m_at, c, size_t(m_text.size() - m_at));
        return found ? static_cast<const char *>(found) - m_text.data() : m_text.size();
    }

    QByteArrayView m_text;
    qsizetype m_at;
    qsizetype m_lf = -1; // the next LF at or after m_at (size: none); below m_at: to be searched
    qsizetype m_cr = -1;
};

TSpan Trimmed(QByteArrayView text, qsizetype begin, qsizetype end)
{
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return {begin, end};
}

// What a line holds. A line whose first non-blank is '[' is a header: the
// name ends at the first ']', or with the line. One whose first non-blank is
// ';' or '#' is a comment. Any other with an '=' is a key: the name before
// the first '=', the value after. Only the first line may start with a byte
// order mark, which is not part of it.
struct TParsedLine
{
    enum { Other, Section, Key } kind = Other;
    TSpan name;  // blanks trimmed
    TSpan value; // blanks trimmed, quotes still on
};

TParsedLine ParseLine(QByteArrayView text, const TLine &line)
{
    const qsizetype start =
        line.begin == 0 && text.startsWith(ByteOrderMark) ? ByteOrderMark.size() : line.begin;
    const TSpan content = Trimmed(text, start, line.end);
    if (content.begin == content.end || text[content.begin] == ';' || text[content.begin] == '#')
        return {};
    const QByteArrayView bytes = text.sliced(content.begin, content.end - content.begin);
    if (bytes.front() == '[') {
        const qsizetype close = bytes.indexOf(']');
        return {TParsedLine::Section,
                Trimmed(text, content.begin + 1, close < 0 ? content.end : content.begin + close),
                {}};
    }
    const qsizetype equals = bytes.indexOf('=');
    if (equals < 0)
        return {};
    return {TParsedLine::Key, Trimmed(text, content.begin, content.begin + equals),
            Trimmed(text, content.begin + equals + 1, content.end)};
}

} // namespace

// ---- The text of one file --------------------------------------------------

// The file's bytes and its section headers, found by one pass over the text
// when it is read. A section's keys are looked for in its lines when asked
// for; keys before the first header belong to no section.
class TIniText final
{
public:
    struct TSection
    {
        TSpan name;
        qsizetype bodyBegin; // after the header's line break
        qsizetype bodyEnd;   // where the next header begins, or the text ends
    };
    // A key looked for in a section: its value when it is there, and where a
    // new key would go (after the section's last key line, or right after its
    // header).
    struct TKeyPlace
    {
        bool found = false;
        TSpan value;
        qsizetype insertAt = 0;
    };

    explicit TIniText(QByteArray text);

    // The first section of that name, or null; the first key of that name in it.
    const TSection *section(QByteArrayView name) const;
    TKeyPlace key(const TSection &section, QByteArrayView name) const;
    QByteArrayView bytes(TSpan span) const
    {
        return QByteArrayView(m_text).sliced(span.begin, span.end - span.begin);
    }

    // The text with the keys set: a key that is there gets its new value in
    // place; a new key goes after the last key of its section; a new section
    // goes at the end. Every other byte stays.
    QByteArray withKeys(const QList<TIniFile::TStagedKey> &keys) const;

private:
    // A value replaced ([begin, end) gives way to bytes), or a line added at
    // begin (end is -1), which gets its line break when it goes in.
    struct TEdit
    {
        qsizetype begin;
        qsizetype end;
        QByteArray bytes;
    };
    // What withKeys does to the text: the edits in the order of the text,
    // the keys of sections the text lacks, and about how many bytes it adds.
    struct TEditPlan
    {
        QList<TEdit> edits;
        QList<const TIniFile::TStagedKey *> newSections;
        qsizetype added = 0;
    };

    TEditPlan planEdits(const QList<TIniFile::TStagedKey> &keys) const;
    // The text into result with the edits made.
    void appendEdited(QByteArray &result, const QList<TEdit> &edits) const;
    // The sections the text lacks at the end of result, in the order their
    // first key was staged, each with its keys.
    void appendNewSections(QByteArray &result, const QList<const TIniFile::TStagedKey *> &keys) const;
    // A line break at the end of result unless it ends in one, so that a
    // line added there starts a line of its own.
    void startLine(QByteArray &result) const;

    QByteArray m_text;
    QList<TSection> m_sections;
    QByteArray m_lineBreak = "\n"; // for added lines: the one most lines end in
};

TIniText::TIniText(QByteArray text) : m_text(std::move(text))
{
    qsizetype lf = 0;
    qsizetype crlf = 0;
    qsizetype cr = 0;
    TLines lines(m_text, 0);
    TLine line;
    while (lines.next(line)) {
        const qsizetype breakSize = line.next - line.end;
        if (breakSize == 2)
            ++crlf;
        else if (breakSize == 1)
            ++(m_text[line.end] == '\n' ? lf : cr);
        const TParsedLine parsed = ParseLine(m_text, line);
        if (parsed.kind != TParsedLine::Section)
            continue;
        if (!m_sections.isEmpty())
            m_sections.back().bodyEnd = line.begin;
        m_sections.append({parsed.name, line.next, m_text.size()});
    }
    if (crlf > lf && crlf >= cr)
        m_lineBreak = "\r\n";
    else if (cr > lf && cr > crlf)
        m_lineBreak = "\r";
}

const TIniText::TSection *TIniText::section(QByteArrayView name) const
{
    for (const TSection &section : m_sections) {
        if (SameName(bytes(section.name), name))
            return &section;
    }
    return nullptr;
}

TIniText::TKeyPlace TIniText::key(const TSection &section, QByteArrayView name) const
{
    TKeyPlace place;
    place.insertAt = section.bodyBegin;
    const QByteArrayView body = QByteArrayView(m_text).first(section.bodyEnd);
    TLines lines(body, section.bodyBegin);
    TLine line;
    while (lines.next(line)) {
        const TParsedLine parsed = ParseLine(body, line);
        if (parsed.kind != TParsedLine::Key)
            continue;
        if (SameName(bytes(parsed.name), name))
            return {true, parsed.value, 0};
        place.insertAt = line.next;
    }
    return place;
}

QByteArray TIniText::withKeys(const QList<TIniFile::TStagedKey> &keys) const
{
    const TEditPlan plan = planEdits(keys);
    QByteArray result;
    result.reserve(m_text.size() + plan.added);
    appendEdited(result, plan.edits);
    appendNewSections(result, plan.newSections);
    return result;
}

TIniText::TEditPlan TIniText::planEdits(const QList<TIniFile::TStagedKey> &keys) const
{
    TEditPlan plan;
    for (const TIniFile::TStagedKey &staged : keys) {
        plan.added += staged.section.size() + staged.key.size() + staged.value.size() + 8;
        const TSection *found = section(staged.section);
        if (!found) {
            plan.newSections.append(&staged);
            continue;
        }
        const TKeyPlace place = key(*found, staged.key);
        if (place.found)
            plan.edits.append({place.value.begin, place.value.end, staged.value});
        else
            plan.edits.append({place.insertAt, -1, staged.key + '=' + staged.value});
    }
    // A value replaced at the very end comes before a line added there.
    std::stable_sort(plan.edits.begin(), plan.edits.end(), [](const TEdit &a, const TEdit &b) {
        return a.begin < b.begin || (a.begin == b.begin && a.end >= 0 && b.end < 0);
    });
    return plan;
}

void TIniText::appendEdited(QByteArray &result, const QList<TEdit> &edits) const
{
    const QByteArrayView text(m_text);
    qsizetype copied = 0;
    for (const TEdit &edit : edits) {
        result.append(text.sliced(copied, edit.begin - copied));
        copied = edit.end >= 0 ? edit.end : edit.begin;
        if (edit.end >= 0) {
            result.append(edit.bytes);
            continue;
        }
        startLine(result);
        result.append(edit.bytes);
        // A lone CR before a line that starts with LF would join it into one break.
        if (m_lineBreak == "\r" && edit.begin < text.size() && text[edit.begin] == '\n')
            result.append("\r\n");
        else
            result.append(m_lineBreak);
    }
    result.append(text.sliced(copied));
}

void TIniText::appendNewSections(QByteArray &result, const QList<const TIniFile::TStagedKey *> &keys) const
{
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QByteArray &name = keys[i]->section;
        const auto sameSection = [&](const TIniFile::TStagedKey *other) {
            return SameName(other->section, name);
        };
        if (std::any_of(keys.begin(), keys.begin() + i, sameSection))
            continue;
        startLine(result);
        result.append('[' + name + ']' + m_lineBreak);
        for (qsizetype j = i; j < keys.size(); ++j) {
            if (sameSection(keys[j]))
                result.append(keys[j]->key + '=' + keys[j]->value + m_lineBreak);
        }
    }
}

void TIniText::startLine(QByteArray &result) const
{
    if (!result.isEmpty() && !IsLineBreak(result.back()))
        result.append(m_lineBreak);
}

// ---- TIniFile --------------------------------------------------------------

TIniFile::TIniFile(QString path) : m_path(std::move(path)) {}

TIniFile::~TIniFile() = default;

const TIniText &TIniFile::contents() const
{
    if (!m_contents)
        m_contents = std::make_unique<TIniText>(ReadWholeFile(m_path).value_or(QByteArray()));
    return *m_contents;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const TIniText &text = contents();
    const TIniText::TSection *found = text.section(NameBytes(section));
    if (!found)
        return defaultValue;
    const TIniText::TKeyPlace place = text.key(*found, NameBytes(key));
    return place.found ? DecodeFileName(ReadValue(text.bytes(place.value))) : defaultValue;
}

void TIniFile::StageString(const QString &section, const QString &key, const QString &value)
{
    const QStringView sectionName = TrimBlanks(section);
    const QStringView keyName = TrimBlanks(key);
    // Each of these would make the line read as another line, or as more.
    const bool refused = HoldsLineBreak(sectionName) || sectionName.contains(u']') ||
                         HoldsLineBreak(keyName) || keyName.contains(u'=') || keyName.startsWith(u'[') ||
                         keyName.startsWith(u';') || keyName.startsWith(u'#') || HoldsLineBreak(value);
    if (refused) {
        qCWarning(lcUtil) << "key" << keyName << "of section" << sectionName << "refused for" << m_path
                          << "- a line break or a character that would end the name";
        throw TError(QCoreApplication::translate("TIniFile", "Unable to write to %1").arg(m_path));
    }

    TStagedKey staged{EncodeFileName(sectionName), EncodeFileName(keyName), StoredValue(value)};
    const auto same = std::find_if(m_staged.begin(), m_staged.end(), [&](const TStagedKey &other) {
        return SameName(other.section, staged.section) && SameName(other.key, staged.key);
    });
    if (same != m_staged.end())
        *same = std::move(staged);
    else
        m_staged.append(std::move(staged));
}

void TIniFile::UpdateFile(const std::function<void(TIniFile &)> &stage)
{
    if (!stage && m_staged.isEmpty())
        return;
    const QString failure = QCoreApplication::translate("TIniFile", "Unable to write to %1").arg(m_path);
    // The lock lives beside the file that is replaced: where a link leads.
    QByteArray lockedPath = EncodeFileName(m_path);
    if (char *resolved = ::realpath(lockedPath.constData(), nullptr)) {
        lockedPath = resolved;
        ::free(resolved);
    }
    TFileLock lock;
    switch (lock.Lock(lockedPath, m_lockWait)) {
    case TFileLock::TResult::Locked:
        break;
    case TFileLock::TResult::Busy:
        throw TError(QCoreApplication::translate(
                         "TIniFile", "Unable to write to %1: another running copy of Quorvex is writing it")
                         .arg(m_path));
    case TFileLock::TResult::Failed:
        // A file system without locks is written unlocked, as it always was;
        // a folder that takes no lock file takes no new settings file either.
        if (!NoLocksHere(lock.Error())) {
            qCWarning(lcUtil) << "cannot lock" << m_path << "-" << qt_error_string(lock.Error());
            throw TError(failure);
        }
        qCInfo(lcUtil) << m_path
                       << "written unlocked, the file system takes no lock:" << qt_error_string(lock.Error());
        break;
    }
    // Start from the file as it is now: another copy of the program may have
    // written it since it was read, and its other keys must survive.
    std::optional<QByteArray> now = ReadWholeFile(m_path);
    if (!now)
        throw TError(failure);
    m_contents = std::make_unique<TIniText>(std::move(*now));
    if (stage)
        stage(*this);
    PassRaceSeam(TRaceSeam::SettingsFileLocked);
    if (m_staged.isEmpty())
        return;
    if (!ReplaceFileAtomically(m_path, m_contents->withKeys(m_staged)))
        throw TError(failure);
    // Read again when next needed: the file as written, or as another copy
    // of the program wrote it since.
    m_contents.reset();
    m_staged.clear();
}
