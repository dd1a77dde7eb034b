// Placement of the slaves' I/O connections in the master gateway's I/O tables: an occupancy map of
// one table, a first-fit search with byte, word or double-word alignment, the check of a position
// chosen by hand, and the operations that place or release the connections of one scan-list entry.
//
// Every function works on the property window's working copies of the scan list. Stored starts,
// bit offsets and lengths come from network files; bits they name outside the table are never
// touched, whatever their sign or size.
#pragma once

#include "records/scan_list_records.h"

#include <cstdint>
#include <span>

// The two tables of one direction as the master record describes them. Table 0 ("Discrete") holds
// the reserved range; table 1 ("M File") has none.
struct IoDirectionTables {
    int table0Size = 64;
    int table1Size = 512;
    int reservedStart = 0;
    int reservedLength = 2;

    int Size(uint8_t table) const { return table == 0 ? table0Size : table1Size; }
};

struct IoTables {
    IoDirectionTables input;
    IoDirectionTables output;

    const IoDirectionTables& Of(bool inputDirection) const { return inputDirection ? input : output; }
    // Entries the occupancy map needs: one per bit of the largest table.
    int MapEntries() const;
};

// Alignment codes of the mapping options.
enum IoAlignment : int {
    kAlignPack = 0,
    kAlignByte = 1,
    kAlignWord = 2,
    kAlignDWord = 3,
};

// The working scan list: 64 entries by MAC id, null where none.
constexpr int kScanListSize = 64;
using ScanList = tagSCANNODEINFO* const*;

// Bits between two candidate positions of the search.
int AlignmentStepBits(int alignment);

// Whether connection i (strobe, poll, change-of-state/cyclic input, then output) of the entry is
// in use: its kind is allowed; the strobe output also needs "use output bit".
bool ConnectionInUse(const tagSCANNODEINFO& entry, int index);

// Fills the map (one byte per bit, 1 free, 0 occupied) for one table of one direction from the
// reserved range and every mapped connection of that direction and table. Entries beyond the map
// are not written; the table is cut to what the map holds.
void BuildOccupancyMap(int tableSize, std::span<uint8_t> map, uint8_t table, bool input, ScanList scanList,
                       const IoDirectionTables& tables);

// First fit of length bytes from the start byte on, at the alignment's step. Returns 1 with the
// run's first byte in start, 0 when nothing fits (start unchanged). A length of 0 fits at byte 0.
int FindFreeBlock(int tableSize, std::span<const uint8_t> map, int length, int& start, int alignment);

// Checks a position chosen by hand: 1 fits, -1 the start lies outside the table or its first bit
// is taken, -2 a bit inside the run is taken, -3 the run runs past the end of the table.
int CheckStartPosition(int tableSize, std::span<const uint8_t> map, int length, int start, int bitOffset);

// The warning a page asks after a failed CheckStartPosition (Yes opens the placement dialog again).
const char* StartPositionQuestion(int result);

// Automatic placement over the working scan list, as the scan list page and the mapping pages use
// it. Every search-based placement puts the connection at bit offset 0.
class IoPlacement {
public:
    IoPlacement(const IoTables& tables, ScanList workingList, std::span<uint8_t> map)
        : m_tables(tables), m_list(workingList), m_map(map)
    {
    }

    int inputAlignment = kAlignByte;
    int outputAlignment = kAlignByte;

    int Alignment(bool input) const { return input ? inputAlignment : outputAlignment; }

    // Places every connection of the entry that is in use: table 1 first, then table 0. Each table
    // keeps its own running start, carried from one connection to the next, so a later connection
    // never takes room in front of an earlier one in the same table.
    int MapNodeConnections(tagSCANNODEINFO& entry);
    // Places one connection afresh from byte 0 of table 1, then of table 0.
    int RemapConnection(IoConnection& connection, bool input);
    // Clears the mapped flags of all six connections; start, bit offset and table stay.
    static int UnmapNodeConnections(tagSCANNODEINFO& entry);

    // Searches one table from the start byte with the given alignment; on success the connection
    // is mapped there (bit offset 0) and start holds the found byte.
    bool PlaceInTable(IoConnection& connection, bool input, uint8_t table, int& start, int alignment);
    // Rebuilds the map of one table for a check of a position by hand.
    std::span<const uint8_t> MapOf(bool input, uint8_t table);

private:
    IoTables m_tables;
    ScanList m_list;
    std::span<uint8_t> m_map;
};
