/*
 * Implements the occupancy-map placement. BuildOccupancyMap marks a table's bits as free or
 * occupied, one byte per bit, and FindFreeBlock and CheckStartPosition read that map. IoPlacement
 * rebuilds the map in its one shared buffer before every search through MapOf, so a span returned
 * by MapOf holds only until the next MapOf or PlaceInTable. MapNodeConnections clears an entry's
 * mapped flags first, so the entry's old positions are not counted as occupied, and then tries
 * table 1 before table 0 for each connection in use.
 */
#include "io_allocator.h"

#include <algorithm>
#include <cstring>

namespace {

// Bits of a table that the map can hold.
int64_t TableBits(int tableSize, size_t mapEntries)
{
    // Negative sizes count as 0, and the product is taken in 64 bits so a large size cannot
    // overflow int; a 64-byte table gives 512 bits.
    const int64_t wanted = int64_t(std::max(tableSize, 0)) * 8;
    // When the map is smaller than the table, bits past the map are treated as absent.
    return std::min<int64_t>(wanted, int64_t(mapEntries));
}

// Marks bits [first, first + count) occupied, cut to [0, total).
void Occupy(std::span<uint8_t> map, int64_t total, int64_t first, int64_t count)
{
    if (count <= 0)
        return;
    // Clamping both ends stops a range that starts negative or runs past the table from writing
    // outside the map; first -4, count 12 and total 512 mark bits 0..7.
    const int64_t from = std::max<int64_t>(first, 0);
    const int64_t to = std::min<int64_t>(first + count, total);
    if (from < to)
        std::memset(map.data() + from, 0, size_t(to - from));
}

}  // namespace

int IoTables::MapEntries() const
{
    // The trailing 0 keeps the result at 0 when every size is negative.
    const int largest = std::max({input.table0Size, input.table1Size, output.table0Size, output.table1Size, 0});
    return largest * 8;
}

int AlignmentStepBits(int alignment)
{
    // Pack and byte both step by 8 bits; an unknown code steps one bit at a time.
    switch (alignment) {
    case kAlignPack:
    case kAlignByte: return 8;
    case kAlignWord: return 16;
    case kAlignDWord: return 32;
    default: return 1;
    }
}

bool ConnectionInUse(const tagSCANNODEINFO& entry, int index)
{
    switch (index) {
    case kStrobeInput: return entry.strobeAllowed != 0;
    case kStrobeOutput: return entry.strobeAllowed != 0 && entry.strobeUsesOutputBit != 0;
    case kPollInput:
    case kPollOutput: return entry.pollAllowed != 0;
    case kCosInput:
    case kCosOutput: return entry.cosAllowed != 0;
    default: return false;
    }
}

void BuildOccupancyMap(int tableSize, std::span<uint8_t> map, uint8_t table, bool input, ScanList scanList,
                       const IoDirectionTables& tables)
{
    const int64_t total = TableBits(tableSize, map.size());
    // Every bit starts free; only the reserved range and the mapped connections are then cleared.
    std::memset(map.data(), 1, size_t(total));
    // Only table 0 has a reserved range, and it is given in bytes.
    if (table == 0)
        Occupy(map, total, int64_t(tables.reservedStart) * 8, int64_t(tables.reservedLength) * 8);
    if (scanList == nullptr)
        return;
    const int first = input ? kStrobeInput : kStrobeOutput;
    for (int mac = 0; mac < kScanListSize; ++mac) {
        const tagSCANNODEINFO* entry = scanList[mac];
        if (entry == nullptr)
            continue;
        for (int i = first; i < first + 3; ++i) {
            const IoConnection& c = entry->connections[i];
            // Unmapped connections, empty ones and those in the other table occupy nothing.
            if (!c.mapped || c.length == 0 || c.table != table)
                continue;
            // A connection's first bit is its start byte times 8 plus its bit offset.
            Occupy(map, total, int64_t(c.start) * 8 + c.bitOffset, int64_t(c.length) * 8);
        }
    }
}

