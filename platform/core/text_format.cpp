/*
 * Fills a pattern left to right: each "%d" or "%s" takes the next argument, and any other "%"
 * sequence is copied as it stands.
 */
#include "text_format.h"

#include "texts.h"

namespace plat {

QString FormatText(const QString& pattern, std::initializer_list<QString> arguments)
{
    QString out;
    auto next = arguments.begin();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'%' && i + 1 < pattern.size() && (pattern.at(i + 1) == u'd' || pattern.at(i + 1) == u's') &&
            next != arguments.end()) {
            // Once the arguments run out, markers stay as written: "%d of %d" with {"3"} gives "3
            // of %d".
            out += *next++;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QString FormatTextId(int textId, std::initializer_list<QString> arguments)
{
    return FormatText(Text(textId), arguments);
}

}  // namespace plat
