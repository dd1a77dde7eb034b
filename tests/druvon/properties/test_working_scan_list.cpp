// The working scan list: copies, the ownership check before the commit, the commit, Cancel's
// owners, the entries a download sends, and the slaves' byte totals against the gateway.
#include "druvon/texts.h"
#include "network_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(WorkingScanList, CopiesAreTheMastersEntriesInThePool)
{
    RulesNetwork n;
    n.Saved(RulesNetwork::Entry(5, 0x40, 3, 1));
    n.Saved(RulesNetwork::Entry(9));
    MakeWorkingCopies(*n.master, n.pool, n.working);
    EXPECT_EQ(n.pool.Size(), 2u);
    ASSERT_NE(n.working[5], nullptr);
    EXPECT_NE(n.working[5], n.master->scanList[5].get());
    EXPECT_EQ(n.working[5]->connections[kPollInput].length, 3);
    EXPECT_NE(n.working[9], nullptr);
    EXPECT_EQ(n.working[6], nullptr);
}

// A node of another master in the working list: the commit used to make it this master's before
// the send list looked at its owner, so it was silently taken over.
TEST(WorkingScanList, ANodeOfAnotherMasterIsDroppedBeforeTheCommitAndKeepsItsOwner)
{
    RulesNetwork n(0);
    CConfigNode* own = n.Slave(5, 0);
    CConfigNode* foreign = n.Slave(6, 10);
    CConfigNode* unowned = n.Slave(8, -1);
    n.Working(RulesNetwork::Entry(5));
    n.Working(RulesNetwork::Entry(6));
    n.Working(RulesNetwork::Entry(7));  // its node was deleted
    n.Working(RulesNetwork::Entry(8));

    EXPECT_EQ(DropForeignEntries(n.network, *n.master, n.working), 3);
    CommitScanList(n.network, *n.master, n.working);

    EXPECT_NE(n.master->scanList[5], nullptr);
    for (int mac : {6, 7, 8})
        EXPECT_EQ(n.master->scanList[size_t(mac)], nullptr) << mac;
    EXPECT_EQ(own->ownerMaster, 0);
    EXPECT_EQ(foreign->ownerMaster, 10);
    EXPECT_EQ(unowned->ownerMaster, -1);
}

TEST(WorkingScanList, CommitMakesTheMastersListEqualToTheWorkingList)
{
    RulesNetwork n(2);
    CConfigNode* kept = n.Slave(5, 2);
    CConfigNode* removed = n.Slave(6, 2);
    CConfigNode* added = n.Slave(7, -1);
    n.Saved(RulesNetwork::Entry(5, 0x40, 1, 1));
    n.Saved(RulesNetwork::Entry(6));
    n.Working(RulesNetwork::Entry(5, 0x40, 4, 2));
    n.Working(RulesNetwork::Entry(7, 0x40, 8, 0));
    tagSCANNODEINFO* const savedFive = n.master->scanList[5].get();

    CommitScanList(n.network, *n.master, n.working);

    EXPECT_EQ(n.master->scanList[5].get(), savedFive);  // changed in place
    EXPECT_EQ(n.master->scanList[5]->connections[kPollInput].length, 4);
    EXPECT_EQ(n.master->scanList[6], nullptr);
    ASSERT_NE(n.master->scanList[7], nullptr);
    EXPECT_NE(n.master->scanList[7].get(), n.working[7]);
    EXPECT_EQ(n.master->scanList[7]->connections[kPollInput].length, 8);
    EXPECT_EQ(kept->ownerMaster, 2);
    EXPECT_EQ(removed->ownerMaster, -1);
    EXPECT_EQ(added->ownerMaster, 2);
    EXPECT_NE(n.working[5], nullptr);  // the working copies stay
}

