// The block table as tables of operations and the contents they must leave.
#include "blocks/block_table_ops.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

using AddResult = ProfinetBlockTable::AddResult;

// One operation on the table: add a block, remove a slot row, or set the byte-total texts.
struct Op {
    // Only the fields of the chosen operation are read, and expect matters only for Add.
    enum What { Add, Remove, Totals } what;
    int a = 0;  // Add: kind; Remove: row
    int b = 0;  // Add: size
    AddResult expect = AddResult::Added;
    QByteArray in, out;  // Totals
};
// Each helper fills every field in declaration order and leaves the unused ones at their empty
// values.
Op add(int kind, int size, AddResult expect = AddResult::Added) { return {Op::Add, kind, size, expect, {}, {}}; }
Op remove(int row) { return {Op::Remove, row, 0, AddResult::Added, {}, {}}; }
Op totals(const char* in, const char* out) { return {Op::Totals, 0, 0, AddResult::Added, in, out}; }

// A slot row as the grid shows it; -1 for a direction the slot does not use.
struct Slot {
    int kind;
    int inBase, inBytes, outBase, outBytes;
};
Slot in(int base, int bytes) { return {kSlotInput, base, bytes, -1, -1}; }
Slot out(int base, int bytes) { return {kSlotOutput, -1, -1, base, bytes}; }
Slot both(int inBase, int outBase, int bytes) { return {kSlotInputOutput, inBase, bytes, outBase, bytes}; }

// A case runs its ops in order on a fresh table whose byte-total texts start as "0". rows lists
// the expected slot rows from row 1 on, and hasBlocks gives the expected flag.
struct Case {
    const char* name;
    std::vector<Op> ops;
    std::vector<Slot> rows;
    const char* inTotal;
    const char* outTotal;
    int hasBlocks;
};

// gtest prints a failing parameter through PrintTo, so failures show the case name instead of raw
// bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Each direction numbers its blocks from base 256, and a new block starts where the last block of
// its direction ends. Inputs of 8, 4 and 2 bytes land at 256, 264 and 268, while an output added
// after them still starts at 256. The cases accept an input total of 128 + 256 = 384 and refuse
// 129 + 256 = 385, and a refused add still sets hasBlocks. A total text that is no number counts
// as 0: removing 8 bytes from "none" gives "-8", and "  12abc" plus 2 gives "14".
const Case kCases[] = {
    {"FirstInputBlockAt256", {add(kSlotInput, 8)}, {in(256, 8)}, "8", "0", 1},
    {"BasesFollowSizes",
     {add(kSlotInput, 8), add(kSlotInput, 4), add(kSlotInput, 2)},
     {in(256, 8), in(264, 4), in(268, 2)}, "14", "0", 1},
    {"FirstOutputAfterInputsStillAt256",
     {add(kSlotInput, 8), add(kSlotInput, 4), add(kSlotOutput, 16)},
     {in(256, 8), in(264, 4), out(256, 16)}, "12", "16", 1},
    {"InputOutputTakesEachDirectionsNextBase",
     {add(kSlotInput, 32), add(kSlotInput, 8), add(kSlotInput, 4), add(kSlotInputOutput, 16)},
     {in(256, 32), in(288, 8), in(296, 4), both(300, 256, 16)}, "60", "16", 1},
    {"InputLimitReachedExactly", {totals("128", "0"), add(kSlotInput, 256)}, {in(256, 256)}, "384", "0", 1},
    {"InputLimitPassedIsRefusedButMarksHasBlocks",
     {totals("129", "0"), add(kSlotInput, 256, AddResult::InputLimit)}, {}, "129", "0", 1},
    {"OutputLimitPassedIsRefused",
     {totals("0", "380"), add(kSlotOutput, 8, AddResult::OutputLimit)}, {}, "0", "380", 1},
    {"BothLimitsPassedReportsInputOnly",
     {totals("380", "380"), add(kSlotInputOutput, 8, AddResult::InputLimit)}, {}, "380", "380", 1},
    {"InputOutputRefusedOnOutputLeavesInputTotal",
     {totals("0", "380"), add(kSlotInputOutput, 8, AddResult::OutputLimit)}, {}, "0", "380", 1},
    {"RemovingMiddleKeepsLaterBasesAndNextFollowsLast",
     {add(kSlotInput, 8), add(kSlotInput, 4), add(kSlotInput, 2), remove(2), add(kSlotInput, 16)},
     {in(256, 8), in(268, 2), in(270, 16)}, "26", "0", 1},
    {"RemovingInputOutputReducesBothDirections",
     {add(kSlotInput, 8), add(kSlotInputOutput, 16), add(kSlotOutput, 4), remove(2)},
     {in(256, 8), out(272, 4)}, "8", "4", 1},
    {"RemovingOutputRenumbersLaterRows",
     {add(kSlotOutput, 4), add(kSlotInput, 2), add(kSlotOutput, 8), remove(1)},
     {in(256, 2), out(260, 8)}, "2", "8", 1},
    {"RemovingLastBlockClearsHasBlocks", {add(kSlotOutput, 64), remove(1)}, {}, "0", "0", 0},
    {"RemovingFromAnEmptyTableClearsTheMarkOfARefusedAdd",
     {totals("300", "0"), add(kSlotInput, 128, AddResult::InputLimit), remove(1)}, {}, "300", "0", 0},
    {"RemovingHeaderOrRowBeyondSlotsChangesNothing",
     {add(kSlotInput, 8), remove(0), remove(2), remove(-3), remove(600)}, {in(256, 8)}, "8", "0", 1},
    {"TotalThatIsNoNumberCountsZeroOnAdd", {totals("abc", "x"), add(kSlotInputOutput, 8)}, {both(256, 256, 8)}, "8", "8", 1},
    {"TotalThatIsNoNumberCountsZeroOnRemove",
     {add(kSlotInput, 8), add(kSlotInput, 8), totals("none", "0"), remove(1)}, {in(264, 8)}, "-8", "0", 1},
    {"TotalsWithLeadingBlanksAndText", {totals("  12abc", "+4"), add(kSlotInputOutput, 2)}, {both(256, 256, 2)}, "14", "6", 1},
    {"InvalidKindOrSizeChangesNothing",
     {add(0, 8, AddResult::InvalidBlock), add(4, 8, AddResult::InvalidBlock), add(kSlotInput, 0, AddResult::InvalidBlock)},
     {}, "0", "0", 0},
};

