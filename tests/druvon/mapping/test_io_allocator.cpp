// The placement of I/O connections in the master's tables: the occupancy map, the first-fit
// search, the check of a position by hand, and the placement of a whole scan-list entry.
#include "scan_list_fixture.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

constexpr bool kIn = true;
constexpr bool kOut = false;

TEST(OccupancyMap, ReservedBytesOnlyInTableZero)
{
    ScanListFixture f;
    EXPECT_EQ(f.Picture(kIn, 0, 8), "##......");
    EXPECT_EQ(f.Picture(kIn, 1, 8), "........");
    EXPECT_EQ(f.Picture(kOut, 0, 8), "##......");
}

TEST(OccupancyMap, ConnectionsOfTheirDirectionAndTable)
{
    ScanListFixture f;
    tagSCANNODEINFO& a = f.Add(3, {0, 2, 0, 0, 3, 0});
    ScanListFixture::Place(a.connections[kPollInput], 1, 4);
    ScanListFixture::Place(a.connections[kPollOutput], 0, 5);
    EXPECT_EQ(f.Picture(kIn, 1, 8), "....##..");
    EXPECT_EQ(f.Picture(kIn, 0, 8), "##......");
    EXPECT_EQ(f.Picture(kOut, 0, 10), "##...###..");
    // A mapped connection takes its bits even when its kind is switched off; an unmapped one none.
    a.pollAllowed = 0;
    EXPECT_EQ(f.Picture(kIn, 1, 8), "....##..");
    a.connections[kPollInput].mapped = 0;
    EXPECT_EQ(f.Picture(kIn, 1, 8), "........");
}

TEST(OccupancyMap, BitOffsetShiftsTheRun)
{
    ScanListFixture f;
    tagSCANNODEINFO& a = f.Add(1, {0, 1, 0, 0, 0, 0});
    ScanListFixture::Place(a.connections[kPollInput], 1, 4, 3);
    EXPECT_EQ(f.Picture(kIn, 1, 7), "....++.");
    for (int bit = 32; bit < 48; ++bit)
        EXPECT_EQ(f.map[size_t(bit)], (bit >= 35 && bit < 43) ? 0 : 1) << bit;
}

// Starts, bit offsets and lengths from a file can be anything: only bits inside the table are
// marked, and no product overflows.
TEST(OccupancyMap, StoredValuesOutsideTheTableAreCut)
{
    struct Row {
        int start, bitOffset, length;
        const char* picture;  // input table 1, first 6 bytes
    };
    const Row rows[] = {
        {-2, 0, 4, "##...."},
        {0, -12, 2, "+....."},
        {INT_MIN, 0, INT_MAX, "......"},
        {INT_MAX, INT_MAX, INT_MAX, "......"},
        {-1, 0, INT_MAX, "######"},
        {2, 0, -5, "......"},
    };
    for (const Row& r : rows) {
        ScanListFixture f;
        tagSCANNODEINFO& a = f.Add(0, {0, r.length, 0, 0, 0, 0});
        ScanListFixture::Place(a.connections[kPollInput], 1, r.start, r.bitOffset);
        EXPECT_EQ(f.Picture(kIn, 1, 6), r.picture) << r.start << " " << r.bitOffset << " " << r.length;
    }
    // The end of the table is never passed, and a map smaller than the table cuts it.
    ScanListFixture f;
    tagSCANNODEINFO& a = f.Add(0, {0, 100, 0, 0, 0, 0});
    ScanListFixture::Place(a.connections[kPollInput], 1, 500);
    std::vector<uint8_t> small(64, 7);
    BuildOccupancyMap(512, std::span<uint8_t>(small.data(), 40), 1, kIn, f.list.data(), f.tables.input);
    EXPECT_EQ(small[39], 1);
    EXPECT_EQ(small[40], 7);
}

struct SearchRow {
    const char* name;
    uint8_t table;
    int alignment;
    int start;
    int length;
    // Bits taken before the search: a poll input of `takenBytes` bytes at takenStart/takenBit.
    int takenStart, takenBit, takenBytes;
    int found;     // 1 or 0
    int result;    // start byte afterwards
};