// A saved entry that names a node another master holds goes, and the node stays with its master.
TEST(WorkingScanList, CommitReleasesOnlyNodesThisMasterHeld)
{
    RulesNetwork n(0);
    CConfigNode* foreign = n.Slave(5, 20);
    n.Saved(RulesNetwork::Entry(5));
    n.Working(RulesNetwork::Entry(5));
    DropForeignEntries(n.network, *n.master, n.working);
    CommitScanList(n.network, *n.master, n.working);
    EXPECT_EQ(n.master->scanList[5], nullptr);
    EXPECT_EQ(foreign->ownerMaster, 20);
}

// A gateway's new MAC id: the nodes of its saved list and those added on the Scan List page since
// the window opened follow it; one removed there, and one another master holds, do not.
TEST(WorkingScanList, OwnersOfBothListsFollowANewMasterAddress)
{
    RulesNetwork n(0);
    CConfigNode* saved = n.Slave(5, 0);
    CConfigNode* added = n.Slave(7, 0);
    CConfigNode* removed = n.Slave(9, -1);
    CConfigNode* foreign = n.Slave(11, 20);
    CConfigNode* ownedElsewhere = n.Slave(13, 0);  // in neither list
    for (int mac : {5, 9, 11})
        n.Saved(RulesNetwork::Entry(mac));
    n.Working(RulesNetwork::Entry(5));
    n.Working(RulesNetwork::Entry(7));
    n.Working(RulesNetwork::Entry(11));

    MoveScanListOwners(n.network, *n.master, n.working, 0, 3);

    EXPECT_EQ(saved->ownerMaster, 3);
    EXPECT_EQ(added->ownerMaster, 3);
    EXPECT_EQ(removed->ownerMaster, -1);
    EXPECT_EQ(foreign->ownerMaster, 20);
    EXPECT_EQ(ownedElsewhere->ownerMaster, 0);

    // The commit under the new address keeps both entries of the working list.
    n.master->macId = 3;
    EXPECT_EQ(DropForeignEntries(n.network, *n.master, n.working), 1);  // 11, another master's
    CommitScanList(n.network, *n.master, n.working);
    EXPECT_NE(n.master->scanList[5], nullptr);
    EXPECT_NE(n.master->scanList[7], nullptr);
    EXPECT_EQ(n.master->scanList[9], nullptr);
}

TEST(WorkingScanList, CancelEmptiesTheWorkingListAndOwnersFollowTheSavedList)
{
    RulesNetwork n(0);
    CConfigNode* saved = n.Slave(5, -1);  // moved out on the scan list page
    CConfigNode* added = n.Slave(7, 0);   // moved in on the scan list page
    n.Saved(RulesNetwork::Entry(5));
    n.master->scanList[5]->macId = 44;
    n.Working(RulesNetwork::Entry(7));

    RestoreScanListOwners(n.network, *n.master, n.working);

    EXPECT_EQ(saved->ownerMaster, 0);
    EXPECT_EQ(added->ownerMaster, -1);
    EXPECT_EQ(n.master->scanList[5]->macId, 5);
    for (tagSCANNODEINFO* e : n.working)
        EXPECT_EQ(e, nullptr);
}

TEST(WorkingScanList, CancelLeavesAnotherMastersNodeWithIt)
{
    RulesNetwork n(0);
    CConfigNode* foreign = n.Slave(5, 20);
    n.Saved(RulesNetwork::Entry(5));
    MakeWorkingCopies(*n.master, n.pool, n.working);
    RestoreScanListOwners(n.network, *n.master, n.working);
    EXPECT_EQ(foreign->ownerMaster, 20);
}

TEST(WorkingScanList, SentEntriesMatchTheirNodesIdentity)
{
    RulesNetwork n(0);
    n.Slave(5, 0, 0x40);
    n.Slave(6, 0, 0x41);  // now another device than the entry expects
    n.Slave(9, 0, 0x40);
    n.Working(RulesNetwork::Entry(5, 0x40));
    n.Working(RulesNetwork::Entry(6, 0x40));
    n.Working(RulesNetwork::Entry(7, 0x40));  // node gone
    n.Working(RulesNetwork::Entry(9, 0x40));

    std::vector<tagSCANNODEINFO*> sent = EntriesToSend(n.network, n.working, 4);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->macId, 5);
    EXPECT_EQ(sent[1]->macId, 9);
    EXPECT_NE(n.working[6], nullptr);
    EXPECT_EQ(n.working[7], nullptr);

    // The single-slave model sends the lowest MAC id only.
    sent = EntriesToSend(n.network, n.working, 2);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->macId, 5);
}

