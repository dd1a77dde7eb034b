#include "library_texts.h"

#include "platform/core/texts.h"

#include <QString>

namespace {

void LoadOnce()
{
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
    for (size_t at = text.find("%d"); at != std::string::npos; at = text.find("%d", at + n.size()))
        text.replace(at, 2, n);
    return text;
}

std::string LibraryTextWith(int id, std::initializer_list<std::string> arguments)
{
    const std::string pattern = LibraryText(id);
    std::string text;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const size_t n = i + 1 < pattern.size() && pattern[i] == '%' && pattern[i + 1] >= '1' && pattern[i + 1] <= '9'
                             ? size_t(pattern[i + 1] - '1')
                             : arguments.size();
        if (n < arguments.size()) {
            text += *(arguments.begin() + n);
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}
