// Golden files written by hand as annotated hex: two hex digits per byte, "hh*N" for a byte
// repeated N times, "text" in double quotes for its ASCII bytes, and '#' to the end of a line for
// the field's annotation.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <stdexcept>
#include <string>

inline QByteArray ParseAnnotatedHex(const QByteArray& text)
{
    QByteArray out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < n) {
        const char c = text[i];
        if (isSpace(c)) {
            ++i;
        } else if (c == '#') {
            while (i < n && text[i] != '\n')
                ++i;
        } else if (c == '"') {
            const qsizetype end = text.indexOf('"', i + 1);
            if (end < 0)
                throw std::runtime_error("unclosed text at " + std::to_string(i));
            out.append(text.mid(i + 1, end - i - 1));
            i = end + 1;
        } else {
            qsizetype j = i;
            while (j < n && !isSpace(text[j]) && text[j] != '#')
                ++j;
            const QByteArray token = text.mid(i, j - i);
            const qsizetype star = token.indexOf('*');
            bool okByte = false, okCount = true;
            const int byte = token.left(star < 0 ? token.size() : star).toInt(&okByte, 16);
            const int count = star < 0 ? 1 : token.mid(star + 1).toInt(&okCount, 10);
            if (!okByte || !okCount || byte < 0 || byte > 0xFF || count < 0 || (star < 0 ? token.size() : star) != 2)
                throw std::runtime_error("bad token '" + token.toStdString() + "'");
            out.append(QByteArray(count, char(byte)));
            i = j;
        }
    }
    return out;
}

// The bytes of a golden file in the tests' golden folder.
inline QByteArray GoldenFile(const char* name)
{
    QFile f(QStringLiteral(DRUVON_GOLDEN_DIR "/") + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("cannot read golden file ") + name);
    return ParseAnnotatedHex(f.readAll());
}
