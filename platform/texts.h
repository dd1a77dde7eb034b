// Texts of the programs: string tables by numeric id, the raw 8-bit form in which records keep
// every text, and the rule by which a configuration text is read as a number.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <string>

namespace plat {

// Texts by numeric id, read from a file of one "id<TAB>text" line per entry, with \r, \n, \t
// and \\ escapes.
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

// Records keep texts as raw 8-bit bytes; these convert for showing and for taking user input.
// Characters that do not fit 8 bits become '?'.
inline QString FromRaw(const QByteArray& raw) { return QString::fromLatin1(raw); }
inline QString FromRaw(const std::string& raw) { return QString::fromLatin1(raw.data(), qsizetype(raw.size())); }
inline QByteArray ToRaw(const QString& text) { return text.toLatin1(); }

// The number of a text: leading white space skipped, an optional sign and the decimal digits
// that follow; reading stops at the first other character; no digits count as 0. Values beyond
// the int range are clamped to it.
int NumberOfText(const QByteArray& text);
inline int NumberOfText(const QString& text) { return NumberOfText(text.toLatin1()); }

// True when the text is the canonical decimal form of a number (no white space, no sign other
// than a leading '-', no leading zeros, nothing after the digits).
bool IsCanonicalNumber(const QByteArray& text);

}  // namespace plat
