// Texts of the programs: string tables by numeric id, the raw 8-bit form in which records keep
// every text, and the rule by which a configuration text is read as a number.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <string>

namespace plat {

// Texts by numeric id, read from a file of one "id<TAB>name<TAB>text" line per entry; the text has
// \r, \n, \t and \\ escapes. The name is the one the code uses for the id: the build makes a
// header of named constants from the same file.
class StringTable {
public:
    // Entries of a later load replace those of an earlier one. False when it cannot be read.
    bool Load(const QString& path);
    // The text of an id; an empty text for an unknown id.
    QString Text(int id) const { return m_texts.value(id); }
    // The same text as raw 8-bit bytes, the form the records hold.
    QByteArray TextBytes(int id) const;

private:
    QHash<int, QString> m_texts;
};

// The running program's own table: the two programs' ids overlap, so each has one of its own, and
// the functions below and the prompt seam's messages by id read the table of the program that
// runs. Code shared by both programs (the data-block dialogs) is handed the table of its program.
StringTable& ProgramTexts();
// Loads a file into the program's table.
bool LoadStringTable(const QString& path);
// Text and TextBytes of the program's table.
QString Text(int id);
QByteArray TextBytes(int id);

// Records keep texts as raw 8-bit bytes in Windows-1252, the code page of the files; these convert
// for showing and for taking user input. Every byte shows as one character and converts back to
// itself (the five bytes that Windows-1252 leaves unassigned show as the control characters of
// the same number), so a text nobody edits keeps its bytes.
QString FromRaw(const QByteArray& raw);
inline QString FromRaw(const std::string& raw)
{
    return FromRaw(QByteArray::fromRawData(raw.data(), qsizetype(raw.size())));
}
// A NUL-terminated raw text, such as a record's fixed-size name field.
inline QString FromRaw(const char* raw)
{
    return FromRaw(QByteArray(raw));
}
// For the program's own texts: a character that Windows-1252 cannot hold becomes '?'.
QByteArray ToRaw(const QString& text);
// For what a user typed: false, and nothing written, when a character cannot be held.
bool ToRawExact(const QString& text, QByteArray* raw);
// The characters of a typed text that Windows-1252 cannot hold, each once, in the order typed.
QString CharactersNotHeld(const QString& typed);

// The number of a text: leading white space skipped, an optional sign and the decimal digits
// that follow; reading stops at the first other character; no digits count as 0. Values beyond
// the int range are clamped to it.
int NumberOfText(const QByteArray& text);
inline int NumberOfText(const QString& text) { return NumberOfText(text.toLatin1()); }

// True when the text is the canonical decimal form of a number (no white space, no sign other
// than a leading '-', no leading zeros, nothing after the digits).
bool IsCanonicalNumber(const QByteArray& text);

}  // namespace plat
