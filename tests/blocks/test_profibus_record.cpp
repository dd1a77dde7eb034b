// Druvon's PROFINET record as the data-block dialog edits it through a binding (the page's
// preparation of the record is tested with Druvon's model).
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