class FindFreeBlockTable : public ::testing::TestWithParam<SearchRow> {};

TEST_P(FindFreeBlockTable, Finds)
{
    const SearchRow& r = GetParam();
    ScanListFixture f;
    if (r.takenBytes != 0) {
        tagSCANNODEINFO& a = f.Add(9, {0, r.takenBytes, 0, 0, 0, 0});
        ScanListFixture::Place(a.connections[kPollInput], r.table, r.takenStart, r.takenBit);
    }
    const int size = f.tables.input.Size(r.table);
    const std::span<const uint8_t> map = f.placement.MapOf(kIn, r.table);
    int start = r.start;
    EXPECT_EQ(FindFreeBlock(size, map, r.length, start, r.alignment), r.found);
    EXPECT_EQ(start, r.result);
}

INSTANTIATE_TEST_SUITE_P(
    Allocator, FindFreeBlockTable,
    ::testing::Values(
        SearchRow{"discrete_byte", 0, kAlignByte, 0, 4, 0, 0, 0, 1, 2},
        SearchRow{"discrete_word", 0, kAlignWord, 0, 4, 0, 0, 0, 1, 2},
        SearchRow{"discrete_dword", 0, kAlignDWord, 0, 4, 0, 0, 0, 1, 4},
        SearchRow{"discrete_pack", 0, kAlignPack, 0, 4, 0, 0, 0, 1, 2},
        // The start is moved up to the step before the search: a word-aligned run from byte 1
        // begins at byte 2, a double-word one from byte 5 at byte 8.
        SearchRow{"word_from_odd_start", 1, kAlignWord, 1, 2, 0, 0, 0, 1, 2},
        SearchRow{"dword_from_byte5", 1, kAlignDWord, 5, 2, 0, 0, 0, 1, 8},
        SearchRow{"byte_from_byte5", 1, kAlignByte, 5, 2, 0, 0, 0, 1, 5},
        // A run whose last wanted bit is taken is refused; the search goes on after that bit.
        SearchRow{"last_bit_taken_byte", 1, kAlignByte, 0, 3, 2, 7, 1, 1, 4},
        SearchRow{"last_bit_taken_word", 1, kAlignWord, 0, 3, 2, 7, 1, 1, 4},
        SearchRow{"steps_over_taken", 1, kAlignByte, 0, 2, 0, 0, 3, 1, 3},
        SearchRow{"length_zero", 0, kAlignByte, 17, 0, 0, 0, 64, 1, 0},
        SearchRow{"fills_to_the_end", 1, kAlignByte, 0, 12, 0, 0, 500, 1, 500},
        SearchRow{"no_room", 1, kAlignByte, 0, 13, 0, 0, 500, 0, 0},
        SearchRow{"start_beyond_table", 1, kAlignByte, 512, 1, 0, 0, 0, 0, 512},
        SearchRow{"negative_start_from_zero", 1, kAlignByte, -40, 1, 0, 0, 0, 1, 0},
        SearchRow{"negative_length", 1, kAlignByte, 3, -1, 0, 0, 0, 0, 3},
        SearchRow{"huge_length", 1, kAlignByte, 0, INT_MAX, 0, 0, 0, 0, 0},
        SearchRow{"huge_start", 1, kAlignDWord, INT_MAX, 1, 0, 0, 0, 0, INT_MAX}),
    [](const ::testing::TestParamInfo<SearchRow>& info) { return std::string(info.param.name); });

