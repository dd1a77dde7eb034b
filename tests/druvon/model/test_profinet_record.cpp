// A node's PROFINET record: its defaults, and the PROFINET property page's preparation of it each
// time the page is shown.
#include "druvon/model/node_records.h"

#include <gtest/gtest.h>

namespace {

// A record with settings and blocks in every part that the defaults set.
tagPROFIBUS usedRecord(int32_t mark)
{
    tagPROFIBUS r;
    r.valid = mark;
    r.spare = 3;
    r.ipAssignment = 1;
    r.ipAddress = "10.1.2.3";
    r.subnetMask = "255.0.0.0";
    r.gateway = "10.0.0.1";
    r.dns1 = "10.0.0.2";
    r.dns2 = "10.0.0.3";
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

// Settings of a manual address 192.168.0.10/24 behind 192.168.0.1, no name servers, totals "0"
// and an empty block table (one header slot row, no has-blocks flag, both edit indexes 0).
void expectDefaults(const tagPROFIBUS& r)
{
    EXPECT_EQ(r.valid, 1);
    EXPECT_EQ(r.spare, 0);
    EXPECT_EQ(r.ipAssignment, 0);
    EXPECT_EQ(r.ipAddress, "192.168.0.10");
    EXPECT_EQ(r.subnetMask, "255.255.255.0");
    EXPECT_EQ(r.gateway, "192.168.0.1");
    EXPECT_EQ(r.dns1, "0.0.0.0");
    EXPECT_EQ(r.dns2, "0.0.0.0");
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

TEST(ProfinetDefaults, ReplaceEverySettingAndEmptyTheBlocks)
{
    tagPROFIBUS r = usedRecord(1);
    SetProfinetDefaults(r);
    expectDefaults(r);
}

TEST(ProfinetRecord, FirstShowEmptiesTheBlocksAndTotals)
{
    tagPROFIBUS r = usedRecord(0);
    EXPECT_TRUE(PrepareProfinetRecord(r));
    expectDefaults(r);
}

TEST(ProfinetRecord, LaterShowsKeepTheRecord)
{
    tagPROFIBUS r = usedRecord(1);
    EXPECT_FALSE(PrepareProfinetRecord(r));
    EXPECT_EQ(r.ipAddress, "10.1.2.3");
    EXPECT_EQ(r.inputBytes, "24");
    EXPECT_EQ(r.blocks.nSlotCount, 7);
    EXPECT_EQ(r.blocks.InputBlockBase[3], 77);
}

}  // namespace
