/*
 * Loads id-to-text tables and reads numbers from configuration text. Load splits a UTF-8 file into
 * lines, keeps those of the form "id<TAB>text" and stores the unescaped text under the id. The
 * free functions all go to one table that ProgramTexts creates on first use.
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

}  // namespace

bool StringTable::Load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString all = QString::fromUtf8(f.readAll());
    for (const QString& line : all.split(u'\n')) {
        const qsizetype tab = line.indexOf(u'\t');
        // A line with no tab, with a tab at position 0 (no id), or with an id that is not an int
        // is skipped.
        if (tab <= 0)
            continue;
        bool ok = false;
        const int id = line.left(tab).toInt(&ok);
        if (!ok)
            continue;
        QString text = line.mid(tab + 1);
        // Removes the carriage return of files with CRLF line ends.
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
        // Digits stop adding once v reaches 2147483648, so v never overflows. "-2147483648" gives
        // exactly INT_MIN, while "99999999999" stops at 9999999999 and is clamped to INT_MAX.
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
    // The round trip through the number rejects "007", "+5", "-0", " 5" and out-of-range text such
    // as "3000000000".
    return !text.isEmpty() && QByteArray::number(NumberOfText(text)) == text;
}

}  // namespace plat