class BlockTableOps : public ::testing::TestWithParam<Case> {};

TEST_P(BlockTableOps, LeaveTheExpectedContents)
{
    const Case& c = GetParam();
    ProfinetBlockTable t;
    // Both totals start as "0". Totals ops overwrite them, and adds and removes change them in
    // place.
    QByteArray inTotal = "0";
    QByteArray outTotal = "0";
    for (const Op& op : c.ops) {
        switch (op.what) {
        case Op::Add: {
            // The row of a new slot is the slot count before the add, because row 0 is a header
            // row that nSlotCount includes.
            const int before = t.nSlotCount;
            const auto r = AddBlock(t, op.a, op.b, inTotal, outTotal);
            EXPECT_EQ(r.result, op.expect) << "add kind " << op.a << " size " << op.b;
            if (r.result == AddResult::Added) {
                EXPECT_EQ(r.row, before);
                // A block gets a non-negative base in a direction exactly when its kind uses that
                // direction. The base of the other direction comes back negative.
                EXPECT_EQ(r.inputBase >= 0, ProfinetBlockTable::KindUsesInput(op.a));
                EXPECT_EQ(r.outputBase >= 0, ProfinetBlockTable::KindUsesOutput(op.a));
            } else {
                // A refused add must leave the slot count unchanged.
                EXPECT_EQ(t.nSlotCount, before);
            }
            break;
        }
        case Op::Remove: RemoveBlockRow(t, op.a, inTotal, outTotal); break;
        case Op::Totals:
            inTotal = op.in;
            outTotal = op.out;
            break;
        }
    }

    // nSlotCount includes header row 0, so it is one more than the number of expected slot rows,
    // and row 0 holds kind 0.
    ASSERT_EQ(t.nSlotCount, int(c.rows.size()) + 1);
    EXPECT_EQ(t.SlotModuleType[0], 0);
    // i and o count the input and output blocks met so far. That count is also the block index the
    // current row must report for each direction.
    int i = 0;
    int o = 0;
    for (size_t s = 0; s < c.rows.size(); ++s) {
        const Slot& want = c.rows[s];
        const int row = int(s) + 1;
        SCOPED_TRACE(testing::Message() << "row " << row);
        EXPECT_EQ(t.SlotModuleType[size_t(row)], want.kind);
        // For each row, BlockIndexOfRow in a direction equals the number of earlier rows that use
        // that direction.
        EXPECT_EQ(t.BlockIndexOfRow(row, BlockDirection::Input), i);
        EXPECT_EQ(t.BlockIndexOfRow(row, BlockDirection::Output), o);
        if (want.inBase >= 0) {
            EXPECT_EQ(t.InputBlockBase[size_t(i)], want.inBase);
            EXPECT_EQ(t.InputBlockBytes[size_t(i)], want.inBytes);
            ++i;
        }
        if (want.outBase >= 0) {
            EXPECT_EQ(t.OutputBlockBase[size_t(o)], want.outBase);
            EXPECT_EQ(t.OutputBlockBytes[size_t(o)], want.outBytes);
            ++o;
        }
    }
    EXPECT_EQ(t.nInputBlockCount, i);
    EXPECT_EQ(t.nOutputBlockCount, o);
    // Rows after the slots and sizes after the blocks are empty.
    for (int r = t.nSlotCount; r < ProfinetBlockTable::kEntries; ++r)
        ASSERT_EQ(t.SlotModuleType[size_t(r)], 0) << r;
    // Sizes past the counts must be zeroed, so a removed block leaves nothing behind.
    for (int k = i; k < ProfinetBlockTable::kEntries; ++k)
        ASSERT_EQ(t.InputBlockBytes[size_t(k)], 0) << k;
    for (int k = o; k < ProfinetBlockTable::kEntries; ++k)
        ASSERT_EQ(t.OutputBlockBytes[size_t(k)], 0) << k;
    // The totals are compared as texts, so results such as "-8" and "14" must come out exactly as
    // written.
    EXPECT_EQ(inTotal, c.inTotal);
    EXPECT_EQ(outTotal, c.outTotal);
    EXPECT_EQ(t.bHasBlocks, c.hasBlocks);
}

