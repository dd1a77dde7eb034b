/*
 * Keeps the program's string table and converts between the records' 8-bit bytes and Qt strings
 * through one table of the 32 bytes from 0x80, which FromRaw reads by index and the encoder
 * searches. Load reads tab-separated lines into a hash by id; the free Text and TextBytes
 * functions share one function-local static table.
 */
#include "texts.h"

#include <QFile>
#include <QHash>

#include <climits>

namespace plat {
namespace {

QString unescape(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // A backslash that ends the text has nothing to escape and is kept as it is.
        if (c != u'\\' || i + 1 == s.size()) {
            out.append(c);
            continue;
        }
        const QChar n = s.at(++i);
        if (n == u'r')
            out.append(u'\r');
        else if (n == u'n')
            out.append(u'\n');
        else if (n == u't')
            out.append(u'\t');
        else
            out.append(n);
    }
    return out;
}

// The characters of the bytes 0x80 to 0x9F; the five bytes without one keep their own number.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// The byte of a character, or -1 when the code page has none.
int byteOfChar(char16_t c)
{
    // Bytes below 0x80 and from 0xA0 to 0xFF are their own code points; only the 0x80 to 0x9F
    // range needs the table.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == c)
            return 0x80 + i;
    return -1;
}

bool toRaw(const QString& text, QByteArray* raw, bool exact)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const int b = byteOfChar(ch.unicode());
        // In exact mode the first unheld character ends the conversion before *raw is assigned, so
        // the caller's bytes stay untouched.
        if (b < 0 && exact)
            return false;
        out.append(b < 0 ? '?' : char(b));
    }
    *raw = out;
    return true;
}

}  // namespace

QString FromRaw(const QByteArray& raw)
{
    QString out;
    out.reserve(raw.size());
    for (const char c : raw) {
        const auto b = uint8_t(c);
        out.append(QChar(b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : char16_t(b)));
    }
    return out;
}

QByteArray ToRaw(const QString& text)
{
    QByteArray raw;
    toRaw(text, &raw, false);
    return raw;
}

bool ToRawExact(const QString& text, QByteArray* raw)
{
    return toRaw(text, raw, true);
}

QString CharactersNotHeld(const QString& typed)
{
    QString unheld;
    QByteArray raw;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        // A character beyond the first plane comes as a pair of halves.
        const qsizetype n = typed.at(i).isHighSurrogate() && i + 1 < typed.size() ? 2 : 1;
        const QString ch = typed.mid(i, n);
        // Each character is tried on its own; surrogate halves are never in the table, so a pair
        // is always reported, and a repeat is added only once.
        if (!ToRawExact(ch, &raw) && !unheld.contains(ch))
            unheld += ch;
        i += n - 1;
    }
    return unheld;
}

bool StringTable::Load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString all = QString::fromUtf8(f.readAll());
    for (const QString& line : all.split(u'\n')) {
        // id, the name the code knows the text by (only the build reads it), then the text
        const qsizetype tab = line.indexOf(u'\t');
        // A tab at index 0 leaves no id and a line without one gives -1; both are skipped, as are
        // lines lacking the second tab or with a non-numeric id.
        if (tab <= 0)
            continue;
        const qsizetype nameEnd = line.indexOf(u'\t', tab + 1);
        if (nameEnd < 0)
            continue;
        bool ok = false;
        const int id = line.left(tab).toInt(&ok);
        if (!ok)
            continue;
        QString text = line.mid(nameEnd + 1);
        // A file saved with CRLF endings leaves a trailing \r on each line after the split on \n.
        if (text.endsWith(u'\r'))
            text.chop(1);
        m_texts.insert(id, unescape(text));
    }
    return true;
}

QByteArray StringTable::TextBytes(int id) const
{
    return ToRaw(Text(id));
}

StringTable& ProgramTexts()
{
    static StringTable table;
    return table;
}

bool LoadStringTable(const QString& path)
{
    return ProgramTexts().Load(path);
}

QString Text(int id)
{
    return ProgramTexts().Text(id);
}

QByteArray TextBytes(int id)
{
    return ProgramTexts().TextBytes(id);
}

int NumberOfText(const QByteArray& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long v = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        // Digits stop adding once v passes INT_MAX, so the long long cannot overflow; the sign
        // comes after. "-2147483648" gives v 2147483648, negated to exactly INT_MIN; "99999999999"
        // stops at 9999999999 and clamps to INT_MAX.
        if (v < (long long)INT_MAX + 1)
            v = v * 10 + (text[i] - '0');
        ++i;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return int(v);
}

bool IsCanonicalNumber(const QByteArray& text)
{
    // Compares with the number written back, so "007", "+5", "-0", " 5" and "3000000000" (clamped
    // to 2147483647) all fail.
    return !text.isEmpty() && QByteArray::number(NumberOfText(text)) == text;
}

}  // namespace plat