TEST(CheckStartPosition, Results)
{
    ScanListFixture f;
    tagSCANNODEINFO& a = f.Add(4, {0, 2, 0, 0, 0, 0});
    ScanListFixture::Place(a.connections[kPollInput], 0, 10);  // bytes 10 and 11 of table 0
    const std::span<const uint8_t> map = f.placement.MapOf(kIn, 0);
    struct Row {
        int length, start, bitOffset, result;
    };
    const Row rows[] = {
        {2, 63, 0, -3},  {2, 0, 0, -1},   {1, 1, 7, -1},  {4, 8, 0, -2},  {2, 8, 0, 1},
        {2, 12, 0, 1},   {1, 9, 1, -2},   {0, 9, 7, 1},   {0, 10, 0, -1}, {1, 64, 0, -1},
        {1, -1, 0, -1},  {1, 3, -9, -1},  {1, 3, -8, 1},  {1, 3, -1, 1},  {INT_MAX, 8, 0, -2},
        {INT_MAX, 20, 0, -3}, {1, INT_MAX, 0, -1}, {1, INT_MIN, 0, -1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CheckStartPosition(64, map, r.length, r.start, r.bitOffset), r.result)
            << r.length << " @" << r.start << "." << r.bitOffset;
}

TEST(CheckStartPosition, QuestionsNameTheFailure)
{
    EXPECT_STREQ(StartPositionQuestion(-1),
                 "The mapping failed, the starting position has been assigned to other sites' I/O.\n"
                 " Whether to reset the parameters and map!");
    EXPECT_STREQ(StartPositionQuestion(-2),
                 "The mapping failed, there is not enough buffer space behind the starting position.\n"
                 " Whether to reset the parameters and map!");
    EXPECT_STREQ(StartPositionQuestion(-3),
                 "The mapping failed, the buffer space is insufficient.\n Whether to reset the parameters and map!");
    EXPECT_EQ(StartPositionQuestion(1), nullptr);
}

// Where each connection of an entry lands; -1 = not mapped.
struct Placed {
    int table, start;
};

void ExpectPlaced(const tagSCANNODEINFO& e, std::array<Placed, 6> want)
{
    for (int i = 0; i < kIoConnectionCount; ++i) {
        const IoConnection& c = e.connections[i];
        if (want[size_t(i)].table < 0) {
            EXPECT_EQ(c.mapped, 0) << "connection " << i;
            continue;
        }
        EXPECT_EQ(c.mapped, 1) << "connection " << i;
        EXPECT_EQ(c.table, want[size_t(i)].table) << "connection " << i;
        EXPECT_EQ(c.start, want[size_t(i)].start) << "connection " << i;
        EXPECT_EQ(c.bitOffset, 0) << "connection " << i;
    }
}

constexpr Placed kNone{-1, 0};

TEST(MapNodeConnections, InputsInOrderAfterEachOther)
{
    ScanListFixture f;
    tagSCANNODEINFO& e = f.Add(5, {1, 4, 8, 0, 0, 0});
    f.placement.MapNodeConnections(e);
    // The outputs of the allowed kinds have no bytes: they count as placed at byte 0.
    ExpectPlaced(e, {Placed{1, 0}, Placed{1, 1}, Placed{1, 5}, kNone, Placed{1, 0}, Placed{1, 0}});
    EXPECT_EQ(f.Picture(kIn, 1, 16), "#############...");
}

TEST(MapNodeConnections, RunningStartCarriesToTheOutputs)
{
    ScanListFixture f;
    tagSCANNODEINFO& other = f.Add(2, {0, 44, 0, 0, 0, 0});
    ScanListFixture::Place(other.connections[kPollInput], 1, 0);
    tagSCANNODEINFO& e = f.Add(6, {0, 2, 0, 0, 4, 0});
    f.placement.MapNodeConnections(e);
    ExpectPlaced(e, {kNone, Placed{1, 44}, kNone, kNone, Placed{1, 44}, kNone});
    EXPECT_EQ(f.Picture(kOut, 1, 50).substr(40), "....####..");
}

// When the M File table has no room, the connection goes to the Discrete table, searched from
// that table's own start rather than from a running start deep in the M File table.
TEST(MapNodeConnections, DiscreteTableSearchedFromItsOwnStart)
{
    ScanListFixture f;
    tagSCANNODEINFO& other = f.Add(1, {0, 100, 0, 0, 0, 0});
    ScanListFixture::Place(other.connections[kPollInput], 1, 0);
    tagSCANNODEINFO& e = f.Add(7, {400, 20, 20, 0, 0, 0});
    f.placement.MapNodeConnections(e);
    ExpectPlaced(e, {Placed{1, 100}, Placed{0, 2}, Placed{0, 22}, kNone, Placed{1, 0}, Placed{1, 0}});
    EXPECT_EQ(f.Picture(kIn, 0, 48), std::string(42, '#') + "......");
}

TEST(MapNodeConnections, WordAlignedOutputAfterAnOddInput)
{
    ScanListFixture f;
    f.placement.outputAlignment = kAlignWord;
    tagSCANNODEINFO& e = f.Add(8, {1, 3, 0, 0, 2, 0});
    f.placement.MapNodeConnections(e);
    // The poll input lands at byte 1 and the output search starts there: word alignment puts the
    // output at byte 2, never at byte 1.
    ExpectPlaced(e, {Placed{1, 0}, Placed{1, 1}, kNone, kNone, Placed{1, 2}, kNone});
}

TEST(MapNodeConnections, StaleBitOffsetIsDropped)
{
    ScanListFixture f;
    tagSCANNODEINFO& e = f.Add(8, {0, 2, 0, 0, 0, 0});
    ScanListFixture::Place(e.connections[kPollInput], 1, 30, 5);
    f.placement.MapNodeConnections(e);
    ExpectPlaced(e, {kNone, Placed{1, 0}, kNone, kNone, Placed{1, 0}, kNone});
    EXPECT_EQ(f.Picture(kIn, 1, 3), "##.");
}

TEST(MapNodeConnections, StrobeOutputOnlyWithOutputBit)
{
    ScanListFixture f;
    tagSCANNODEINFO& a = f.Add(10, {1, 0, 0, 1, 0, 0});
    f.placement.MapNodeConnections(a);
    ExpectPlaced(a, {Placed{1, 0}, kNone, kNone, kNone, kNone, kNone});
    tagSCANNODEINFO& b = f.Add(11, {1, 0, 0, 1, 0, 0}, true);
    f.placement.MapNodeConnections(b);
    ExpectPlaced(b, {Placed{1, 1}, kNone, kNone, Placed{1, 1}, kNone, kNone});
}

TEST(MapNodeConnections, LengthZeroInUseResetsTheRunningStart)
{
    ScanListFixture f;
    tagSCANNODEINFO& other = f.Add(0, {0, 0, 3, 0, 0, 0});
    ScanListFixture::Place(other.connections[kCosInput], 1, 2);
    // Strobe input 2 bytes, poll input in use with 0 bytes, then 2 bytes of change of state.
    tagSCANNODEINFO& e = f.Add(12, {2, 0, 2, 0, 0, 0});
    e.pollAllowed = 1;
    f.placement.MapNodeConnections(e);
    ExpectPlaced(e, {Placed{1, 0}, Placed{1, 0}, Placed{1, 5}, kNone, Placed{1, 0}, Placed{1, 0}});
}

TEST(MapNodeConnections, NoRoomAnywhereLeavesUnmapped)
{
    ScanListFixture f;
    tagSCANNODEINFO& full1 = f.Add(0, {0, 512, 0, 0, 0, 0});
    ScanListFixture::Place(full1.connections[kPollInput], 1, 0);
    tagSCANNODEINFO& full0 = f.Add(1, {0, 0, 62, 0, 0, 0});
    ScanListFixture::Place(full0.connections[kCosInput], 0, 2);
    tagSCANNODEINFO& e = f.Add(2, {0, 1, 0, 0, 1, 0});
    f.placement.MapNodeConnections(e);
    ExpectPlaced(e, {kNone, kNone, kNone, kNone, Placed{1, 0}, kNone});
}

TEST(RemapConnection, FromTheStartOfTableOneThenTableZero)
{
    ScanListFixture f;
    tagSCANNODEINFO& e = f.Add(3, {0, 4, 0, 0, 0, 0});
    IoConnection& c = e.connections[kPollInput];
    ScanListFixture::Place(c, 1, 40, 2);
    f.placement.RemapConnection(c, kIn);
    EXPECT_EQ(c.mapped, 1);
    EXPECT_EQ(c.table, 1);
    EXPECT_EQ(c.start, 0);
    EXPECT_EQ(c.bitOffset, 0);

    tagSCANNODEINFO& full = f.Add(0, {0, 0, 510, 0, 0, 0});
    ScanListFixture::Place(full.connections[kCosInput], 1, 2);
    c.length = 6;
    f.placement.RemapConnection(c, kIn);
    EXPECT_EQ(c.table, 0);
    EXPECT_EQ(c.start, 2);

    c.length = 70;
    f.placement.RemapConnection(c, kIn);
    EXPECT_EQ(c.mapped, 0);
}

TEST(UnmapNodeConnections, KeepsThePlace)
{
    ScanListFixture f;
    tagSCANNODEINFO& e = f.Add(3, {1, 4, 0, 0, 2, 0});
    ScanListFixture::Place(e.connections[kPollInput], 0, 9, 4);
    IoPlacement::UnmapNodeConnections(e);
    for (const IoConnection& c : e.connections)
        EXPECT_EQ(c.mapped, 0);
    EXPECT_EQ(e.connections[kPollInput].start, 9);
    EXPECT_EQ(e.connections[kPollInput].bitOffset, 4);
    EXPECT_EQ(e.connections[kPollInput].table, 0);
    EXPECT_EQ(f.Picture(kIn, 0, 12), "##..........");
}

}  // namespace