// Each generated test is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Table, BlockTableOps, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlockTable, BlockIndexCountsEarlierRowsOfTheDirection)
{
    ProfinetBlockTable t;
    QByteArray inTotal = "0", outTotal = "0";
    // Each block is 1 byte: input, input+output, output and input+output, in rows 1 to 4.
    for (int kind : {kSlotInput, kSlotInputOutput, kSlotOutput, kSlotInputOutput})
        AddBlock(t, kind, 1, inTotal, outTotal);
    // Row 4 has two earlier input rows (1 and 2) and two earlier output rows (2 and 3), so both
    // indexes are 2. Row 0 has no earlier rows.
    EXPECT_EQ(t.BlockIndexOfRow(4, BlockDirection::Input), 2);
    EXPECT_EQ(t.BlockIndexOfRow(4, BlockDirection::Output), 2);
    EXPECT_EQ(t.BlockIndexOfRow(0, BlockDirection::Input), 0);
}

TEST(BlockTable, RemovedBlocksLeaveNoTraceAtTheEnd)
{
    ProfinetBlockTable t;
    QByteArray inTotal = "0", outTotal = "0";
    // The two input+output blocks get input bases 256 and 264 (256 + 8).
    AddBlock(t, kSlotInputOutput, 8, inTotal, outTotal);
    AddBlock(t, kSlotInputOutput, 4, inTotal, outTotal);
    RemoveBlockRow(t, 1, inTotal, outTotal);
    // After row 1 is removed, the second block moves to index 0 but keeps its base 264. The freed
    // index 1 and slot row 2 are zeroed.
    EXPECT_EQ(t.InputBlockBase[0], 264);
    EXPECT_EQ(t.InputBlockBase[1], 0);
    EXPECT_EQ(t.OutputBlockBase[1], 0);
    EXPECT_EQ(t.SlotModuleType[2], 0);
}

