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
