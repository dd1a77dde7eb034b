// The scanner's slave nodes on the wire: pages of 16 NodeTableEntry records of 14 bytes, written
// with 1A in 230-byte long frames and read back with 16. What a program keeps in its records is
// mapped to and from the entries by the program itself.
#pragma once

#include "gateway/gateway_frame.h"

#include <array>
#include <vector>

namespace gw {

// One slave node with at most one command of each type: 0 address; then per type (poll input,
// poll output, COS input, COS output) a byte count and a big-endian mapping address; 13 the swap
// bits (poll input in bits 7-6 down to COS output in bits 1-0).
struct NodeTableEntry {
    static constexpr size_t kSize = 14;
    static constexpr int kTypes = 4;
    struct Command {
        uint8_t count = 0;
        uint16_t mapping = 0;
        bool operator==(const Command&) const = default;
    };
    // Indexes of commands[]: the four command types in the order of the entry.
    enum Type : int { kPollInput = 0, kPollOutput = 1, kCosInput = 2, kCosOutput = 3 };
    uint8_t address = 0;
    std::array<Command, kTypes> commands{};
    uint8_t swapBits = 0;

    // Swap code 0..3 of a type: 0 none, 1 two-byte, 2 four-byte.
    int swap(int type) const { return (swapBits >> (6 - 2 * type)) & 3; }

    void Write(uint8_t* out) const;
    static NodeTableEntry Read(const uint8_t* in);
    bool operator==(const NodeTableEntry&) const = default;
};

struct NodeTablePage {
    static constexpr int kEntries = 16;
    static constexpr size_t kSize = 230;
    uint8_t page = 1;
    std::array<NodeTableEntry, kEntries> entries{};

    // The write frame: 1A 00 E2 04 page, 16 entries, sum of bytes 0-228.
    Bytes Frame() const;
};

// Request for page p of P: 16 02 P p sum.
Bytes BuildReadNodePageRequest(int pages, int page);

enum class NodePageError { None, WrongCommand, ShortReply, BadLength };

// Reads the entries of one page reply (one whole frame as the link read it). Entries are taken
// from byte 5 every 14 bytes while a whole entry lies inside the frame (its sum excluded), at most
// 16 places; every entry that is not all zero is a node, also one without commands.
bool ReadNodeTablePage(const Bytes& reply, std::vector<NodeTableEntry>* entries, NodePageError* error = nullptr);

}  // namespace gw
