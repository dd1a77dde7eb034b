// The string table's message patterns filled in as the program shows them: each "%d" or "%s" in
// turn takes the next argument.
#pragma once

#include <QString>

#include <initializer_list>

namespace plat {

QString FormatText(const QString& pattern, std::initializer_list<QString> arguments);
QString FormatTextId(int textId, std::initializer_list<QString> arguments);

}  // namespace plat
