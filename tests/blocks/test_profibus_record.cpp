// Druvon's PROFINET record as its property page prepares it the first time it is shown.
#include "blocks/profibus_record.h"

#include <gtest/gtest.h>

namespace {

tagPROFIBUS usedRecord(int32_t mark)
{
    tagPROFIBUS r;
    r.valid = mark;
    r.inputBytes = "24";
    r.outputBytes = "garbage";
    r.blocks.InputBlockBase[3] = 77;
    r.blocks.OutputBlockBytes[511] = 5;
    r.blocks.SlotModuleType[1] = kSlotInput;
    r.blocks.nInputBlockCount = 9;
    r.blocks.nOutputBlockCount = 2;
    r.blocks.nSlotCount = 7;
    r.blocks.bHasBlocks = 1;
    r.blocks.nEditInputBlock = 4;
    r.blocks.nEditOutputBlock = 5;
    return r;
}

TEST(ProfibusRecord, FirstShowEmptiesTheBlocksAndTotals)
{
    tagPROFIBUS r = usedRecord(0);
    EXPECT_TRUE(InitialiseProfibusRecord(r));
    EXPECT_EQ(r.valid, 1);
    EXPECT_EQ(r.inputBytes, "0");
    EXPECT_EQ(r.outputBytes, "0");
    const ProfinetBlockTable& t = r.blocks;
    for (int k = 0; k < ProfinetBlockTable::kEntries; ++k)
        ASSERT_EQ(t.InputBlockBase[size_t(k)] | t.InputBlockBytes[size_t(k)] | t.OutputBlockBase[size_t(k)]
                      | t.OutputBlockBytes[size_t(k)] | t.SlotModuleType[size_t(k)],
                  0);
    EXPECT_EQ(t.nInputBlockCount, 0);
    EXPECT_EQ(t.nOutputBlockCount, 0);
    EXPECT_EQ(t.bHasBlocks, 0);
    EXPECT_EQ(t.nEditInputBlock, 0);
    EXPECT_EQ(t.nEditOutputBlock, 0);
    EXPECT_EQ(t.nSlotCount, 1);
}

TEST(ProfibusRecord, LaterShowsKeepTheRecord)
{
    tagPROFIBUS r = usedRecord(1);
    EXPECT_FALSE(InitialiseProfibusRecord(r));
    EXPECT_EQ(r.inputBytes, "24");
    EXPECT_EQ(r.blocks.nSlotCount, 7);
    EXPECT_EQ(r.blocks.InputBlockBase[3], 77);
}

TEST(ProfibusRecord, BindingEditsTheRecordsTableAndWritesTheTotalsBack)
{
    tagPROFIBUS r = usedRecord(1);
    {
        ProfibusRecordBinding bound(r);
        const ProfinetBlockBinding b = bound.binding();
        EXPECT_EQ(b.table, &r.blocks);
        EXPECT_TRUE(b.isValid());
        EXPECT_EQ(*b.inputTotal, "24");
        EXPECT_EQ(*b.outputTotal, "garbage");
        *b.inputTotal = "40";
        *b.outputTotal = "8";
        bound.commit();
        EXPECT_EQ(r.inputBytes, "40");
        *b.outputTotal = "12";
    }
    // The binding's end writes what the dialog left.
    EXPECT_EQ(r.inputBytes, "40");
    EXPECT_EQ(r.outputBytes, "12");
}

}  // namespace
