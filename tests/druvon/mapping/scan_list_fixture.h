// A working scan list of a few entries and the occupancy map buffer, as the property window holds
// them, with a picture of a table's occupancy that tests compare as text.
#pragma once

#include "druvon/mapping/io_allocator.h"

#include <array>
#include <string>
#include <vector>

struct ScanListFixture {
    std::array<tagSCANNODEINFO, kScanListSize> storage{};
    std::array<tagSCANNODEINFO*, kScanListSize> list{};
    IoTables tables;
    std::vector<uint8_t> map = std::vector<uint8_t>(size_t(IoTables().MapEntries()), 1);
    IoPlacement placement{tables, list.data(), map};

    // An entry at mac with the given lengths of strobe, poll, change-of-state input and output;
    // a kind is allowed when either of its lengths is not 0.
    tagSCANNODEINFO& Add(int mac, std::array<int, 6> lengths, bool strobeOutputBit = false)
    {
        tagSCANNODEINFO& e = storage[size_t(mac)];
        e = tagSCANNODEINFO{};
        e.macId = mac;
        for (int i = 0; i < kIoConnectionCount; ++i)
            e.connections[i].length = lengths[size_t(i)];
        e.strobeAllowed = uint8_t(lengths[0] || lengths[3]);
        e.pollAllowed = uint8_t(lengths[1] || lengths[4]);
        e.cosAllowed = uint8_t(lengths[2] || lengths[5]);
        e.strobeUsesOutputBit = uint8_t(strobeOutputBit);
        list[size_t(mac)] = &e;
        return e;
    }

    // Places a connection by hand, as the advanced dialog does.
    static void Place(IoConnection& c, uint8_t table, int start, int bitOffset = 0)
    {
        c.mapped = 1;
        c.table = table;
        c.start = start;
        c.bitOffset = bitOffset;
    }

    // One character per byte of the first `bytes` bytes of a table: '.' free, '#' taken, '+' partly
    // taken.
    std::string Picture(bool input, uint8_t table, int bytes)
    {
        const IoDirectionTables& t = tables.Of(input);
        BuildOccupancyMap(t.Size(table), map, table, input, list.data(), t);
        std::string out;
        for (int b = 0; b < bytes; ++b) {
            int taken = 0;
            for (int bit = 0; bit < 8; ++bit)
                taken += map[size_t(b * 8 + bit)] == 0;
            out += taken == 0 ? '.' : taken == 8 ? '#' : '+';
        }
        return out;
    }
};

// An entry as the I/O parameter dialog opens on it: strobe 1 in, poll 4 in / 4 out, change of
// state (or cyclic) 2 in.
inline tagSCANNODEINFO ParamEntry(uint8_t changeOfState = 1)
{
    tagSCANNODEINFO e{};
    e.strobeAllowed = 1;
    e.pollAllowed = 1;
    e.cosAllowed = 1;
    e.changeOfState = changeOfState;
    e.heartbeatRate = 250;
    e.sendRate = 1000;
    e.connections[kStrobeInput].length = 1;
    e.connections[kPollInput].length = 4;
    e.connections[kPollOutput].length = 4;
    e.connections[kCosInput].length = 2;
    return e;
}