// Only a table from a file or an upload can be this full; the add is refused before anything
// is written past the end of the tables.
TEST(BlockTable, FullTablesRefuseBeforeWriting)
{
    ProfinetBlockTable t;
    QByteArray inTotal = "0", outTotal = "0";
    // With every slot row taken, the add is refused and the table is not marked as having blocks.
    t.nSlotCount = ProfinetBlockTable::kEntries;
    EXPECT_EQ(AddBlock(t, kSlotInput, 1, inTotal, outTotal).result, AddResult::TableFull);
    EXPECT_EQ(t.bHasBlocks, 0);

    ProfinetBlockTable u;
    // Here only the input table is full. The input+output add is refused, while an output add
    // still goes into slot row 2 because the output table has room.
    u.nInputBlockCount = ProfinetBlockTable::kEntries;
    u.nSlotCount = 2;
    u.SlotModuleType[1] = kSlotInput;
    EXPECT_EQ(AddBlock(u, kSlotInputOutput, 1, inTotal, outTotal).result, AddResult::TableFull);
    EXPECT_EQ(AddBlock(u, kSlotOutput, 1, inTotal, outTotal).result, AddResult::Added);
    EXPECT_EQ(u.nSlotCount, 3);

    ProfinetBlockTable v;
    // A single free slot row is enough: the add fills it and the count reaches kEntries.
    v.nSlotCount = ProfinetBlockTable::kEntries - 1;
    EXPECT_EQ(AddBlock(v, kSlotOutput, 1, inTotal, outTotal).result, AddResult::Added);
    EXPECT_EQ(v.nSlotCount, ProfinetBlockTable::kEntries);
}

// The table allows more blocks than the dialog; the 32-block rule is the dialog's.
TEST(BlockTable, TableItselfTakesMoreThanThirtyTwoBlocks)
{
    ProfinetBlockTable t;
    QByteArray inTotal = "0", outTotal = "0";
    // Forty one-byte outputs are all accepted, and the 40th, at index 39, starts at 256 + 39.
    for (int k = 0; k < 40; ++k)
        ASSERT_EQ(AddBlock(t, kSlotOutput, 1, inTotal, outTotal).result, AddResult::Added);
    EXPECT_EQ(t.nSlotCount, 41);
    EXPECT_EQ(t.OutputBlockBase[39], 256 + 39);
}

// Base addresses set by the editor may be anything; the next base wraps instead of overflowing.
TEST(BlockTable, NextBaseAfterAHugeBaseWraps)
{
    ProfinetBlockTable t;
    QByteArray inTotal = "0", outTotal = "0";
    AddBlock(t, kSlotInput, 8, inTotal, outTotal);
    // The next base is computed as INT_MAX + 8. Wrapping gives INT_MIN + 7, because INT_MAX + 1
    // wraps to INT_MIN and 7 more are added.
    t.InputBlockBase[0] = INT_MAX;
    const auto r = AddBlock(t, kSlotInput, 8, inTotal, outTotal);
    EXPECT_EQ(r.inputBase, INT_MIN + 7);
}

TEST(BlockTable, ResetEmptiesTablesButKeepsFlagAndEditIndexes)
{
    ProfinetBlockTable t;
    QByteArray inTotal = "0", outTotal = "0";
    AddBlock(t, kSlotInputOutput, 8, inTotal, outTotal);
    AddBlock(t, kSlotOutput, 8, inTotal, outTotal);
    t.nEditInputBlock = 3;
    t.nEditOutputBlock = 4;
    // Reset leaves just the header row and zeroes every entry, but bHasBlocks and both edit
    // indexes keep their values.
    t.Reset();
    EXPECT_EQ(t.nSlotCount, 1);
    EXPECT_EQ(t.nInputBlockCount, 0);
    EXPECT_EQ(t.nOutputBlockCount, 0);
    for (int k = 0; k < ProfinetBlockTable::kEntries; ++k) {
        ASSERT_EQ(t.InputBlockBase[size_t(k)] | t.InputBlockBytes[size_t(k)] | t.OutputBlockBase[size_t(k)]
                      | t.OutputBlockBytes[size_t(k)] | t.SlotModuleType[size_t(k)],
                  0);
    }
    EXPECT_EQ(t.bHasBlocks, 1);
    EXPECT_EQ(t.nEditInputBlock, 3);
    EXPECT_EQ(t.nEditOutputBlock, 4);
}

TEST(BlockTable, NamesOfKindsAndModules)
{
    EXPECT_EQ(BlockModuleText(kSlotInputOutput, 16), "input+output-16byte");
    EXPECT_EQ(BlockModuleText(kSlotInput, 4), "input-4byte");
    EXPECT_EQ(BlockModuleText(kSlotOutput, 256), "output-256byte");
    // Kind names are matched exactly and case-sensitively, so a size text or "Input" gives 0.
    EXPECT_EQ(BlockKindOfName("input+output"), kSlotInputOutput);
    EXPECT_EQ(BlockKindOfName("input"), kSlotInput);
    EXPECT_EQ(BlockKindOfName("output"), kSlotOutput);
    EXPECT_EQ(BlockKindOfName("16byte"), 0);
    EXPECT_EQ(BlockKindOfName("Input"), 0);
}

}  // namespace
