// libFuzzer target: the placement over a working scan list whose entries are arbitrary bytes, as
// a damaged or hostile network file could hold them. Whatever the other entries say, a connection
// placed automatically lies inside its table, on its alignment's step, on bits no other mapped
// connection and no reserved byte takes, and apart from the entry's other connections.
#include "druvon/mapping/io_allocator.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // Byte 0: the two alignment codes that the options dialog can give (0..3 each).
    const int inputAlignment = data[0] & 3;
    const int outputAlignment = (data[0] >> 2) & 3;
    std::array<tagSCANNODEINFO, kScanListSize> storage{};
    std::array<tagSCANNODEINFO*, kScanListSize> list{};
    size_t pos = 1;
    int count = 0;
    while (pos + sizeof(tagSCANNODEINFO) <= size && count < kScanListSize) {
        std::memcpy(&storage[size_t(count)], data + pos, sizeof(tagSCANNODEINFO));
        list[size_t(count)] = &storage[size_t(count)];
        pos += sizeof(tagSCANNODEINFO);
        ++count;
    }
    if (count == 0)
        return 0;

    const IoTables tables;
    std::vector<uint8_t> map(size_t(tables.MapEntries()), 1);
    IoPlacement placement(tables, list.data(), map);
    placement.inputAlignment = inputAlignment;
    placement.outputAlignment = outputAlignment;

    // The last entry is the node being added; the others stay as they came.
    tagSCANNODEINFO& added = *list[size_t(count - 1)];
    list[size_t(count - 1)] = nullptr;
    std::array<std::vector<uint8_t>, 4> before;  // input 0, input 1, output 0, output 1
    for (int k = 0; k < 4; ++k) {
        const bool input = k < 2;
        const uint8_t table = uint8_t(k % 2);
        const std::span<const uint8_t> m = placement.MapOf(input, table);
        before[size_t(k)].assign(m.begin(), m.end());
    }
    list[size_t(count - 1)] = &added;
    placement.MapNodeConnections(added);

    for (int i = 0; i < kIoConnectionCount; ++i) {
        const IoConnection& c = added.connections[i];
        if (!c.mapped || c.length == 0)
            continue;
        Require(ConnectionInUse(added, i) && c.length > 0 && c.bitOffset == 0);
        const bool input = i < kStrobeOutput;
        Require(c.table == 0 || c.table == 1);
        std::vector<uint8_t>& free = before[size_t((input ? 0 : 2) + c.table)];
        const int64_t first = int64_t(c.start) * 8;
        const int64_t end = first + int64_t(c.length) * 8;
        Require(first >= 0 && end <= int64_t(free.size()));
        Require(first % AlignmentStepBits(input ? inputAlignment : outputAlignment) == 0);
        for (int64_t b = first; b < end; ++b) {
            Require(free[size_t(b)] == 1);
            free[size_t(b)] = 0;  // the entry's next connections must keep off it
        }
    }

    // A position by hand, from what is left of the input: the check answers one of its four.
    if (pos + 12 <= size) {
        int32_t values[3];
        std::memcpy(values, data + pos, sizeof values);
        const std::span<const uint8_t> m = placement.MapOf(true, uint8_t(values[0] & 1));
        const int r = CheckStartPosition(tables.input.Size(uint8_t(values[0] & 1)), m, values[0] >> 1, values[1],
                                         values[2]);
        Require(r == 1 || r == -1 || r == -2 || r == -3);
        int start = values[1];
        const int found = FindFreeBlock(tables.input.Size(1), placement.MapOf(true, 1), values[2], start, values[0] & 3);
        Require(found == 0 || found == 1);
    }
    return 0;
}
