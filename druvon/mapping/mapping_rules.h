// What the Input and Output mapping pages and the I/O table display show of the working scan list,
// apart from their windows: which connections are listed, in which order, and the address text of
// a placed connection.
#pragma once

#include "io_allocator.h"

#include <string>
#include <vector>

// Kinds of connection, in the order a page lists them for one node.
enum IoKind : int { kKindStrobe = 0, kKindPoll = 1, kKindCos = 2 };

// Index in tagSCANNODEINFO::connections of a kind in a direction.
inline int ConnectionIndex(int kind, bool input)
{
    return kind + (input ? kStrobeInput : kStrobeOutput);
}

struct ListedConnection {
    int mac = 0;
    int kind = kKindStrobe;
    IoConnection* connection = nullptr;
};

// The connections of one direction that a mapping page lists, in MAC-id order and strobe, poll,
// change of state/cyclic within a node: each kind in use with a length other than 0. The display
// counts its blocks by the same list.
std::vector<ListedConnection> ListedConnections(ScanList list, bool input);

// "Strobed", "Polled" or "CosCy": the Type column and the advanced dialog's message kind.
const char* KindTypeText(int kind);
// The message kind of a Type text: "Strobed" 0, "Polled" 1, anything else 2.
int KindOfTypeText(const std::string& text);

// The table prefixes: "I" and "MI" for input, "O" and "MO" for output.
const char* TablePrefix(bool input, uint8_t table);

// "MI:1.3.1" for a connection at byte 7 of the input M File table with two bytes per row; "No"
// when the connection is not placed. The bit offset does not show.
std::string AddressText(const IoConnection& connection, bool input, int tableUnit);

// The Start field of the mapping pages counts 2-byte units.
constexpr int kStartUnitBytes = 2;
constexpr int kStartFieldMax = 244;
