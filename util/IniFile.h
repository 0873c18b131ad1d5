#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A Windows-style INI file read and written as plain text. Values are raw:
// no escapes, quotes or lists. Writing changes only the line of the key
// written (or adds one) and keeps every other line, comments included, as it
// was. Section and key names compare without regard to case.
class TIniFile final
{
public:
    // Reads path if it exists; a missing file reads as empty.
    explicit TIniFile(QString path);

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;

    // Sets the key and writes the file at once, creating it if needed.
    // Throws TError("Unable to write to <path>") when the file cannot be written.
    void WriteString(const QString &section, const QString &key, const QString &value);

    const QString &path() const { return m_path; }

private:
    QString m_path;
    QList<QByteArray> m_lines; // without line ends
    QByteArray m_eol;          // line end of the file as read; "\n" for a new file
    bool m_finalEol = true;    // whether the last line had a line end
};
