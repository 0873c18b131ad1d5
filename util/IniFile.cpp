#include "util/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/Errors.h"
#include "util/FileNames.h"
#include "util/myUtils.h"

namespace {

// ---- Lines -----------------------------------------------------------------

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

// A range of byte offsets into the file's text.
struct Span
{
    qsizetype begin = 0;
    qsizetype end = 0;
};

struct Line
{
    qsizetype begin = 0; // first byte
    qsizetype end = 0;   // its line break, or the end of the text
    qsizetype next = 0;  // first byte of the next line
};

// Where the line whose break is at end goes on.
qsizetype AfterBreak(QByteArrayView text, qsizetype end)
{
    if (end >= text.size())
        return end;
    return text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
}

// The line that starts at begin.
Line LineAt(QByteArrayView text, qsizetype begin)
{
    qsizetype end = begin;
    while (end < text.size() && !IsLineBreak(text[end]))
        ++end;
    return {begin, end, AfterBreak(text, end)};
}

// Walks a text line by line. A line ends at LF, at CR LF or at a lone CR. Each
// of the two characters is searched once over the whole text, so that a text
// without one of them costs no more than a text with both.
class TLineWalker
{
public:
    TLineWalker(QByteArrayView text, qsizetype from) : m_text(text), m_at(from) {}

    bool Next(Line &line)
    {
        const qsizetype size = m_text.size();
        if (m_at >= size)
            return false;
        if (m_lf < m_at)
            m_lf = Find('\n');
        if (m_cr < m_at)
            m_cr = Find('\r');
        const qsizetype end = std::min(m_lf, m_cr);
        line = {m_at, end, AfterBreak(m_text, end)};
        m_at = line.next;
        return true;
    }

private:
    qsizetype Find(char c) const
    {
        const void *found = std::memchr(m_text.data() + m_at, c, size_t(m_text.size() - m_at));
        return found ? static_cast<const char *>(found) - m_text.data() : m_text.size();
    }

    QByteArrayView m_text;
    qsizetype m_at;
    qsizetype m_lf = -1; // next LF at or after m_at (size: none); below m_at: to be searched
    qsizetype m_cr = -1;
};

const QByteArray ByteOrderMark("\xEF\xBB\xBF");

enum class LineKind { Other, Section, Key };

struct ParsedLine
{
    LineKind kind = LineKind::Other;
    Span name;  // section name or key, blanks trimmed
    Span value; // the value with blanks trimmed, quotes still on
};

Span Trimmed(QByteArrayView text, qsizetype begin, qsizetype end)
{
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return {begin, end};
}

// Only the first line may start with a byte order mark, which is not part of it.
qsizetype ContentStart(QByteArrayView text, const Line &line)
{
    return line.begin == 0 && text.startsWith(ByteOrderMark) ? qsizetype(ByteOrderMark.size()) : line.begin;
}

// What the first character of the line makes of it.
char FirstChar(QByteArrayView text, const Line &line)
{
    qsizetype at = ContentStart(text, line);
    while (at < line.end && IsBlank(text[at]))
        ++at;
    return at < line.end ? text[at] : '\0';
}

ParsedLine ParseLine(QByteArrayView text, const Line &line)
{
    ParsedLine result;
    const Span content = Trimmed(text, ContentStart(text, line), line.end);
    if (content.begin == content.end)
        return result;
    const char first = text[content.begin];
    if (first == ';' || first == '#')
        return result;

    if (first == '[') {
        const QByteArrayView inside = text.sliced(content.begin + 1, content.end - content.begin - 1);
        const qsizetype close = inside.indexOf(']');
        result.kind = LineKind::Section;
        result.name = Trimmed(text, content.begin + 1, close < 0 ? content.end : content.begin + 1 + close);
        return result;
    }

    const qsizetype equals = text.sliced(content.begin, content.end - content.begin).indexOf('=');
    if (equals < 0)
        return result;
    result.kind = LineKind::Key;
    result.name = Trimmed(text, content.begin, content.begin + equals);
    result.value = Trimmed(text, content.begin + equals + 1, content.end);
    return result;
}

// ---- Names and values ------------------------------------------------------

QStringView TrimBlanks(QStringView text)
{
    const auto blank = [](QChar c) { return c.unicode() < 0x80 && IsBlank(char(c.unicode())); };
    while (!text.isEmpty() && blank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}

// Names compare by their case-folded text. A name as the caller gives it is
// first taken as the bytes it would be written as, so that it compares as it
// would read back.
QString FoldedName(QByteArrayView bytes)
{
    return DecodeFileName(bytes).toCaseFolded();
}

QString FoldedName(QStringView name)
{
    return FoldedName(EncodeFileName(TrimBlanks(name)));
}

// Most names in a file are ASCII, which folds to lower case byte by byte:
// those are hashed and compared without building a string.
bool IsAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

char16_t FoldedAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char16_t(c - 'A' + 'a') : char16_t(c);
}

// FNV-1a over the UTF-16 units of the folded name.
struct TNameHash
{
    quint64 value = 14695981039346656037ULL;
    void add(char16_t unit)
    {
        value ^= unit;
        value *= 1099511628211ULL;
    }
};

quint64 HashOfFolded(QStringView folded)
{
    TNameHash hash;
    for (QChar c : folded)
        hash.add(c.unicode());
    return hash.value;
}

quint64 FoldedHash(QByteArrayView name)
{
    if (!IsAscii(name))
        return HashOfFolded(FoldedName(name));
    TNameHash hash;
    for (char c : name)
        hash.add(FoldedAscii(c));
    return hash.value;
}

bool MatchesFolded(QByteArrayView name, QStringView folded)
{
    if (!IsAscii(name))
        return FoldedName(name) == folded;
    if (name.size() != folded.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (FoldedAscii(name[i]) != folded[i].unicode())
            return false;
    }
    return true;
}

// Lines found by the folded name they hold, with no string built per name: a
// list of (hash of the folded name, order) sorted once and searched by hash.
// The entries of one hash are tried in file order, so the first line of a
// name is found first, and a name that merely shares the hash is passed over.
class TNameIndex
{
public:
    void Add(quint64 hash, qsizetype order) { m_entries.push_back({hash, order}); }
    void Sort() { std::sort(m_entries.begin(), m_entries.end()); }