int FindFreeBlock(int tableSize, std::span<const uint8_t> map, int length, int& start, int alignment)
{
    // A zero length succeeds at byte 0 whatever start was passed in.
    if (length == 0) {
        start = 0;
        return 1;
    }
    if (length < 0)
        return 0;
    const int64_t step = AlignmentStepBits(alignment);
    const int64_t total = TableBits(tableSize, map.size());
    const int64_t wanted = int64_t(length) * 8;
    // The first candidate is the start byte moved up to the step, so that an aligned connection
    // never lands off its boundary.
    int64_t pos = std::max<int64_t>(start, 0) * 8;
    // Start byte 3 with word alignment gives bit 24, which rounds up to bit 32, that is byte 4.
    pos = (pos + step - 1) / step * step;
    while (pos < total) {
        if (!map[size_t(pos)]) {
            pos += step;
            continue;
        }
        int64_t free = 0;
        int64_t i = pos;
        // Counts free bits from the candidate until the length is reached, an occupied bit is met
        // or the table ends.
        while (free < wanted && i < total && map[size_t(i)]) {
            ++free;
            ++i;
        }
        if (free == wanted) {
            // With steps of 8 or more, pos is already on a byte boundary, so this is a plain
            // conversion to bytes.
            start = int((pos + 7) / 8);
            return 1;
        }
        // Past the run and the bit that ended it, then on to the next step.
        pos = i + 1;
        while (pos % step != 0)
            ++pos;
    }
    // The table end was reached without a fit, so start keeps the value passed in.
    return 0;
}

int CheckStartPosition(int tableSize, std::span<const uint8_t> map, int length, int start, int bitOffset)
{
    const int64_t total = TableBits(tableSize, map.size());
    const int64_t first = int64_t(start) * 8 + bitOffset;
    // -1 covers a start before bit 0 or past the table as well as an occupied first bit.
    if (first < 0 || first >= total || !map[size_t(first)])
        return -1;
    const int64_t end = first + int64_t(length) * 8;
    // An occupied bit met first gives -2, otherwise the first bit past the end gives -3; in a
    // 512-bit table, start 62 with length 4 covers bits 496..527, so if all are free up to 511,
    // bit 512 gives -3.
    for (int64_t i = first; i < end; ++i) {
        if (i >= total)
            return -3;
        if (!map[size_t(i)])
            return -2;
    }
    return 1;
}

const char* StartPositionQuestion(int result)
{
    switch (result) {
    case -1:
        return "The mapping failed, the starting position has been assigned to other sites' I/O.\n"
               " Whether to reset the parameters and map!";
    case -2:
        return "The mapping failed, there is not enough buffer space behind the starting position.\n"
               " Whether to reset the parameters and map!";
    case -3:
        return "The mapping failed, the buffer space is insufficient.\n Whether to reset the parameters and map!";
    // Every other result, including 1, gives null.
    default: return nullptr;
    }
}

std::span<const uint8_t> IoPlacement::MapOf(bool input, uint8_t table)
{
    const IoDirectionTables& t = m_tables.Of(input);
    const int size = t.Size(table);
    BuildOccupancyMap(size, m_map, table, input, m_list, t);
    // Only the bits this table has are returned, so callers cannot index past it.
    return std::span<const uint8_t>(m_map.data(), size_t(TableBits(size, m_map.size())));
}

bool IoPlacement::PlaceInTable(IoConnection& connection, bool input, uint8_t table, int& start, int alignment)
{
    const std::span<const uint8_t> map = MapOf(input, table);
    // start changes only when a block is found.
    int found = start;
    if (!FindFreeBlock(m_tables.Of(input).Size(table), map, connection.length, found, alignment))
        return false;
    start = found;
    connection.start = found;
    // Any bit offset set by hand is dropped.
    connection.bitOffset = 0;
    connection.table = table;
    connection.mapped = 1;
    return true;
}

int IoPlacement::MapNodeConnections(tagSCANNODEINFO& entry)
{
    UnmapNodeConnections(entry);
    // running[t] is the next start byte to search in table t; it moves to the found byte, and the
    // connection placed there, now mapped, blocks those bytes in the next rebuilt map.
    int running[2] = {0, 0};  // by table
    for (int i = 0; i < kIoConnectionCount; ++i) {
        if (!ConnectionInUse(entry, i))
            continue;
        // Indices before kStrobeOutput are inputs.
        const bool input = i < kStrobeOutput;
        IoConnection& c = entry.connections[i];
        if (PlaceInTable(c, input, 1, running[1], Alignment(input)))
            continue;
        // If neither table fits, the connection stays unmapped, and the result is still 1.
        PlaceInTable(c, input, 0, running[0], Alignment(input));
    }
    return 1;
}

int IoPlacement::RemapConnection(IoConnection& connection, bool input)
{
    // Clearing the flag first keeps the old position from counting as occupied.
    connection.mapped = 0;
    int start = 0;
    if (!PlaceInTable(connection, input, 1, start, Alignment(input))) {
        start = 0;
        // The table 0 search restarts at byte 0; if that also fails, the connection stays unmapped
        // and 1 is returned.
        PlaceInTable(connection, input, 0, start, Alignment(input));
    }
    return 1;
}

int IoPlacement::UnmapNodeConnections(tagSCANNODEINFO& entry)
{
    for (IoConnection& c : entry.connections)
        c.mapped = 0;
    return 1;
}
