// The scan-list limits and consistency classification, the checks of the connection dialogs, the
// rows and address texts of the mapping pages, and the display's geometry.
#include "druvon/mapping/connection_checks.h"
#include "druvon/mapping/io_table_geometry.h"
#include "druvon/mapping/mapping_rules.h"
#include "druvon/mapping/scan_list_rules.h"
#include "scan_list_fixture.h"

#include <gtest/gtest.h>

namespace {

// Expected texts of ScanListLimitMessage. The rows compare them with EXPECT_STREQ, so the wording
// here must match the rules word for word.
const char* const kSingle = "RQ710-KV-TW only supports one slave station";
const char* const kEight = "RQ720-HB-TE only supports eight slave nodes";

// Each row gives the state before an addition and the scan-list size after it; a null message
// means the addition passes. Model 2 limits only when online (1 passes, 2 fails). Model 4 stops
// past 8 whether online or not, and model 1 does the same when it is a Modbus master. Model 3
// takes 64. The last row hits both limits and expects the one-slave text.
TEST(ScanListLimits, ByModelAndCount)
{
    // countAfter is the count including the slave being added, not the count before it.
    struct Row {
        bool online;
        int model;
        bool modbusMaster;
        int countAfter;
        const char* message;
    };
    const Row rows[] = {
        {false, 2, false, 5, nullptr},  // the one-slave model counts only online
        {true, 2, false, 1, nullptr},   {true, 2, false, 2, kSingle}, {true, 1, false, 2, nullptr},
        {false, 4, false, 8, nullptr},  {false, 4, false, 9, kEight}, {true, 4, false, 9, kEight},
        {false, 1, true, 8, nullptr},   {false, 1, true, 9, kEight},  {false, 3, false, 64, nullptr},
        {true, 2, true, 9, kSingle},
    };
    // Null pointers on either side become "" so that a missing message and an expected none
    // compare equal. The streamed fields name the failing row.
    for (const Row& r : rows) {
        const char* got = ScanListLimitMessage(r.online, r.model, r.modbusMaster, r.countAfter);
        EXPECT_STREQ(got ? got : "", r.message ? r.message : "")
            << r.online << " model " << r.model << " modbus " << r.modbusMaster << " count " << r.countAfter;
    }
}

// Checks the classification order. A node that is gone is NodeDeleted even though its owner
// matches. An owner other than the third argument, including -1, is OtherOwner. A differing minor
// revision is IdentityMismatch. Only an equal identity with the matching owner is Consistent.
TEST(ScanEntryConsistency, Classification)
{
    tagSCANNODEINFO entry{};
    entry.identity.vendorId = 90;
    entry.identity.productCode = 7;
    entry.identity.majorRevision = 1;
    // This copy differs only in its product name, and it still classifies as Consistent, so names
    // are not compared.
    NodeIdentity same = entry.identity;
    SetIdentityName(same.productName, "another name");  // names do not count
    NodeIdentity newer = entry.identity;
    newer.minorRevision = 3;

    struct Row {
        ScanEntryNode node;
        ScanEntryCheck want;
    };
    const Row rows[] = {
        {{false, 5, same}, ScanEntryCheck::NodeDeleted},
        {{true, 6, same}, ScanEntryCheck::OtherOwner},
        {{true, -1, same}, ScanEntryCheck::OtherOwner},
        {{true, 5, newer}, ScanEntryCheck::IdentityMismatch},
        {{true, 5, same}, ScanEntryCheck::Consistent},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ClassifyScanEntry(entry, r.node, 5), r.want);

    // The site number is put into the text. IdentityMismatch has no message and returns an empty
    // string.
    EXPECT_EQ(ScanEntryCheckMessage(ScanEntryCheck::NodeDeleted, 12),
              "The 12 scan site has been deleted by the user and the site will be removed from the scan list!");
    EXPECT_EQ(ScanEntryCheckMessage(ScanEntryCheck::OtherOwner, 3),
              "The 3 scan site has been scanned by another master or deleted.\nThis site will be deleted from the "
              "scan list!");
    EXPECT_EQ(ScanEntryCheckMessage(ScanEntryCheck::IdentityMismatch, 3), "");
}

// KeepLengthsStorable clamps each connection length into 0..0xFFFF: -4 becomes 0, 70000 becomes
// 65535, and 12 is left alone.
TEST(ScanEntryLengths, KeptStorable)
{
    tagSCANNODEINFO e{};
    e.connections[kPollInput].length = -4;
    e.connections[kPollOutput].length = 70000;
    e.connections[kCosInput].length = 12;
    KeepLengthsStorable(e);
    EXPECT_EQ(e.connections[kPollInput].length, 0);
    EXPECT_EQ(e.connections[kPollOutput].length, 0xFFFF);
    EXPECT_EQ(e.connections[kCosInput].length, 12);
}

// RowPositionOf counts the occupied MAC slots below the given MAC, which gives the row an entry at
// that MAC takes in the list. MAC 5 has slot 3 below it, so 1. MAC 9 also gets 1, because its own
// slot is not counted. MAC 63 has all three below, so 3.
TEST(ScanListRows, PositionInMacOrder)
{
    std::array<tagSCANNODEINFO, 3> e{};
    std::array<const tagSCANNODEINFO*, 64> list{};
    list[3] = &e[0];
    list[9] = &e[1];
    list[40] = &e[2];
    EXPECT_EQ(RowPositionOf(list.data(), 0), 0);
    EXPECT_EQ(RowPositionOf(list.data(), 5), 1);
    EXPECT_EQ(RowPositionOf(list.data(), 9), 1);
    EXPECT_EQ(RowPositionOf(list.data(), 63), 3);
}

// Copy returns storage distinct from the original that carries its values, including the default
// timings set by FillDefaultScanTimings. Allocate returns a zeroed entry. Size counts both.
TEST(ScanEntryPool, OwnsCopies)
{
    ScanEntryPool pool;
    tagSCANNODEINFO original{};
    original.macId = 7;
    FillDefaultScanTimings(original);
    tagSCANNODEINFO* copy = pool.Copy(original);
    tagSCANNODEINFO* blank = pool.Allocate();
    EXPECT_NE(copy, &original);
    EXPECT_EQ(copy->macId, 7);
    EXPECT_EQ(copy->heartbeatRate, 250);
    EXPECT_EQ(copy->sendRate, 1000);
    EXPECT_EQ(copy->responseAllowed, 1);
    EXPECT_EQ(copy->responseTimeout, 16);
    EXPECT_EQ(copy->inhibitTime, 1);
    EXPECT_EQ(blank->heartbeatRate, 0);
    EXPECT_EQ(pool.Size(), 2u);
}


// IoParamValuesOf picks kindChoice 0 with the heartbeat rate while changeOfState is set, and
// kindChoice 1 with the send rate otherwise. StoreRate writes rate into the field of the chosen
// kind and sets changeOfState to match, leaving the other rate as it was.
TEST(IoParamValues, TakenFromTheEntry)
{
    tagSCANNODEINFO e = ParamEntry();
    IoParamValues v = IoParamValuesOf(e);
    EXPECT_EQ(v.kindChoice, 0);
    EXPECT_EQ(v.rate, 250);
    EXPECT_EQ(v.pollInputSize, 4);
    EXPECT_EQ(v.strobeInputSize, 1);
    e.changeOfState = 0;
    v = IoParamValuesOf(e);
    EXPECT_EQ(v.kindChoice, 1);
    EXPECT_EQ(v.rate, 1000);
    v.rate = 500;
    StoreRate(v);
    EXPECT_EQ(v.changeOfState, 0);
    EXPECT_EQ(v.sendRate, 500);
    EXPECT_EQ(v.heartbeatRate, 250);
    v.kindChoice = 0;
    StoreRate(v);
    EXPECT_EQ(v.changeOfState, 1);
    EXPECT_EQ(v.heartbeatRate, 500);
}

// field is a member pointer, so one test body can overwrite any size in IoParamValues. focus and
// warning are checked only when message is not empty.
struct ParamCheckRow {
    const char* name;
    int IoParamValues::*field;
    int value;
    int exchangeIndex;  // connection given a byte exchange, -1 none
    int exchange;
    int kindChoice;
    const char* message;  // empty: passes
    int focus;
    bool warning;
};

class IoParamChecks : public ::testing::TestWithParam<ParamCheckRow> {};

// Each case starts from ParamEntry, may give one connection a byte exchange, then overwrites a
// single field before the check.
TEST_P(IoParamChecks, TypedValue)
{
    const ParamCheckRow& r = GetParam();
    tagSCANNODEINFO e = ParamEntry();
    if (r.exchangeIndex >= 0)
        e.connections[r.exchangeIndex].byteExchange = r.exchange;
    IoParamValues v = IoParamValuesOf(e);
    v.kindChoice = r.kindChoice;
    // The field is set after IoParamValuesOf, so the typed value, not the entry's stored length,
    // is what gets checked.
    v.*r.field = r.value;
    const IoParamProblem p = CheckIoParamValues(v, e);
    EXPECT_EQ(p.message, r.message);
    if (!p.message.empty()) {
        EXPECT_EQ(p.focus, r.focus);
        EXPECT_EQ(p.warning, r.warning);
    }
}

// Ranges per field: poll input 0..128 and poll output 0..112. The input size is 0..14 for change
// of state but 0..255 for cyclic, the kindChoice 1 rows. Exchange 1 needs an even length and
// exchange 2 a multiple of 4. Exchange problems are reported as non-warnings and range problems as
// warnings. The last argument names each case after its row.
INSTANTIATE_TEST_SUITE_P(
    ConnectionSettings, IoParamChecks,
    ::testing::Values(
        ParamCheckRow{"poll_in_128", &IoParamValues::pollInputSize, 128, -1, 0, 0, "", 0, false},
        ParamCheckRow{"poll_in_129", &IoParamValues::pollInputSize, 129, -1, 0, 0,
                      "The polled input size should be between 0 and 128!", 1056, true},
        ParamCheckRow{"poll_out_113", &IoParamValues::pollOutputSize, 113, -1, 0, 0,
                      "The polled output size should be between 0 and 112!", 1059, true},
        ParamCheckRow{"poll_out_negative", &IoParamValues::pollOutputSize, -1, -1, 0, 0,
                      "The polled output size should be between 0 and 112!", 1059, true},
        ParamCheckRow{"cos_in_15", &IoParamValues::cosInputSize, 15, -1, 0, 0,
                      "The input size of the status change should be between 0 and 14!", 1061, true},
        ParamCheckRow{"cyclic_in_15", &IoParamValues::cosInputSize, 15, -1, 0, 1, "", 0, false},
        ParamCheckRow{"cyclic_in_256", &IoParamValues::cosInputSize, 256, -1, 0, 1,
                      "The input size of the cycle should be between 0 and 255!", 1061, true},
        ParamCheckRow{"cos_out_256", &IoParamValues::cosOutputSize, 256, -1, 0, 0,
                      "The output size of the status change should be between 0 and 255!", 1063, true},
        ParamCheckRow{"cyclic_out_256", &IoParamValues::cosOutputSize, 256, -1, 0, 1,
                      "The output size of the cycle should be between 0 and 255!", 1063, true},
        ParamCheckRow{"poll_out_two_byte_5", &IoParamValues::pollOutputSize, 5, kPollOutput, 1, 0,
                      "Poll output: When the byte is exchanged for two-byte exchange, the number of bytes must be an "
                      "integer multiple of 2!",
                      1059, false},
        ParamCheckRow{"poll_out_two_byte_6", &IoParamValues::pollOutputSize, 6, kPollOutput, 1, 0, "", 0, false},
        ParamCheckRow{"poll_in_two_byte_3", &IoParamValues::pollInputSize, 3, kPollInput, 1, 0,
                      "Poll input: When the byte is exchanged for two-byte exchange, the number of bytes must be an "
                      "integer multiple of 2!",
                      1056, false},
        ParamCheckRow{"cos_out_two_byte_1", &IoParamValues::cosOutputSize, 1, kCosOutput, 1, 0,
                      "Cos output: When the byte is exchanged for two-byte exchange, the number of bytes must be an "
                      "integer multiple of 2!",
                      1063, false},
        ParamCheckRow{"cos_in_four_byte_6", &IoParamValues::cosInputSize, 6, kCosInput, 2, 0,
                      "Cos input: When the byte is exchanged for four-byte exchange, the number of bytes must be an "
                      "integer multiple of 4!",
                      1061, false},
        ParamCheckRow{"poll_in_four_byte_8", &IoParamValues::pollInputSize, 8, kPollInput, 2, 0, "", 0, false},
        // The exchange is checked before the range, whether or not the kind is allowed.
        ParamCheckRow{"exchange_before_range", &IoParamValues::pollInputSize, 131, kPollInput, 1, 0,
                      "Poll input: When the byte is exchanged for two-byte exchange, the number of bytes must be an "
                      "integer multiple of 2!",
                      1056, false}),
    [](const ::testing::TestParamInfo<ParamCheckRow>& info) { return std::string(info.param.name); });

// Strobe settings count as a difference only while strobe is allowed: useOutputBit alone differs,
// then clearing strobeAllowed hides it. Poll sizes behave the same way under pollAllowed.
TEST(IoParamValues, DifferenceFromTheEds)
{
    const tagSCANNODEINFO eds = ParamEntry();
    tagSCANNODEINFO entry = eds;
    IoParamValues v = IoParamValuesOf(entry);
    EXPECT_FALSE(DiffersFromEds(v, eds, entry));
    // Only "use output bit" changed: still a difference.
    v.useOutputBit = 1;
    EXPECT_TRUE(DiffersFromEds(v, eds, entry));
    v.strobeAllowed = 0;
    EXPECT_FALSE(DiffersFromEds(v, eds, entry));
    v.pollOutputSize = 6;
    EXPECT_TRUE(DiffersFromEds(v, eds, entry));
    v.pollAllowed = 0;
    EXPECT_FALSE(DiffersFromEds(v, eds, entry));
    v.cosInputSize = 3;
    EXPECT_TRUE(DiffersFromEds(v, eds, entry));
}

// Runs on a placed entry: MapNodeConnections maps every connection first, so the checks compare
// moves and releases against real starts.
TEST(IoParamValues, AppliedToTheWorkingEntry)
{
    ScanListFixture f;
    tagSCANNODEINFO& e = f.Add(4, {1, 4, 2, 1, 4, 0});
    f.placement.MapNodeConnections(e);
    // The strobe output starts unplaced because the strobe does not yet use the output bit.
    ASSERT_EQ(e.connections[kStrobeOutput].mapped, 0);
    const int pollOutStart = e.connections[kPollOutput].start;

    IoParamValues v = IoParamValuesOf(e);
    v.useOutputBit = 1;  // places the strobe output
    v.pollInputSize = 6; // a new size places the poll input afresh from byte 0 of table 1
    v.cosAllowed = 0;    // releases both change-of-state connections
    v.pollingCycle = 1;
    // A single apply both places and releases connections, and the order matters: the poll input
    // is searched while the change-of-state input still holds its bytes.
    ApplyIoParamValues(e, v, f.placement);
    EXPECT_EQ(e.strobeUsesOutputBit, 1);
    EXPECT_EQ(e.connections[kStrobeOutput].mapped, 1);
    EXPECT_EQ(e.connections[kPollInput].length, 6);
    EXPECT_EQ(e.connections[kPollInput].mapped, 1);
    // Bytes 1..4 are too short, and the change-of-state input still holds 5 and 6 at that moment.
    EXPECT_EQ(e.connections[kPollInput].start, 7);
    EXPECT_EQ(e.cosAllowed, 0);
    EXPECT_EQ(e.connections[kCosInput].mapped, 0);
    EXPECT_EQ(e.connections[kPollOutput].start, pollOutStart);  // unchanged size stays where it was
    EXPECT_EQ(e.pollingCycle, 1);

    // Reads the values back from the updated entry. Clearing the output bit releases the strobe
    // output, and disallowing poll releases both poll connections.
    v = IoParamValuesOf(e);
    v.useOutputBit = 0;
    v.pollAllowed = 0;
    ApplyIoParamValues(e, v, f.placement);
    EXPECT_EQ(e.connections[kStrobeOutput].mapped, 0);
    EXPECT_EQ(e.strobeUsesOutputBit, 0);
    EXPECT_EQ(e.connections[kPollInput].mapped, 0);
    EXPECT_EQ(e.connections[kPollOutput].mapped, 0);
    EXPECT_EQ(e.pollAllowed, 0);
}

// AdvancedMemoryUnits rounds the byte start up to whole units, and AdvancedStartByte turns units
// back into bytes. Byte 7 is 4 words, back to byte 8. Byte 9 is 3 double words, back to byte 12.
// Byte and pack alignment pass bytes through.
TEST(AdvancedMapping, StartInAlignmentUnits)
{
    struct Row {
        int start, alignment, units, back;
    };
    const Row rows[] = {
        {7, kAlignWord, 4, 8}, {8, kAlignWord, 4, 8},   {7, kAlignDWord, 2, 8}, {8, kAlignDWord, 2, 8},
        {9, kAlignDWord, 3, 12}, {7, kAlignByte, 7, 7}, {7, kAlignPack, 7, 7},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(AdvancedMemoryUnits(r.start, r.alignment), r.units) << r.start << "/" << r.alignment;
        EXPECT_EQ(AdvancedStartByte(r.units, r.alignment), r.back) << r.start << "/" << r.alignment;
    }
    // A million double words gives 4000000 bytes, which still fits in an int.
    EXPECT_EQ(AdvancedStartByte(1000000, kAlignDWord), 4000000);
    // The bit limit is the unit's bit count minus one.
    EXPECT_EQ(AdvancedBitLimit(kAlignWord), 15);
    EXPECT_EQ(AdvancedBitLimit(kAlignDWord), 31);
    EXPECT_EQ(AdvancedBitLimit(kAlignByte), 7);
}

// The first argument is the exchange kind and the second the length. A null pointer means the
// length suits the exchange; no exchange accepts any length.
TEST(AdvancedMapping, ByteExchangeAgainstLength)
{
    EXPECT_EQ(ByteExchangeProblem(0, 3), nullptr);
    EXPECT_STREQ(ByteExchangeProblem(1, 3),
                 "When the byte is exchanged for two-byte exchange, the number of bytes must be an integer multiple of 2!");
    EXPECT_EQ(ByteExchangeProblem(1, 6), nullptr);
    EXPECT_STREQ(ByteExchangeProblem(2, 6),
                 "When the byte is exchanged for four-byte exchange, the number of bytes must be an integer multiple of 4!");
    EXPECT_EQ(ByteExchangeProblem(2, 8), nullptr);
}

// ListedConnections returns rows in ascending MAC order for the input or the output direction.
// Each row keeps a pointer to the connection inside the entry, which is checked against storage.
TEST(MappingRows, ListedConnectionsByDirection)
{
    ScanListFixture f;
    f.Add(9, {1, 4, 0, 1, 0, 0});        // strobe output without the output bit: input page only
    f.Add(3, {0, 2, 8, 0, 2, 0});        // change of state output of length 0: not listed
    f.Add(20, {2, 0, 0, 3, 0, 0}, true);  // strobe output with the output bit: both pages
    f.storage[3].cosAllowed = 1;

    // Turns the rows into "MAC plus type text" words so that the order and kinds can be compared
    // as one string.
    auto describe = [](const std::vector<ListedConnection>& rows) {
        std::string s;
        for (const ListedConnection& r : rows)
            s += std::to_string(r.mac) + KindTypeText(r.kind) + " ";
        return s;
    };
    EXPECT_EQ(describe(ListedConnections(f.list.data(), true)), "3Polled 3CosCy 9Strobed 9Polled 20Strobed ");
    EXPECT_EQ(describe(ListedConnections(f.list.data(), false)), "3Polled 20Strobed ");
    const auto out = ListedConnections(f.list.data(), false);
    EXPECT_EQ(out[1].connection, &f.storage[20].connections[kStrobeOutput]);
    // KindOfTypeText inverts KindTypeText; any text it does not know, the empty one included,
    // falls to 2, as CosCy does.
    EXPECT_EQ(KindOfTypeText("Strobed"), 0);
    EXPECT_EQ(KindOfTypeText("Polled"), 1);
    EXPECT_EQ(KindOfTypeText("CosCy"), 2);
    EXPECT_EQ(KindOfTypeText(""), 2);
}

TEST(MappingRows, AddressText)
{
    struct Row {
        bool input;
        uint8_t table;
        int start, bitOffset;
        bool mapped;
        const char* text;
    };
    const Row rows[] = {
        {true, 1, 7, 0, true, "MI:1.3.1"}, {false, 0, 7, 0, true, "O:1.3.1"},  {true, 0, 2, 0, true, "I:1.1.0"},
        {false, 1, 20, 0, true, "MO:1.10.0"}, {true, 1, 7, 3, true, "MI:1.3.1"}, {true, 1, 7, 0, false, "No"},
    };
    for (const Row& r : rows) {
        IoConnection c{};
        c.mapped = r.mapped;
        c.table = r.table;
        c.start = r.start;
        c.bitOffset = r.bitOffset;
        EXPECT_EQ(AddressText(c, r.input, 2), r.text);
    }
}

// With width 400, an 80-pixel label column and 16 bits per row, each bit is 320 / 16 = 20 pixels
// wide. Rows are 20 high below a 22-pixel header band. RunRects takes a bit start and bit length,
// with bits laid out from the right edge, and a left clip as its third argument.
TEST(IoTableGeometry, BlocksByRow)
{
    IoTableGeometry g;
    g.clientWidth = 400;
    g.rows = 32;
    g.bytesPerRow = 2;
    EXPECT_DOUBLE_EQ(g.BitWidth(), 20.0);
    EXPECT_EQ(g.ContentHeight(), 32 * 20 + 22);

    // A 3-byte block at byte 1: the left half of row 0 and the whole of row 1.
    auto rects = g.RunRects(8, 24, 81);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_DOUBLE_EQ(rects[0].left, 81);
    EXPECT_DOUBLE_EQ(rects[0].right, 240);
    EXPECT_DOUBLE_EQ(rects[0].top, 22);
    EXPECT_DOUBLE_EQ(rects[0].bottom, 42);
    EXPECT_DOUBLE_EQ(rects[1].left, 81);
    EXPECT_DOUBLE_EQ(rects[1].right, 400);
    EXPECT_DOUBLE_EQ(rects[1].top, 42);

    // Byte 0 alone: the right half of row 0.
    rects = g.RunRects(0, 8, 80);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_DOUBLE_EQ(rects[0].left, 240);
    EXPECT_DOUBLE_EQ(rects[0].right, 400);
    EXPECT_TRUE(rects[0].Contains(300, 30));
    EXPECT_FALSE(rects[0].Contains(239, 30));

    // One byte at byte 1, bit offset 3: shifted left by three bits, its last three bits drawn at
    // the right end of the next row.
    rects = g.RunRects(8 + 3, 8, 81);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_DOUBLE_EQ(rects[0].right, 400 - 11 * 20);
    EXPECT_DOUBLE_EQ(rects[1].right, 400);
    EXPECT_DOUBLE_EQ(rects[1].left, 400 - 3 * 20);

    // Runs outside the table are cut; negative and huge values draw nothing outside.
    EXPECT_TRUE(g.RunRects(-80, 8, 81).empty());
    EXPECT_TRUE(g.RunRects(int64_t(32) * 16, 8, 81).empty());
    EXPECT_EQ(g.RunRects(-8, 16, 81).size(), 1u);
    EXPECT_EQ(g.RunRects(0, int64_t(1) << 40, 81).size(), 32u);
}

}  // namespace