    // The first order with that hash for which matches(order) holds.
    template <typename Matches> std::optional<qsizetype> Find(quint64 hash, const Matches &matches) const
    {
        auto entry = std::lower_bound(m_entries.begin(), m_entries.end(), TEntry{hash, 0});
        for (; entry != m_entries.end() && entry->hash == hash; ++entry) {
            if (matches(entry->order))
                return entry->order;
        }
        return std::nullopt;
    }

private:
    struct TEntry
    {
        quint64 hash;
        qsizetype order;
        auto operator<=>(const TEntry &) const = default;
    };
    std::vector<TEntry> m_entries;
};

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

QByteArrayView ReadValue(QByteArrayView text, Span value)
{
    QByteArrayView bytes = text.sliced(value.begin, value.end - value.begin);
    if (bytes.size() >= 2 && IsQuote(bytes.front()) && bytes.front() == bytes.back())
        bytes = bytes.sliced(1, bytes.size() - 2);
    return bytes;
}

// A text made of pieces: slices of another text and a few added bytes,
// written out without being joined first.
class TPieces
{
public:
    void Add(QByteArrayView piece)
    {
        if (piece.isEmpty())
            return;
        m_pieces.push_back(piece);
        m_last = piece.back();
    }
    void AddOwned(QByteArray piece) { Add(m_owned.emplace_back(std::move(piece))); }
    bool EndsLine() const { return m_pieces.empty() || IsLineBreak(m_last); }
    const std::vector<QByteArrayView> &pieces() const { return m_pieces; }

private:
    std::vector<QByteArrayView> m_pieces;
    std::deque<QByteArray> m_owned; // the added bytes; a deque never moves them
    char m_last = '\n';
};

// ---- The file on disk ------------------------------------------------------

// A large buffer that is filled at once costs a page fault per 4 KiB page,
// which on some machines (virtual ones above all) takes longer than reading
// the file; where the system offers transparent huge pages on request, it
// faults in 2 MiB pieces instead. Only a hint: nothing changes where it is
// not taken.
void AskForLargePages(QByteArray &buffer)
{
    constexpr quintptr HugePage = 2 * 1024 * 1024;
    if (quintptr(buffer.size()) < 2 * HugePage)
        return;
    const quintptr begin = (quintptr(buffer.data()) + HugePage - 1) & ~(HugePage - 1);
    const quintptr end = (quintptr(buffer.data()) + quintptr(buffer.size())) & ~(HugePage - 1);
    if (end > begin)
        (void)::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}

// The file's bytes; empty for a missing file (or a missing folder on its way),
// nothing when it is there but cannot be read (a folder in its place, no
// permission).
std::optional<QByteArray> ReadWholeFile(const QString &path)
{
    const QByteArray name = EncodeFileName(path);
    // Not blocking: opening a FIFO (or a device) in the file's place would
    // wait for a writer; it is opened at once and then refused as no regular
    // file. Reads of a regular file are not affected.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return QByteArray();
        return std::nullopt;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // Read in place; the byte beyond the size tells the end without growing
    // the buffer, unless the file grew meanwhile.
    QByteArray data(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    AskForLargePages(data);
    qsizetype used = 0;
    for (;;) {
        if (used == data.size())
            data.resize(data.size() + 64 * 1024);
        const ssize_t got = ::read(fd, data.data() + used, size_t(data.size() - used));
        if (got > 0) {
            used += got;
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    data.truncate(used);
    return data;
}

bool WriteAll(int fd, QByteArrayView data)
{
    while (!data.isEmpty()) {
        const ssize_t done = ::write(fd, data.data(), size_t(data.size()));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data = data.sliced(done);
    }
    return true;
}

// Replaces the file with the pieces in one step: they go to a new file beside
// it, which is flushed to disk and then renamed over the old one. A failure at
// any point (full disk, no permission, a folder in the file's place) removes
// the new file and leaves the old one whole. A link is followed: the file it
// names is replaced and the link stays. The file keeps its permissions.
bool ReplaceFile(const QString &path, const TPieces &text)
{
    QByteArray target = EncodeFileName(path);
    struct stat info;
    const bool exists = ::stat(target.constData(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode))
        return false;
    if (exists) {
        if (char *resolved = ::realpath(target.constData(), nullptr)) {
            target = resolved;
            ::free(resolved);
        }
    }
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    const QByteArray prefix = target.left(slash + 1) + '.' + target.mid(slash + 1).left(100) + '.';

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    if (exists)
        (void)::fchmod(fd, info.st_mode & 07777); // best effort: the content matters more
    bool written = true;
    for (const QByteArrayView piece : text.pieces())
        written = written && WriteAll(fd, piece);
    written = written && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        (void)::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

} // namespace

// ---- The text of one file --------------------------------------------------

// The bytes of the file with an index that is built on first use: one pass
// over the text finds the section headers; a section's keys are found by one
// pass over that section, the first time a key of it is asked for.
class TIniText final
{
public:
    explicit TIniText(QByteArray text) : m_text(std::move(text)) {}

    const QByteArray &text() const { return m_text; }

    // The value of the first key of that name in the first section of that
    // name, or nothing. The names are folded (FoldedName).
    std::optional<Span> FindValue(const QString &section, const QString &key)
    {
        const std::optional<qsizetype> header = FindSection(section);
        if (!header)
            return std::nullopt;
        const std::optional<qsizetype> line = KeysOf(*header).names.Find(
            HashOfFolded(key), [&](qsizetype begin) { return MatchesFolded(NameOf(ParseAt(begin)), key); });
        if (!line)
            return std::nullopt;
        return ParseAt(*line).value;
    }

    // The text with the keys set: a key that is there gets its new value in
    // place; a new key goes after the last key of its section; a new section
    // goes at the end. Every other byte stays. The pieces point into this text.
    TPieces WithKeys(const QList<TIniFile::TStagedKey> &keys);

private:
    struct TKeys
    {
        TNameIndex names;       // order: where the key's line begins
        qsizetype insertAt = 0; // after the section's last key line
    };

    void IndexSections();
    TKeys &KeysOf(qsizetype header);
    // The first section of the name (the index of its header), or nothing.
    std::optional<qsizetype> FindSection(const QString &folded)
    {
        IndexSections();
        return m_sectionNames.Find(HashOfFolded(folded), [&](qsizetype header) {
            return MatchesFolded(NameOf(ParseLine(m_text, m_headers[size_t(header)])), folded);
        });
    }
    ParsedLine ParseAt(qsizetype begin) const { return ParseLine(m_text, LineAt(m_text, begin)); }
    QByteArrayView NameOf(const ParsedLine &parsed) const
    {
        return QByteArrayView(m_text).sliced(parsed.name.begin, parsed.name.end - parsed.name.begin);
    }

    QByteArray m_text;
    bool m_sectionsIndexed = false;
    std::vector<Line> m_headers;                 // every section header line, in file order
    TNameIndex m_sectionNames;                   // order: index in m_headers
    std::unordered_map<qsizetype, TKeys> m_keys; // by header index, once asked for
    QByteArray m_lineBreak = "\n";               // for added lines: the one most lines end in
};

void TIniText::IndexSections()
{
    if (m_sectionsIndexed)
        return;
    m_sectionsIndexed = true;
    qsizetype lf = 0;
    qsizetype crlf = 0;
    qsizetype cr = 0;
    TLineWalker walker(m_text, 0);
    Line line;
    while (walker.Next(line)) {
        const qsizetype breakSize = line.next - line.end;
        if (breakSize == 2)
            ++crlf;
        else if (breakSize == 1)
            ++(m_text[line.end] == '\n' ? lf : cr);
        if (FirstChar(m_text, line) == '[') {
            m_sectionNames.Add(FoldedHash(NameOf(ParseLine(m_text, line))), qsizetype(m_headers.size()));
            m_headers.push_back(line);
        }
    }
    m_sectionNames.Sort();
    if (crlf > lf && crlf >= cr)
        m_lineBreak = "\r\n";
    else if (cr > lf && cr > crlf)
        m_lineBreak = "\r";
}

TIniText::TKeys &TIniText::KeysOf(qsizetype header)
{
    const auto known = m_keys.find(header);
    if (known != m_keys.end())
        return known->second;
    TKeys &keys = m_keys[header];
    const qsizetype bodyBegin = m_headers[size_t(header)].next;
    const qsizetype bodyEnd =
        size_t(header) + 1 < m_headers.size() ? m_headers[size_t(header) + 1].begin : m_text.size();
    keys.insertAt = bodyBegin;
    TLineWalker walker(m_text, bodyBegin);
    Line line;
    while (walker.Next(line) && line.begin < bodyEnd) {
        const ParsedLine parsed = ParseLine(m_text, line);
        if (parsed.kind != LineKind::Key)
            continue;
        keys.insertAt = line.next;
        keys.names.Add(FoldedHash(NameOf(parsed)), line.begin);
    }
    keys.names.Sort();
    return keys;
}

TPieces TIniText::WithKeys(const QList<TIniFile::TStagedKey> &keys)
{
    // A value replaced ([begin, end) gives way to bytes), or a line added at
    // begin (end is -1), which gets its line break here.
    struct TChange
    {
        qsizetype begin;
        qsizetype end;
        QByteArray bytes;
    };
    struct TNewSection
    {
        QString folded;
        QByteArray header;
        QList<QByteArray> lines;
    };
    std::vector<TChange> changes;
    std::vector<TNewSection> newSections;
    for (const TIniFile::TStagedKey &key : keys) {
        QByteArray keyLine = key.key + '=' + key.value;
        const std::optional<qsizetype> header = FindSection(key.foldedSection);
        if (!header) {
            auto found = std::find_if(newSections.begin(), newSections.end(),
                                      [&](const TNewSection &s) { return s.folded == key.foldedSection; });
            if (found == newSections.end())
                found =
                    newSections.insert(newSections.end(), {key.foldedSection, '[' + key.section + ']', {}});
            found->lines.append(std::move(keyLine));
            continue;
        }
        if (const std::optional<Span> value = FindValue(key.foldedSection, key.foldedKey))
            changes.push_back({value->begin, value->end, key.value});
        else
            changes.push_back({KeysOf(*header).insertAt, -1, std::move(keyLine)});
    }
    // A value replaced at the very end comes before a line added there.
    std::stable_sort(changes.begin(), changes.end(), [](const TChange &a, const TChange &b) {
        return a.begin < b.begin || (a.begin == b.begin && a.end >= 0 && b.end < 0);
    });

    const QByteArrayView text(m_text);
    TPieces result;
    qsizetype copied = 0;
    for (TChange &change : changes) {
        result.Add(text.sliced(copied, change.begin - copied));
        copied = change.begin;
        if (change.end >= 0) {
            result.AddOwned(std::move(change.bytes));
            copied = change.end;
            continue;
        }
        // A line is added only after a line that has its break.
        if (!result.EndsLine())
            result.Add(m_lineBreak);
        result.AddOwned(std::move(change.bytes));
        // A lone CR before a line that starts with LF would join it into one break.
        if (m_lineBreak == "\r" && change.begin < text.size() && text[change.begin] == '\n')
            result.Add("\r\n");
        else
            result.Add(m_lineBreak);
    }
    result.Add(text.sliced(copied));
    for (TNewSection &section : newSections) {
        if (!result.EndsLine())
            result.Add(m_lineBreak);
        result.AddOwned(std::move(section.header));
        result.Add(m_lineBreak);
        for (QByteArray &line : section.lines) {
            result.AddOwned(std::move(line));
            result.Add(m_lineBreak);
        }
    }
    return result;
}

// ---- TIniFile --------------------------------------------------------------

TIniFile::TIniFile(QString path) : m_path(std::move(path)) {}

TIniFile::~TIniFile() = default;

bool TIniFile::SameName(const QString &a, const QString &b)
{
    return FoldedName(a) == FoldedName(b);
}

TIniText &TIniFile::contents() const
{
    if (!m_contents)
        m_contents = std::make_unique<TIniText>(ReadWholeFile(m_path).value_or(QByteArray()));
    return *m_contents;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    TIniText &text = contents();
    const std::optional<Span> value = text.FindValue(FoldedName(section), FoldedName(key));
    if (!value)
        return defaultValue;
    return DecodeFileName(ReadValue(text.text(), *value));
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    StageString(section, key, value);
    UpdateFile();
}

void TIniFile::StageString(const QString &section, const QString &key, const QString &value)
{
    const QStringView sectionName = TrimBlanks(section);
    const QStringView keyName = TrimBlanks(key);
    // Each of these would make the line read as another line, or as more.
    const bool refused = HoldsLineBreak(sectionName) || sectionName.contains(u']') ||
                         HoldsLineBreak(keyName) || keyName.contains(u'=') || keyName.startsWith(u'[') ||
                         keyName.startsWith(u';') || keyName.startsWith(u'#') || HoldsLineBreak(value);
    if (refused)
        throw TError(QStringLiteral("Unable to write to ") + m_path);

    TStagedKey staged{FoldedName(sectionName), FoldedName(keyName), EncodeFileName(sectionName),
                      EncodeFileName(keyName), StoredValue(value)};
    const QString id = staged.foldedSection + u'\n' + staged.foldedKey;
    const auto known = m_stagedIndex.constFind(id);
    if (known != m_stagedIndex.cend()) {
        m_staged[*known] = std::move(staged);
    } else {
        m_stagedIndex.insert(id, m_staged.size());
        m_staged.append(std::move(staged));
    }
}

void TIniFile::UpdateFile()
{
    if (m_staged.isEmpty())
        return;
    const QString failure = QStringLiteral("Unable to write to ") + m_path;
    // Start from the file as it is now: another copy of the program may have
    // written it since it was read, and its other keys must survive.
    std::optional<QByteArray> now = ReadWholeFile(m_path);
    if (!now)
        throw TError(failure);
    TIniText text(std::move(*now));
    if (!ReplaceFile(m_path, text.WithKeys(m_staged)))
        throw TError(failure);
    // Read again when next needed: the file as written, or as another copy
    // of the program wrote it since.
    m_contents.reset();
    m_staged.clear();
    m_stagedIndex.clear();
}
