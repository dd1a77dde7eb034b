// The network's operations: free addresses and the MAC index, library adds, deletes with and
// without masters, merging browse reports and rebuilding from an upload.
#include "fake_library.h"

#include "druvon/model/config_manager.h"

#include <gtest/gtest.h>

namespace {

// The members are initialised in declaration order, so library and messages exist before the
// manager takes their addresses. The link's 2 and "7" reappear in the merge tests as the gateway's
// baud rate and node address.
struct Network {
    FakeLibrary library;
    RecordedMessages messages;
    CConfigManager manager{&library, &messages};
    EthernetInterfaceChoice link{2, "7"};

    // Type, MAC id and owner are set after the node is appended, so the address index must be
    // rebuilt for lookups to see the new MAC id. An owner of -1 is how the tests mark a node with
    // no master.
    CConfigNode* add(int type, int mac, int owner = -1)
    {
        CConfigNode* n = manager.AppendNode(manager.CreateNode(type));
        n->type = uint8_t(type);
        n->macId = mac;
        n->ownerMaster = owner;
        manager.RebuildAddressIndex();
        return n;
    }
    // The static_cast depends on CreateNode(kNodeMaster) returning a CConfigNodeMaster, which
    // FactoryRefusesAnUnknownType checks.
    CConfigNodeMaster* master(int mac) { return static_cast<CConfigNodeMaster*>(add(kNodeMaster, mac)); }
    // Flags are only set, never cleared. RebuildSelectionFromFlags then brings the manager's
    // selection list into line with them.
    void select(std::initializer_list<CConfigNode*> nodes)
    {
        for (CConfigNode* n : nodes)
            n->selected = 1;
        manager.RebuildSelectionFromFlags();
    }
};

// Only the MAC id is set; every other field of the entry keeps its default.
tagSCANNODEINFO Entry(int mac)
{
    tagSCANNODEINFO e;
    e.macId = mac;
    return e;
}

TEST(ConfigManager, FreeAddressIsTheLowestUnused)
{
    Network n;
    // In an empty network the lowest unused address is 0.
    EXPECT_EQ(n.manager.FindFreeAddress(), 0);
    n.add(kNodeSlave, 0);
    n.add(kNodeSlave, 1);
    n.add(kNodeSlave, 3);
    EXPECT_EQ(n.manager.FindFreeAddress(), 2);
    // The loop adds MAC id 3 a second time, so the last free address is taken by 63 and nothing is
    // left.
    for (int mac = 2; mac < kMacSlots; ++mac)
        n.add(kNodeSlave, mac);
    EXPECT_EQ(n.manager.FindFreeAddress(), -1);
}

TEST(ConfigManager, SixtyFourNodesSharingMacIdsLeaveNoRoom)
{
    // Nodes may share a MAC id after editing; a 65th node would make a file that cannot be read
    // again, so neither a free address nor a browse report may add one.
    Network n;
    // Alternating MAC ids 0 and 1 leave 62 ids unused, yet the node count alone has to block both
    // the free address and the merge.
    for (int i = 0; i < kMacSlots; ++i)
        n.add(kNodeSlave, i % 2);
    EXPECT_EQ(n.manager.FindFreeAddress(), -1);
    BrowseNodeRecord report;
    report.macId = 9;
    EXPECT_EQ(n.manager.MergeScannedDevice(report, n.link), 0);
    EXPECT_EQ(n.manager.Nodes().size(), size_t(kMacSlots));
    n.manager.SelectAll();
    // A paste of all 64 nodes returns 0 and adds none.
    EXPECT_EQ(n.manager.Load(n.manager.Store(true), true), 0);
    EXPECT_EQ(n.manager.Nodes().size(), size_t(kMacSlots));
}

TEST(ConfigManager, TwoNodesWithOneMacIdFindTheFirstAndIndexTheLater)
{
    Network n;
    CConfigNode* first = n.add(kNodeSlave, 4);
    CConfigNode* later = n.add(kNodeSlave, 4);
    // FindNode returns the earlier node in list order, while the rebuilt index slot holds the one
    // appended last.
    EXPECT_EQ(n.manager.FindNode(4), first);
    EXPECT_EQ(n.manager.AddressIndex()[4], later);
    EXPECT_EQ(first->macIndex, &n.manager.AddressIndex());
}

TEST(ConfigManager, FactoryRefusesAnUnknownType)
{
    Network n;
    // The factory returns null and shows exactly one message, in the same call.
    EXPECT_EQ(n.manager.CreateNode(2), nullptr);
    EXPECT_EQ(n.messages.texts, QStringList{"Program error: Unknown device master or slave type, please contact us!"});
    auto master = n.manager.CreateNode(kNodeMaster);
    EXPECT_NE(dynamic_cast<CConfigNodeMaster*>(master.get()), nullptr);
    EXPECT_EQ(master->macIndex, &n.manager.AddressIndex());
}

TEST(ConfigManager, LibraryAddTakesTheDevicesKindNameAndIdentity)
{
    Network n;
    n.add(kNodeSlave, 0);
    // The slave at 0 pushes the gateway to MAC id 1. The gateway comes back as a master node named
    // after its catalog name, with both the PROFINET and DeviceNet blocks left invalid.
    ASSERT_EQ(n.manager.AddLibraryDevice(*n.library.modbusGateway), 1);
    CConfigNode* g = n.manager.Nodes().back().get();
    EXPECT_NE(dynamic_cast<CConfigNodeMaster*>(g), nullptr);
    EXPECT_EQ(g->type, kNodeMaster);
    EXPECT_EQ(g->macId, 1);
    EXPECT_EQ(g->name, "RQ720-HB-TE");
    EXPECT_EQ(g->libraryDevice, n.library.modbusGateway);
    EXPECT_TRUE(NodeIdentityEquals(g->configuredIdentity, n.library.modbusGateway->identity));
    EXPECT_EQ(g->profinet.valid, 0);
    EXPECT_EQ(g->deviceNet.valid, 0);
    EXPECT_EQ(n.manager.AddressIndex()[1], g);

    // Two existing nodes plus 62 photo eyes fill all 64 slots, so the next add returns 0 and
    // reports the full network once.
    for (int i = 2; i < kMacSlots; ++i)
        n.manager.AddLibraryDevice(*n.library.photoEye);
    EXPECT_EQ(n.manager.AddLibraryDevice(*n.library.photoEye), 0);
    EXPECT_EQ(n.manager.Nodes().size(), 64u);
    EXPECT_EQ(n.messages.texts, QStringList{"The number is full and you cannot add new modules!"});
}

TEST(ConfigManager, DeleteWithNothingSelectedChangesNothing)
{
    Network n;
    n.add(kNodeSlave, 1);
    // With nothing selected the return is 0 and the node list is untouched.
    EXPECT_EQ(n.manager.DeleteSelected(), 0);
    EXPECT_EQ(n.manager.Nodes().size(), 1u);
}

TEST(ConfigManager, DeletedMastersReleaseTheNodesTheirListsHeld)
{
    Network n;
    CConfigNode* gone = n.add(kNodeSlave, 6, 1);  // held by master 1, deleted before it
    CConfigNodeMaster* a = n.master(0);
    CConfigNodeMaster* b = n.master(1);
    CConfigNode* s5 = n.add(kNodeSlave, 5, 0);
    CConfigNode* s7 = n.add(kNodeSlave, 7, 1);
    CConfigNode* noEntry = n.add(kNodeSlave, 8, 0);  // names master 0, which has no entry for it
    CConfigNode* other = n.add(kNodeSlave, 9, 3);    // names another master
    for (int mac : {5, 9})
        a->scanList[size_t(mac)] = std::make_unique<tagSCANNODEINFO>(Entry(mac));
    for (int mac : {6, 7})
        b->scanList[size_t(mac)] = std::make_unique<tagSCANNODEINFO>(Entry(mac));

    n.select({gone, a, b});
    // The selection holds the slave at 6 and masters 0 and 1. It returns 1, and the four remaining
    // nodes are s5, s7, noEntry and other.
    EXPECT_EQ(n.manager.DeleteSelected(), 1);
    EXPECT_EQ(n.manager.Nodes().size(), 4u);
    // Slaves 5 and 7 are released because their owner's scan list held an entry for them. noEntry
    // keeps owner 0 because master 0 had no entry at 8, and other keeps owner 3 because no deleted
    // master was 3.
    EXPECT_EQ(s5->ownerMaster, -1);
    EXPECT_EQ(s7->ownerMaster, -1);
    EXPECT_EQ(noEntry->ownerMaster, 0);
    EXPECT_EQ(other->ownerMaster, 3);
    EXPECT_TRUE(n.manager.Selection().empty());
    for (int mac : {0, 1, 6})
        EXPECT_EQ(n.manager.AddressIndex()[size_t(mac)], nullptr);
    EXPECT_EQ(n.manager.AddressIndex()[7], s7);
}

TEST(ConfigManager, RemoveAllTakesEveryNodeWithTwoMasters)
{
    Network n;
    n.add(kNodeSlave, 6, 1);
    CConfigNodeMaster* a = n.master(0);
    CConfigNodeMaster* b = n.master(1);
    // Both masters list the same slave at 6, and RemoveAll must still empty the nodes, the
    // selection and every index slot.
    a->scanList[6] = std::make_unique<tagSCANNODEINFO>(Entry(6));
    b->scanList[6] = std::make_unique<tagSCANNODEINFO>(Entry(6));
    n.manager.SelectAll();
    n.manager.RemoveAll();
    EXPECT_TRUE(n.manager.Nodes().empty());
    EXPECT_TRUE(n.manager.Selection().empty());
    for (CConfigNode* slot : n.manager.AddressIndex())
        EXPECT_EQ(slot, nullptr);
    // The network is usable again.
    EXPECT_EQ(n.manager.AddLibraryDevice(*n.library.photoEye), 1);
}

TEST(ConfigManager, OnlineMarksAreCleared)
{
    Network n;
    CConfigNode* s = n.add(kNodeSlave, 1);
    s->seenOnline = 1;
    s->identityMatches = 1;
    // ClearOnlineMarks clears the manager's online view flag as well as each node's two marks.
    n.manager.SetOnlineView(1);
    n.manager.ClearOnlineMarks();
    EXPECT_EQ(s->seenOnline, 0);
    EXPECT_EQ(s->identityMatches, 0);
    EXPECT_EQ(n.manager.onlineView, 0);
}

// ---- browse reports ----

BrowseNodeRecord Report(int mac, const NodeIdentity& id, int gateway = 0, int owner = 255)
{
    // Rewriting the product name to "as reported" lets tests see whether a merge overwrote it. The
    // default owner 255 ends up as -1 on the merged node, as
    // NewSlaveTakesTheLibrarysNameAndIsOnline shows.
    BrowseNodeRecord r;
    r.macId = mac;
    r.identity = id;
    SetIdentityName(r.identity.productName, "as reported");
    r.isGateway = uint8_t(gateway);
    r.ownerMaster = owner;
    return r;
}

BrowseNodeRecord GatewayReport(int mac, const NodeIdentity& id)
{
    BrowseNodeRecord r = Report(mac, id, 1);
    r.profinet.ipAddress = "192.168.3.4";
    r.profinet.spare = 9;
    r.profinet.inputBytes = "8";
    r.profinet.blocks.nInputBlockCount = 1;
    r.profinet.blocks.InputBlockBytes[0] = 8;
    r.profinet.blocks.nSlotCount = 2;
    r.deviceNet.baudRate = 0;
    r.deviceNet.nodeAddress = "33";
    r.deviceNet.explicitPacketTimeout = "100";
    r.deviceNet.inputClearTime = "40";
    r.deviceNet.scanPeriod = "9";
    r.deviceNet.inputHold = 1;
    r.deviceNet.commandResends = "3";
    r.modbusTcp.ipAssignment = 1;
    r.modbusTcp.ipAddress = "10.1.1.1";
    r.modbusTcp.dns2 = "1.1.1.1";
    r.modbusTcp.port = "not taken";
    return r;
}

TEST(Merge, NewSlaveTakesTheLibrarysNameAndIsOnline)
{
    Network n;
    BrowseNodeRecord r = Report(4, n.library.photoEye->identity);
    // A merge that adds a node returns 1. The record passed in is rewritten with the library's
    // names, so scannedIdentity afterwards equals the rewritten record rather than the "as
    // reported" name.
    EXPECT_EQ(n.manager.MergeScannedDevice(r, n.link), 1);
    ASSERT_EQ(n.manager.Nodes().size(), 1u);
    CConfigNode& s = *n.manager.Nodes()[0];
    EXPECT_EQ(s.type, kNodeSlave);
    EXPECT_EQ(s.macId, 4);
    EXPECT_EQ(s.name, "Photo Eye PE-1");
    EXPECT_STREQ(r.identity.productName, "Photo Eye PE-1");  // the record's names are rewritten
    EXPECT_STREQ(r.identity.catalogName, "PE-1-24V");
    EXPECT_EQ(s.libraryDevice, n.library.photoEye);
    EXPECT_EQ(s.seenOnline, 1);
    EXPECT_EQ(s.identityMatches, 1);
    EXPECT_EQ(s.ownerMaster, -1);
    EXPECT_EQ(s.profinet.valid, 1);
    EXPECT_EQ(s.deviceNet.valid, 1);
    EXPECT_TRUE(NodeIdentityEquals(s.scannedIdentity, r.identity));
    EXPECT_EQ(n.manager.AddressIndex()[4], &s);
}

TEST(Merge, UnknownDeviceIsNamedNoProductName)
{
    Network n;
    // Vendor 1 matches no library record, so both names are replaced by fixed placeholders and no
    // library device is linked.
    BrowseNodeRecord r = Report(4, Identity(1, 2, 3, 4, 5));
    n.manager.MergeScannedDevice(r, n.link);
    EXPECT_STREQ(r.identity.productName, "No Product Name");
    EXPECT_STREQ(r.identity.catalogName, "No Catalog Name");
    EXPECT_EQ(n.manager.Nodes()[0]->name, "No Product Name");
    EXPECT_EQ(n.manager.Nodes()[0]->libraryDevice, nullptr);
}

TEST(Merge, ExistingSlaveKeepsItsNameAndConfiguredIdentity)
{
    Network n;
    CConfigNode* s = n.add(kNodeSlave, 4);
    s->name = "My Eye";
    s->configuredIdentity = n.library.photoEye->identity;
    s->libraryDevice = n.library.photoEye;
    const NodeIdentity older = n.library.photoEye->revisions[0]->identity;
    // The report carries the 2.0 revision while the node is configured as 2.1. The node is marked
    // online but identityMatches stays 0, and the record takes the revision record's own name.
    BrowseNodeRecord r = Report(4, older);
    n.manager.MergeScannedDevice(r, n.link);
    ASSERT_EQ(n.manager.Nodes().size(), 1u);
    EXPECT_EQ(s->name, "My Eye");
    EXPECT_TRUE(NodeIdentityEquals(s->configuredIdentity, n.library.photoEye->identity));
    EXPECT_EQ(s->identityMatches, 0);
    EXPECT_EQ(s->seenOnline, 1);
    EXPECT_TRUE(NodeIdentityEquals(s->scannedIdentity, older));
    EXPECT_STREQ(r.identity.productName, "Photo Eye PE-1 (2.0)");  // the revision's own record
}

TEST(Merge, SlaveInAMastersListGetsAnEntryBuiltFromTheReport)
{
    Network n;
    CConfigNodeMaster* m = n.master(0);
    // Owner 0 names the master at 0, so that master gets a new scan-list entry at MAC id 5, built
    // from the report's scanEntry.
    BrowseNodeRecord r = Report(5, n.library.photoEye->identity, 0, 0);
    tagSCANNODEINFO& from = r.scanEntry;
    for (int k = 0; k < kIoConnectionCount; ++k) {
        IoConnection& c = from.connections[k];
        c.mapped = 1;
        c.start = 10 + k;
        c.bitOffset = k;
        c.length = 2;
        c.table = 1;
        c.byteExchange = 2;
        c.marked = 1;
    }
    from.strobeAllowed = 1;
    from.pollAllowed = 1;
    from.cosAllowed = 1;
    from.strobeUsesOutputBit = 1;
    from.pollingCycle = 1;
    from.changeOfState = 1;
    from.heartbeatRate = 500;
    from.sendRate = 2000;
    from.responseAllowed = 1;
    from.responseTimeout = 30;
    from.inhibitTime = 5;

    n.manager.MergeScannedDevice(r, n.link);
    EXPECT_EQ(n.manager.FindNode(5)->ownerMaster, 0);
    ASSERT_TRUE(m->scanList[5]);
    const tagSCANNODEINFO& e = *m->scanList[5];
    EXPECT_EQ(e.macId, 5);
    EXPECT_STREQ(e.identity.productName, "Photo Eye PE-1");
    // Both strobe connections are zeroed, except that their table becomes 0 for input and 1 for
    // output.
    for (int k : {kStrobeInput, kStrobeOutput}) {
        const IoConnection& c = e.connections[k];
        EXPECT_EQ(c.mapped | c.start | c.bitOffset | c.length | c.byteExchange | c.marked, 0) << k;
    }
    EXPECT_EQ(e.connections[kStrobeInput].table, 0);
    EXPECT_EQ(e.connections[kStrobeOutput].table, 1);
    // Poll and change-of-state connections are copied as reported, except that marked is cleared.
    for (int k : {kPollInput, kCosInput, kPollOutput, kCosOutput}) {
        const IoConnection& c = e.connections[k];
        EXPECT_EQ(c.mapped, 1) << k;
        EXPECT_EQ(c.start, 10 + k) << k;
        EXPECT_EQ(c.bitOffset, k) << k;
        EXPECT_EQ(c.length, 2) << k;
        EXPECT_EQ(c.table, 1) << k;
        EXPECT_EQ(c.byteExchange, 2) << k;
        EXPECT_EQ(c.marked, 0) << k;
    }
    // The four allowed flags and pollingCycle are kept, while the change-of-state, heartbeat, send
    // rate, response and inhibit values all become 0.
    EXPECT_EQ(e.strobeAllowed + e.pollAllowed + e.cosAllowed + e.strobeUsesOutputBit, 4);
    EXPECT_EQ(e.pollingCycle, 1);
    EXPECT_EQ(e.changeOfState | e.heartbeatRate | e.sendRate | e.responseAllowed | e.responseTimeout | e.inhibitTime,
              0);
}

TEST(Merge, SlaveOfAScannerNotInTheNetworkKeepsItsOwnerWithoutEntry)
{
    Network n;
    CConfigNode* slaveAt9 = n.add(kNodeSlave, 9);
    // Owner 9 names a slave, not a master, so no entry is made and the slave at 9 is left alone.
    // Node 5 still records 9 as its owner.
    BrowseNodeRecord r = Report(5, n.library.photoEye->identity, 0, 9);
    n.manager.MergeScannedDevice(r, n.link);
    EXPECT_EQ(n.manager.FindNode(5)->ownerMaster, 9);
    EXPECT_EQ(slaveAt9->ownerMaster, -1);
    // Owner 40 names no node at all and is kept as reported.
    BrowseNodeRecord r2 = Report(6, n.library.photoEye->identity, 0, 40);
    n.manager.MergeScannedDevice(r2, n.link);
    EXPECT_EQ(n.manager.FindNode(6)->ownerMaster, 40);
}

TEST(Merge, ReportWithAnEntryTheNetworkCannotHoldGivesNoEntry)
{
    Network n;
    CConfigNodeMaster* m = n.master(0);
    BrowseNodeRecord r = Report(5, n.library.photoEye->identity, 0, 0);
    // A table value of 7 makes the entry unusable, so the owner is still set but master 0 gets no
    // entry at 5.
    r.scanEntry.connections[kPollInput].table = 7;
    n.manager.MergeScannedDevice(r, n.link);
    EXPECT_EQ(n.manager.FindNode(5)->ownerMaster, 0);
    EXPECT_FALSE(m->scanList[5]);
}

TEST(Merge, GatewayWhereASlaveStandsReplacesIt)
{
    Network n;
    CConfigNode* s = n.add(kNodeSlave, 0);
    s->name = "was here";
    // Two slaves share MAC id 0, and the gateway report replaces both with one master node.
    n.add(kNodeSlave, 0);
    BrowseNodeRecord r = GatewayReport(0, n.library.modbusGateway->identity);
    n.manager.MergeScannedDevice(r, n.link);
    ASSERT_EQ(n.manager.Nodes().size(), 1u);
    auto* m = dynamic_cast<CConfigNodeMaster*>(n.manager.Nodes()[0].get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type, kNodeMaster);
    EXPECT_EQ(m->name, "RQ720-HB-TE");
    EXPECT_EQ(m->libraryDevice, n.library.modbusGateway);
    EXPECT_EQ(m->identityMatches, 1);
    EXPECT_EQ(n.manager.AddressIndex()[0], m);
}

TEST(Merge, GatewayTakesItsSettingsFromTheReportAndTheInterfaceChoice)
{
    Network n;
    BrowseNodeRecord r = GatewayReport(3, n.library.modbusGateway->identity);
    n.manager.MergeScannedDevice(r, n.link);
    const CConfigNode& g = *n.manager.Nodes()[0];
    EXPECT_EQ(g.profinet.valid, 1);
    // The spare comes back 0 and not the reported 9.
    EXPECT_EQ(g.profinet.spare, 0);
    EXPECT_EQ(g.profinet.ipAddress, "192.168.3.4");
    EXPECT_EQ(g.profinet.inputBytes, "8");
    EXPECT_EQ(g.profinet.blocks.InputBlockBytes[0], 8);
    EXPECT_EQ(g.profinet.blocks.nSlotCount, 2);
    EXPECT_EQ(g.deviceNet.valid, 1);
    EXPECT_EQ(g.deviceNet.protocol, "DeviceNet");
    // The baud rate and node address come from the EthernetInterfaceChoice, not from the report's
    // 0 and "33".
    EXPECT_EQ(g.deviceNet.baudRate, 2);        // the interface's baud rate
    EXPECT_EQ(g.deviceNet.nodeAddress, "7");   // the interface's master address
    EXPECT_EQ(g.deviceNet.explicitPacketTimeout, "100");
    EXPECT_EQ(g.deviceNet.inputClearTime, "40");
    EXPECT_EQ(g.deviceNet.scanPeriod, "9");
    EXPECT_EQ(g.deviceNet.inputHold, 1);
    EXPECT_EQ(g.modbusTcp.valid, 1);
    EXPECT_EQ(g.modbusTcp.ipAssignment, 1);
    EXPECT_EQ(g.modbusTcp.ipAddress, "10.1.1.1");
    EXPECT_EQ(g.modbusTcp.dns2, "1.1.1.1");
    // The port, unit id check and unit id are fixed values and ignore the report's "not taken".
    EXPECT_EQ(g.modbusTcp.port, "502");
    EXPECT_EQ(g.modbusTcp.unitIdCheck, "open");
    EXPECT_EQ(g.modbusTcp.unitId, "1");
    EXPECT_EQ(g.deviceNetSlave.valid, 0);

    // A block table the network cannot hold is not taken.
    BrowseNodeRecord bad = GatewayReport(3, n.library.modbusGateway->identity);
    bad.profinet.ipAddress = "10.9.9.9";
    // 600 slots is beyond what the network can hold, so the whole PROFINET block is refused. Even
    // the new IP address is not taken.
    bad.profinet.blocks.nSlotCount = 600;
    n.manager.MergeScannedDevice(bad, n.link);
    EXPECT_EQ(g.profinet.ipAddress, "192.168.3.4");
    EXPECT_EQ(g.profinet.blocks.nSlotCount, 2);
}

TEST(Merge, ReBrowseUpdatesTheMasterInPlaceAndKeepsEntriesOfEarlierSlaves)
{
    Network n;
    CConfigNodeMaster* m = n.master(0);
    m->name = "Line 3 gateway";
    BrowseNodeRecord slave = Report(5, n.library.photoEye->identity, 0, 0);
    n.manager.MergeScannedDevice(slave, n.link);
    ASSERT_TRUE(m->scanList[5]);
    BrowseNodeRecord gateway = GatewayReport(0, n.library.modbusGateway->identity);
    // The gateway lands on the existing master at 0, so no node is added. Its user-given name and
    // slave 5's scan entry survive, while its settings are refreshed from the report.
    n.manager.MergeScannedDevice(gateway, n.link);
    ASSERT_EQ(n.manager.Nodes().size(), 2u);
    EXPECT_EQ(n.manager.FindNode(0), m);
    EXPECT_EQ(m->name, "Line 3 gateway");
    EXPECT_TRUE(m->scanList[5]);
    EXPECT_EQ(m->seenOnline, 1);
    EXPECT_EQ(m->modbusTcp.port, "502");
    EXPECT_EQ(n.manager.FindNode(5)->ownerMaster, 0);
}

TEST(Merge, MasterReportedAsAPlainSlaveStaysTheMaster)
{
    Network n;
    CConfigNodeMaster* m = n.master(2);
    m->scanList[4] = std::make_unique<tagSCANNODEINFO>(Entry(4));
    n.master(0);
    // The PROFINET gateway is reported with isGateway 0 and owner 0, yet the master at 2 keeps its
    // type, its entry for 4 and an owner of -1.
    BrowseNodeRecord r = Report(2, n.library.profinetGateway->identity, 0, 0);
    n.manager.MergeScannedDevice(r, n.link);
    EXPECT_EQ(n.manager.FindNode(2), m);
    EXPECT_EQ(m->type, kNodeMaster);
    EXPECT_EQ(m->ownerMaster, -1);
    EXPECT_EQ(m->seenOnline, 1);
    EXPECT_TRUE(m->scanList[4]);
    // It is still written as a master, and the file reads back.
    CConfigManager again;
    // Storing again after the load must give the same bytes, which shows the master is still
    // written as a master.
    again.Load(n.manager.Store(false), false);
    EXPECT_EQ(again.Store(false), n.manager.Store(false));
}

TEST(Merge, ReportOutsideTheMacRangeChangesNothing)
{
    Network n;
    // 64 is one past the highest MAC id, so the merge returns 0 and adds nothing.
    BrowseNodeRecord r = Report(64, n.library.photoEye->identity);
    EXPECT_EQ(n.manager.MergeScannedDevice(r, n.link), 0);
    EXPECT_TRUE(n.manager.Nodes().empty());
}

// ---- upload ----

struct Upload {
    // Slots in entries own their scan entries. BuildFromUpload moves out only the ones the master
    // takes.
    UploadedEntries entries;
    tagDeviceNet deviceNet;
    tagModbusTCP modbusTcp;
    tagDeviceNetSlave adapter;