struct TotalsRow {
    const char* name;
    bool modbusTcp;
    const char* profinetIn;
    const char* profinetOut;
    int pollIn;
    int pollOut;
    int strobeIn;  // on an entry whose strobe is not allowed unless strobeAllowed
    bool strobeAllowed;
    int strobeOut;     // counted only while the strobe uses its output bit
    bool useOutputBit;
    int message;
};

class SlaveTotals : public ::testing::TestWithParam<TotalsRow> {};

TEST_P(SlaveTotals, RefuseOnlyWhatTheGatewayCannotCarry)
{
    const TotalsRow& row = GetParam();
    RulesNetwork n;
    // Two slaves share the bytes: the totals add up over the list.
    tagSCANNODEINFO* a = n.Working(RulesNetwork::Entry(5, 0x40, row.pollIn / 2, row.pollOut / 2));
    n.Working(RulesNetwork::Entry(6, 0x40, row.pollIn - row.pollIn / 2, row.pollOut - row.pollOut / 2));
    a->connections[kStrobeInput].length = row.strobeIn;
    a->strobeAllowed = row.strobeAllowed ? 1 : 0;
    a->connections[kStrobeOutput].length = row.strobeOut;
    a->strobeUsesOutputBit = row.useOutputBit ? 1 : 0;
    n.master->profinet.inputBytes = row.profinetIn;
    n.master->profinet.outputBytes = row.profinetOut;
    EXPECT_EQ(SlaveTotalsMessage(row.modbusTcp, n.master->profinet, n.working), row.message);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SlaveTotals,
    ::testing::Values(TotalsRow{"ProfinetExactFit", false, "16", "8", 16, 8, 0, false, 0, false, 0},
                      TotalsRow{"ProfinetOneInputByteMore", false, "16", "8", 17, 8, 0, false, 0, false, druvon::texts::kSlaveInputsBeyondProfinet},
                      TotalsRow{"ProfinetOneOutputByteMore", false, "16", "8", 16, 9, 0, false, 0, false, druvon::texts::kSlaveOutputsBeyondProfinet},
                      TotalsRow{"ProfinetInputCheckedFirst", false, "0", "0", 1, 1, 0, false, 0, false, druvon::texts::kSlaveInputsBeyondProfinet},
                      TotalsRow{"StrobeNotAllowedIsNotCounted", false, "16", "8", 16, 8, 100, false, 0, false, 0},
                      TotalsRow{"StrobeAllowedIsCounted", false, "16", "8", 16, 8, 1, true, 0, false, druvon::texts::kSlaveInputsBeyondProfinet},
                      TotalsRow{"StrobeOutputWithoutOutputBitIsNotCounted", false, "1", "0", 0, 0, 1, true, 1, false, 0},
                      TotalsRow{"StrobeOutputWithOutputBitIsCounted", false, "1", "0", 0, 0, 1, true, 1, true, druvon::texts::kSlaveOutputsBeyondProfinet},
                      TotalsRow{"StrobeOutputBitWithoutStrobeIsNotCounted", false, "0", "0", 0, 0, 1, false, 1, true, 0},
                      TotalsRow{"ModbusTcp512", true, "0", "0", 512, 512, 0, false, 0, false, 0},
                      TotalsRow{"ModbusTcp513In", true, "0", "0", 513, 0, 0, false, 0, false, druvon::texts::kModbusInputsOver512},
                      TotalsRow{"ModbusTcp513Out", true, "0", "0", 0, 513, 0, false, 0, false, druvon::texts::kModbusOutputsOver512},
                      TotalsRow{"ModbusTcpIgnoresProfinetTotals", true, "0", "0", 300, 300, 0, false, 0, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
