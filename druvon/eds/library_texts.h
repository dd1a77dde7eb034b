// Druvon's string-table texts as the device library's plain code composes them into its messages
// (raw 8-bit bytes, as the records keep texts). The table is built into the library and loaded on
// first use, so the parser's messages read the same in the program, the tests and the tools.
#pragma once

#include <initializer_list>
#include <string>

std::string LibraryText(int id);

// The text of an id with each "%d" replaced by the number (messages that name one number twice).
std::string LibraryTextWithNumber(int id, long long number);

// The text of an id with each "%1", "%2", ... replaced by the first, second, ... argument; a marker
// without an argument stays as it is, and what an argument holds is never read as a marker.
std::string LibraryTextWith(int id, std::initializer_list<std::string> args);