    // These distinct values let the test see that each block reaches the master unchanged.
    Upload()
    {
        deviceNet.valid = 1;
        deviceNet.nodeAddress = "1";
        deviceNet.scanPeriod = "12";
        modbusTcp.ipAddress = "10.0.0.9";
        modbusTcp.unitId = "4";
        adapter.inputBytes = "32";
    }
    // The entry goes into slot i with the given MAC id. The raw pointer returned lets the test
    // check identity after ownership moves to the master.
    tagSCANNODEINFO* put(int i, int32_t mac)
    {
        entries[size_t(i)] = std::make_unique<tagSCANNODEINFO>(Entry(mac));
        return entries[size_t(i)].get();
    }
};

TEST(Upload, MasterTakesTheEntriesAndEachEntryBecomesASlave)
{
    Network n;
    Upload u;
    u.put(0, 3);
    tagSCANNODEINFO* first5 = u.put(1, 5);
    tagSCANNODEINFO* later5 = u.put(2, 5);
    u.put(3, 0x145);  // lowest byte 0x45: not a MAC id
    tagSCANNODEINFO* wide4 = u.put(4, 0x104);  // lowest byte 4
    u.put(5, 9);      // beyond the count
    // A count of 5 means slots 0 to 4 are read and slot 5 is ignored. The DeviceNet node address
    // "1" puts the master at MAC id 1.
    ASSERT_EQ(n.manager.BuildFromUpload(u.entries, u.deviceNet, u.modbusTcp, 5, u.adapter), 1);

    ASSERT_EQ(n.manager.Nodes().size(), 5u);
    auto* m = dynamic_cast<CConfigNodeMaster*>(n.manager.Nodes()[0].get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->macId, 1);
    EXPECT_EQ(m->name, "RQ720-HB-TE");
    EXPECT_EQ(m->libraryDevice, n.library.modbusGateway);
    EXPECT_EQ(m->deviceNet.scanPeriod, "12");
    EXPECT_EQ(m->modbusTcp.unitId, "4");
    EXPECT_EQ(m->deviceNetSlave.inputBytes, "32");
    EXPECT_EQ(m->scanList[3]->macId, 3);
    // Two entries name MAC id 5, and the later one holds the master's slot.
    EXPECT_EQ(m->scanList[5].get(), later5);
    EXPECT_EQ(m->scanList[4].get(), wide4);
    // 0x104 is taken as MAC id 4, and the entry itself is rewritten to 4.
    EXPECT_EQ(wide4->macId, 4);
    for (int mac : {0, 1, 2, 6, 9})
        EXPECT_FALSE(m->scanList[size_t(mac)]) << mac;
    (void)first5;

    // Entries the master did not take stay with the caller.
    EXPECT_FALSE(u.entries[0]);
    EXPECT_TRUE(u.entries[3]);
    EXPECT_TRUE(u.entries[5]);

    std::vector<int> slaveMacs;
    for (size_t i = 1; i < n.manager.Nodes().size(); ++i) {
        const CConfigNode& s = *n.manager.Nodes()[i];
        slaveMacs.push_back(s.macId);
        EXPECT_EQ(s.type, kNodeSlave);
        EXPECT_EQ(s.ownerMaster, 1);
        EXPECT_EQ(s.name, "No Product Name");
        EXPECT_EQ(s.libraryDevice, n.library.genericSlave);
        EXPECT_TRUE(NodeIdentityEquals(s.configuredIdentity, n.library.genericSlave->identity));
    }
    // One generic slave per entry read is created, in entry order, except the rejected 0x145. The
    // duplicate 5 appears twice even though the master's list has only one entry for it.
    EXPECT_EQ(slaveMacs, (std::vector<int>{3, 5, 5, 4}));
}

TEST(Upload, WithoutLibraryRecordsTheLookupIdentitiesStand)
{
    CConfigManager manager;
    Upload u;
    u.put(0, 6);
    // With no device library the identities come from the MakerDeviceNetIdentity constants: the
    // master is the Modbus TCP gateway at revision 1.2.
    ASSERT_EQ(manager.BuildFromUpload(u.entries, u.deviceNet, u.modbusTcp, 1, u.adapter), 1);
    const CConfigNode& m = *manager.Nodes()[0];
    EXPECT_EQ(m.libraryDevice, nullptr);
    EXPECT_EQ(m.name, "RQ720-HB-TE");
    EXPECT_EQ(m.configuredIdentity.vendorId, MakerDeviceNetIdentity::kVendorId);
    EXPECT_EQ(m.configuredIdentity.productCode, MakerDeviceNetIdentity::kModbusTcpProductCode);
    EXPECT_EQ(m.configuredIdentity.majorRevision, 1);
    EXPECT_EQ(m.configuredIdentity.minorRevision, 2);
    const CConfigNode& s = *manager.Nodes()[1];
    EXPECT_EQ(s.libraryDevice, nullptr);
    EXPECT_EQ(s.configuredIdentity.productCode, MakerDeviceNetIdentity::kGenericSlaveProductCode);
    EXPECT_STREQ(s.configuredIdentity.productName, "No Product Name");
}

TEST(Upload, NodeAddressOutsideTheMacRangeBuildsNothing)
{
    Network n;
    Upload u;
    u.put(0, 6);
    // 70 is outside the MAC range, so nothing is built and slot 0 keeps its entry.
    u.deviceNet.nodeAddress = "70";
    EXPECT_EQ(n.manager.BuildFromUpload(u.entries, u.deviceNet, u.modbusTcp, 1, u.adapter), 0);
    EXPECT_TRUE(n.manager.Nodes().empty());
    EXPECT_TRUE(u.entries[0]);
}

}  // namespace
