// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QList>
#include <QString>

class TIniText;

// A Windows-style INI file: "[section]" lines, then "key=value" lines; lines
// end in LF, CR LF or a lone CR. Values are raw: no escapes or lists. Writing
// changes only the line of each key written (or adds one) and keeps every
// other byte of the file, comments included, as it was.
//
// Names and values go between the file's bytes and QString with
// DecodeFileName/EncodeFileName, so a value in any 8-bit code page comes back
// byte for byte. A value that would not read back as written, raw on its line
// (blanks at either end, or a pair of quotes around it), is written inside
// double quotes; reading takes one pair of quotes (" or ') off a value, as
// Windows does.
//
// Section and key names compare as the bytes they are written as, blanks
// around them left out, without regard to the case of the letters A to Z.
// Every other byte compares as it is: "[Ä]" and "[ä]" are two sections, and
// no two different bytes that are not UTF-8 ever meet. Every name this
// program uses is ASCII.
//
// The file is read once, when first needed (and again after a write);
// ReadString then answers from memory, which holds the text and where each
// section begins (32 bytes a section); a key is looked for among the lines
// of its section when asked for. Writing reads the file afresh, so that
// keys another copy of the program wrote meanwhile survive, sets the keys in
// it and replaces the file at once (ReplaceFileAtomically), so the file is
// never seen half written. From that read to the replacement it holds the
// file's lock (TFileLock: "<file>.lock" beside it, there while held), so
// that another copy's write waits and then starts from this one's file; a
// write waits for the lock for LockWait at most.
//
// Not for use from several threads at once; any one thread may use it.
class TIniFile final
{
public:
    explicit TIniFile(QString path);
    ~TIniFile();
    Q_DISABLE_COPY_MOVE(TIniFile)

    // The value of the first key of that name in the first section of that
    // name, as the file was last read; defaultValue when there is none. A
    // missing or unreadable file reads as empty.
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;

    // Remembers a key to set at the next UpdateFile; a later value for the
    // same key replaces an earlier one. Nothing is read or written here.
    // Throws TError("Unable to write to <path>") for what no line can hold: a
    // line break in the section, key or value, a ']' in the section, an '='
    // in the key, or a key starting with '[', ';' or '#'.
    void StageString(const QString &section, const QString &key, const QString &value);

    // Takes the file's lock, reads the file, sets every staged key in it and
    // replaces the file: one read and one write however many keys (none when
    // no key is staged). stage, when given, runs under the lock after the
    // read: ReadString answers from that read, so it may stage keys from
    // what the file holds now, which no other copy changes before the write.
    // Throws TError("Unable to write to <path>") when the file cannot be read
    // or written, and TError("Unable to write to <path>: another running
    // copy of Quorvex is writing it") when the lock stayed taken for the
    // whole wait; the file is then left as it was and the keys stay staged.
    void UpdateFile(const std::function<void(TIniFile &)> &stage = {});

    // How long UpdateFile waits for another copy's lock; LockWait unless set.
    static constexpr std::chrono::milliseconds LockWait{5000};
    void setLockWait(std::chrono::milliseconds wait) { m_lockWait = wait; }

    const QString &path() const { return m_path; }

private:
    friend class TIniText;

    struct TStagedKey
    {
        QByteArray section; // trimmed, as a new header would hold it
        QByteArray key;     // trimmed, as a new key line would hold it
        QByteArray value;   // the bytes as they go on the line
    };

    const TIniText &contents() const;

    QString m_path;
    mutable std::unique_ptr<TIniText> m_contents; // the file as last read; none before a read
    QList<TStagedKey> m_staged;
    std::chrono::milliseconds m_lockWait = LockWait;
};