namespace {

// Every mapped connection of one direction and table, bit by bit: no bit is taken twice, none lies
// in the reserved bytes or past the table, and each placed start lies on the alignment's step.
void ExpectDisjoint(ScanListFixture& f, bool input, int alignment)
{
    for (uint8_t table = 0; table < 2; ++table) {
        const IoDirectionTables& t = f.tables.Of(input);
        std::vector<int> owner(size_t(t.Size(table)) * 8, -1);
        if (table == 0)
            for (int bit = t.reservedStart * 8; bit < (t.reservedStart + t.reservedLength) * 8; ++bit)
                owner[size_t(bit)] = 99;
        for (int mac = 0; mac < kScanListSize; ++mac) {
            if (!f.list[size_t(mac)])
                continue;
            for (int i = input ? 0 : 3; i < (input ? 3 : 6); ++i) {
                const IoConnection& c = f.list[size_t(mac)]->connections[i];
                if (!c.mapped || c.table != table || c.length == 0)
                    continue;
                EXPECT_EQ(c.start * 8 % AlignmentStepBits(alignment), 0) << mac << "/" << i;
                for (int bit = c.start * 8; bit < (c.start + c.length) * 8; ++bit) {
                    ASSERT_LT(bit, int(owner.size())) << mac << "/" << i;
                    ASSERT_EQ(owner[size_t(bit)], -1) << "bit " << bit << " of " << mac << "/" << i;
                    owner[size_t(bit)] = mac;
                }
            }
        }
    }
}

TEST(MapNodeConnections, FullScanListNeverOverlaps)
{
    for (int alignment : {kAlignByte, kAlignWord, kAlignDWord}) {
        ScanListFixture f;
        f.placement.inputAlignment = f.placement.outputAlignment = alignment;
        for (int mac = 1; mac < 64; ++mac) {
            tagSCANNODEINFO& e = f.Add(mac, {1 + mac % 3, 1 + mac % 7, mac % 5, 1, 2 + mac % 4, 3}, mac % 2 == 0);
            f.placement.MapNodeConnections(e);
        }
        ExpectDisjoint(f, true, alignment);
        ExpectDisjoint(f, false, alignment);
        int unmapped = 0;
        for (int mac = 1; mac < 64; ++mac)
            for (int i = 0; i < kIoConnectionCount; ++i)
                unmapped += ConnectionInUse(f.storage[size_t(mac)], i) && !f.storage[size_t(mac)].connections[i].mapped;
        // With byte steps the 63 slaves fit; wider steps leave holes, and what does not fit stays
        // unmapped rather than overlapping.
        if (alignment == kAlignByte) {
            EXPECT_EQ(unmapped, 0);
        }
    }
}

}  // namespace
