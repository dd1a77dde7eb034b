/*
 * Fetches string-table texts by id, loading the table on the first call, and fills in number or
 * argument markers in them.
 */
#include "library_texts.h"

#include "platform/core/texts.h"

#include <QString>

namespace {

void LoadOnce()
{
    // A function-local static makes the load run once, on the first call, however many threads ask
    // for a text.
    static const bool loaded = plat::LoadStringTable(QStringLiteral(":/druvon_library/druvon/strings.tsv"));
    (void)loaded;
}

}  // namespace

std::string LibraryText(int id)
{
    LoadOnce();
    return plat::TextBytes(id).toStdString();
}

std::string LibraryTextWithNumber(int id, long long number)
{
    std::string text = LibraryText(id);
    const std::string n = std::to_string(number);
    // The search resumes after the inserted number, so the digits just put in are never scanned
    // again: "%d of %d" with 7 gives "7 of 7".
    for (size_t at = text.find("%d"); at != std::string::npos; at = text.find("%d", at + n.size()))
        text.replace(at, 2, n);
    return text;
}

std::string LibraryTextWith(int id, std::initializer_list<std::string> args)
{
    const std::string text = LibraryText(id);
    const auto digit = [&](size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        // A marker is '%' and one or two digits, as in the programs' other texts.
        if (text[at] == '%' && digit(at + 1)) {
            // Two digits are read whenever two follow, so with one argument "%10" is marker 10,
            // which has no argument and is copied as written.
            const size_t width = digit(at + 2) ? 2 : 1;
            const size_t n = size_t(std::stoi(text.substr(at + 1, width)));
            if (n >= 1 && n <= args.size()) {
                out += args.begin()[n - 1];
                at += 1 + width;
                continue;
            }
        }
        out += text[at++];
    }
    return out;
}
