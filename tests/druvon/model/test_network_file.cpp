// The network file and the clipboard form against golden files written by hand from the format:
// reading, writing byte for byte, files of older versions, damaged files refused without a
// change to the open network, and pasting at free MAC ids.
#include "annotated_hex.h"
#include "fake_library.h"

#include "druvon/model/config_manager.h"
#include "platform/core/archive.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Returns the annotated hex text of a golden file as it lies in DRUVON_GOLDEN_DIR, before
// ParseAnnotatedHex turns it into bytes, so the damage table below can edit it as text. A file
// that will not open fails the test, but the run goes on with the empty result of readAll.
QByteArray GoldenText(const char* name)
{
    QFile f(QStringLiteral(DRUVON_GOLDEN_DIR "/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Member order matters: library and messages are declared before manager, so they are built first
// and destroyed last, and the pointers the manager takes stay valid for its whole life.
struct FileNetwork {
    FakeLibrary library;
    RecordedMessages messages;
    CConfigManager manager{&library, &messages};

    // The call goes through at, so a wrong index is caught rather than read past the end of the
    // node list.
    CConfigNode& node(size_t i) { return *manager.Nodes().at(i); }
    // A dynamic_cast to a reference throws std::bad_cast when the node was not made as a master,
    // so a wrong type fails the test with an exception instead of a null dereference.
    CConfigNodeMaster& master(size_t i) { return dynamic_cast<CConfigNodeMaster&>(node(i)); }
};

class GoldenRoundTrip : public testing::TestWithParam<const char*> {};

TEST_P(GoldenRoundTrip, LoadThenSaveGivesTheSameBytes)
{
    // Each parameter names a golden file. False on both calls means the plain network form, not
    // the clipboard form, so every byte that is read, padding included, must be written back
    // unchanged.
    const QByteArray golden = GoldenFile(GetParam());
    FileNetwork n;
    n.manager.Load(golden, false);
    EXPECT_EQ(n.manager.Store(false), golden);
}

INSTANTIATE_TEST_SUITE_P(NetworkFile, GoldenRoundTrip,
                         testing::Values("empty.qvn.hex", "slaves.qvn.hex", "master.qvn.hex"));

TEST(NetworkFile, EmptyNetworkIsVersionAndCount)
{
    // A manager that was never loaded stores only the version and a node count of zero, which is
    // all that empty.qvn.hex holds.
    CConfigManager manager;
    EXPECT_EQ(manager.Store(false), GoldenFile("empty.qvn.hex"));
}

TEST(NetworkFile, SlavesFileFields)
{
    FileNetwork n;
    // Load returns the number of nodes it read.
    EXPECT_EQ(n.manager.Load(GoldenFile("slaves.qvn.hex"), false), 2);
    ASSERT_EQ(n.manager.Nodes().size(), 2u);

    CConfigNode& eye = n.node(0);
    EXPECT_EQ(eye.type, kNodeSlave);
    // A null result shows that a slave node is not made as the master subclass.
    EXPECT_EQ(dynamic_cast<CConfigNodeMaster*>(&eye), nullptr);
    EXPECT_EQ(eye.macId, 5);
    // ownerMaster is taken from the file as it stands: -1 here, and 3 for the second node.
    EXPECT_EQ(eye.ownerMaster, -1);
    EXPECT_EQ(eye.name, "Photo Eye PE-1");
    EXPECT_EQ(eye.libraryDevice, n.library.photoEye);
    // The PROFINET record is kept as stored: valid stays 0 and the slot count stays 1.
    EXPECT_EQ(eye.profinet.valid, 0);
    EXPECT_EQ(eye.profinet.blocks.nSlotCount, 1);

    CConfigNode& unknown = n.node(1);
    EXPECT_EQ(unknown.macId, 12);
    EXPECT_EQ(unknown.ownerMaster, 3);
    EXPECT_EQ(unknown.description, "spare unit");
    EXPECT_EQ(unknown.libraryDevice, nullptr);
    // memcmp compares two raw bytes at offset 16 of the catalog name array, so no string
    // conversion or terminator is involved.
    EXPECT_EQ(std::memcmp(unknown.configuredIdentity.catalogName + 16, "XY", 2), 0);
    EXPECT_EQ(unknown.deviceNet.nodeAddress, "12");
    EXPECT_EQ(unknown.deviceNet.baudRate, 1);
    EXPECT_EQ(unknown.profinet.ipAddress, "192.168.0.10");

    // The node whose device the library lacks is named; the other is linked without a word.
    EXPECT_EQ(n.messages.texts,
              QStringList{"Name: No Product Name, Device: No Product Name. This device does not exist in the "
                          "current device library!"});
    // Nothing of a node's diagram or online state is stored.
    for (const auto& node : n.manager.Nodes()) {
        // Both flags read zero for every node, because selection and the online view are state
        // that the file does not carry.
        EXPECT_EQ(node->selected, 0);
        EXPECT_EQ(node->seenOnline, 0);
    }
    // AddressIndex maps a MAC id to its node, so slots 5 and 12 point at the two nodes just read.
    EXPECT_EQ(n.manager.AddressIndex()[5], &eye);
    EXPECT_EQ(n.manager.AddressIndex()[12], &unknown);
}

TEST(NetworkFile, MasterFileFields)
{
    FileNetwork n;
    n.manager.Load(GoldenFile("master.qvn.hex"), false);
    ASSERT_EQ(n.manager.Nodes().size(), 2u);
    CConfigNodeMaster& m = n.master(0);
    EXPECT_EQ(m.type, kNodeMaster);
    // The annotated text writes this description as "ff 2c 01 78*300". After ff, the bytes 2c 01
    // give the length 0x012c = 300, little-endian, followed by 300 'x' bytes. A one-byte length,
    // such as 0b for the 11-character name "RQ720-HB-TE", cannot reach 300.
    EXPECT_EQ(m.description, std::string(300, 'x'));
    EXPECT_EQ(m.libraryDevice, n.library.modbusGateway);

    const ProfinetBlockTable& t = m.profinet.blocks;
    EXPECT_EQ(m.profinet.ipAssignment, 1);
    EXPECT_EQ(m.profinet.inputBytes, "12");
    EXPECT_EQ(t.InputBlockBase[1], 264);
    EXPECT_EQ(t.nInputBlockCount, 2);
    EXPECT_EQ(t.bHasBlocks, 1);
    EXPECT_EQ(t.nEditInputBlock, 1);
    EXPECT_EQ(t.SlotModuleType[2], kSlotInput);
    EXPECT_EQ(t.nSlotCount, 3);
    EXPECT_EQ(m.deviceNet.baudRate, 2);
    EXPECT_EQ(m.deviceNet.inputHold, 1);
    EXPECT_EQ(m.modbusTcp.spare, 7);
    EXPECT_EQ(m.modbusTcp.dns2, "8.8.4.4");
    EXPECT_EQ(m.deviceNetSlave.baudRate, "250k");

    // Only slots 5 and 12 of the scan list hold entries; every other MAC id must be null.
    for (int mac = 0; mac < kMacSlots; ++mac)
        EXPECT_EQ(m.scanList[size_t(mac)] != nullptr, mac == 5 || mac == 12) << mac;
    const tagSCANNODEINFO& e = *m.scanList[5];
    EXPECT_EQ(e.macId, 5);
    // Padding bytes such as 0xAA, 0xEE and 0xFF are kept as read, which is what lets the round
    // trip over master.qvn.hex give the same bytes.
    EXPECT_EQ(e.connections[kStrobeInput].pad0[0], 0xAA);
    EXPECT_EQ(e.connections[kStrobeInput].marked, 0);
    EXPECT_EQ(e.connections[kStrobeInput].pad2[2], 0xEE);
    EXPECT_EQ(e.connections[kPollOutput].bitOffset, 3);
    EXPECT_EQ(e.connections[kPollOutput].byteExchange, 1);
    EXPECT_EQ(e.connections[kPollOutput].marked, 1);
    EXPECT_EQ(e.pollingCycle, 1);
    EXPECT_EQ(e.pad0[1], 0xFF);
    EXPECT_EQ(e.heartbeatRate, 250);
    EXPECT_EQ(e.inhibitTime, 1);

    // Fields the file does not hold take their defaults.
    EXPECT_EQ(m.inputTable1Size, 512);
    EXPECT_EQ(m.outputReservedLength, 2);
    EXPECT_EQ(m.interruptScanDelay, 10);
    EXPECT_EQ(n.node(1).ownerMaster, 0);
}

TEST(NetworkFile, FileBelowVersion1000IsReadAndConverted)
{
    FileNetwork n;
    // The old layout is converted on load, and Load still reports the two nodes it read.
    EXPECT_EQ(n.manager.Load(GoldenFile("old999.qvn.hex"), false), 2);
    ASSERT_EQ(n.manager.Nodes().size(), 2u);
    CConfigNodeMaster& m = n.master(0);
    EXPECT_EQ(m.macId, 2);
    // Blocks this version lacks: the PROFINET and DeviceNet defaults, Modbus TCP and adapter empty.
    EXPECT_EQ(m.profinet.valid, 1);
    EXPECT_EQ(m.profinet.subnetMask, "255.255.255.0");
    EXPECT_EQ(m.profinet.gateway, "192.168.0.1");
    EXPECT_EQ(m.profinet.outputBytes, "0");
    EXPECT_EQ(m.profinet.blocks.nSlotCount, 1);
    EXPECT_EQ(m.deviceNet.valid, 1);
    EXPECT_EQ(m.deviceNet.protocol, "DeviceNet");
    EXPECT_EQ(m.deviceNet.baudRate, 1);
    EXPECT_EQ(m.deviceNet.nodeAddress, "2");
    EXPECT_EQ(m.deviceNet.explicitPacketTimeout, "250");
    EXPECT_EQ(m.deviceNet.inputClearTime, "20");
    EXPECT_EQ(m.deviceNet.scanPeriod, "5");
    EXPECT_EQ(m.deviceNet.commandResends, "3");
    EXPECT_EQ(m.modbusTcp.valid, 0);
    EXPECT_TRUE(m.modbusTcp.ipAddress.empty());
    EXPECT_EQ(m.deviceNetSlave.valid, 0);
    EXPECT_EQ(n.node(1).deviceNet.nodeAddress, "7");

    // This is an ASSERT because the entry is dereferenced on the next line.
    ASSERT_TRUE(m.scanList[7]);
    const tagSCANNODEINFO& e = *m.scanList[7];
    EXPECT_EQ(e.macId, 7);
    EXPECT_TRUE(NodeIdentityEquals(e.identity, n.library.photoEye->identity));
    const IoConnection& poll = e.connections[kPollInput];
    EXPECT_EQ(poll.mapped, 1);
    EXPECT_EQ(poll.start, 4);
    EXPECT_EQ(poll.length, 2);
    EXPECT_EQ(poll.table, 1);
    EXPECT_EQ(poll.marked, 1);  // the byte at legacy offset 13
    EXPECT_EQ(poll.bitOffset, 0);
    EXPECT_EQ(poll.byteExchange, 0);
    EXPECT_EQ(e.connections[kCosInput].length, 3);
    EXPECT_EQ(e.connections[kPollOutput].start, 6);
    EXPECT_EQ(e.pollAllowed, 1);
    EXPECT_EQ(e.cosAllowed, 1);
    EXPECT_EQ(e.pollingCycle, 1);
    EXPECT_EQ(e.changeOfState, 1);
    EXPECT_EQ(e.heartbeatRate, 250);
    EXPECT_EQ(e.sendRate, 1000);
    EXPECT_EQ(e.responseAllowed, 1);
    EXPECT_EQ(e.responseTimeout, 16);
    EXPECT_EQ(e.inhibitTime, 1);

    // Saved again, it is a file of the current version that reads back to the same bytes.
    const QByteArray saved = n.manager.Store(false);
    // The first four bytes are the version: 0x07d0 = 2000, little-endian, not the old version the
    // file was read with.
    EXPECT_EQ(saved.left(4), QByteArray::fromHex("d0070000"));
    FileNetwork again;
    // Loading the converted file into a fresh network and saving again must give the same bytes,
    // so the conversion is fully expressed in the current form.
    again.manager.Load(saved, false);
    EXPECT_EQ(again.manager.Store(false), saved);
}

TEST(NetworkFile, Version1000HasNoModbusOrAdapterSettings)
{
    FileNetwork n;
    n.manager.Load(GoldenFile("v1000.qvn.hex"), false);
    ASSERT_EQ(n.manager.Nodes().size(), 1u);
    const CConfigNode& v = n.node(0);
    EXPECT_EQ(v.name, "Valve");
    EXPECT_EQ(v.deviceNet.baudRate, 0);
    EXPECT_EQ(v.deviceNet.nodeAddress, "9");
    EXPECT_EQ(v.profinet.dns2, "0.0.0.0");
    EXPECT_EQ(v.modbusTcp.valid, 0);
    EXPECT_TRUE(v.modbusTcp.port.empty());
    EXPECT_EQ(v.deviceNetSlave.valid, 0);
    EXPECT_TRUE(v.deviceNetSlave.inputBytes.empty());
}

TEST(NetworkFile, OldFileWithNoNodesIsAnEmptyNetwork)
{
    // Each value is a 4-byte little-endian number below 1000 (0 and -3), so the bytes read as an
    // old file, and with nothing after the number the file holds no nodes.
    for (const char* version : {"00000000", "fdffffff"}) {
        FileNetwork n;
        // The slaves file is loaded first, so an empty result shows that the old file replaced the
        // open network, not that the load did nothing.
        n.manager.Load(GoldenFile("slaves.qvn.hex"), false);
        EXPECT_EQ(n.manager.Load(QByteArray::fromHex(version), false), 0) << version;
        EXPECT_TRUE(n.manager.Nodes().empty()) << version;
    }
}

// ---- damaged files ----

struct Damage {
    const char* name;
    const char* find;     // text of master.qvn.hex
    const char* replace;  // what it becomes
};

// Each row edits the first occurrence of its text. Numbers are little-endian: "40 00 00 00" is 64,
// "41 00 00 00" is 65, "01 02 00 00" is 513, "00 00 01 00" is 65536, "ff ff ff ff" is -1, and "2c
// f1" makes a string length of 61740. The leading newline in the negative MAC id row matches the
// unindented node line, not the indented scan-entry line that holds the same bytes.
const Damage kDamages[] = {
    {"unknown node type", "01            # type: 1 master", "02"},
    {"MAC id 64", "00 00 00 00   # MAC id 0", "40 00 00 00"},
    {"negative MAC id", "\n05 00 00 00   # MAC id 5", "\nff ff ff ff"},
    {"65 nodes", "02 00 00 00   # node count: 2", "41 00 00 00"},
    {"more nodes counted than held", "02 00 00 00   # node count: 2", "03 00 00 00"},
    {"string longer than the file", "0b \"RQ720-HB-TE\"    # name", "ff ff ff ff ff ff 00"},
    {"16-bit string length past the end", "ff 2c 01 78*300", "ff 2c f1 78*300"},
    {"input block count 513", "02 00 00 00   # input block count 2", "01 02 00 00"},
    {"negative output block count", "01 00 00 00   # output block count 1", "ff ff ff ff"},
    {"slot count 513", "03 00 00 00   # slot count 3", "01 02 00 00"},
    {"scan-list slot mark 2", "01            # slot 5 present", "02"},
    {"scan entry MAC id 64", "  05 00 00 00   # MAC id 5", "40 00 00 00"},
    {"scan entry table 2",
     "01 00 00 00  02 00 00 00  00 00 00 00  01 00 00 00  01 00 00 00  00 00 00 00  00 00 00 00",
     "01 00 00 00  02 00 00 00  00 00 00 00  01 00 00 00  02 00 00 00  00 00 00 00  00 00 00 00"},
    {"scan entry negative start",
     "01 00 00 00  02 00 00 00  00 00 00 00  01 00 00 00  01 00 00 00  00 00 00 00  00 00 00 00",
     "01 00 00 00  fe ff ff ff  00 00 00 00  01 00 00 00  01 00 00 00  00 00 00 00  00 00 00 00"},
    {"scan entry length beyond 16 bits",
     "01 00 00 00  04 00 00 00  03 00 00 00  02 00 00 00",
     "01 00 00 00  04 00 00 00  03 00 00 00  00 00 01 00"},
    {"scan entry negative bit offset",
     "01 00 00 00  04 00 00 00  03 00 00 00  02 00 00 00",
     "01 00 00 00  04 00 00 00  ff ff ff ff  02 00 00 00"},
};

// The damaged forms of a golden file: each row whose text the file holds, cut-off copies, and the
// whole file with bytes after it.
std::vector<std::pair<std::string, QByteArray>> DamagedFiles(const char* golden)
{
    std::vector<std::pair<std::string, QByteArray>> out;
    const QByteArray text = GoldenText(golden);
    for (const Damage& d : kDamages) {
        // indexOf gives only the first match. A row whose text the file lacks adds nothing, and
        // the size checks in the tests catch that.
        const qsizetype at = text.indexOf(d.find);
        if (at < 0)
            continue;
        QByteArray damaged = text;
        damaged.replace(at, qsizetype(std::strlen(d.find)), d.replace);
        // The text is parsed to bytes only after the edit, so each damaged file differs from the
        // golden one just where its row says.
        out.emplace_back(d.name, ParseAnnotatedHex(damaged));
    }
    const QByteArray whole = ParseAnnotatedHex(text);
    // Cuts at 3 and 7 fall inside the first two 4-byte values, 8 falls just after them, and size -
    // 1 drops only the last byte. Each cut file must be refused as a whole.
    for (qsizetype cut : {qsizetype(3), qsizetype(7), qsizetype(8), qsizetype(100), whole.size() / 2, whole.size() - 305,
                          whole.size() - 1})
        out.emplace_back("cut at " + std::to_string(cut), whole.left(cut));
    // This file and the next add bytes after a complete node list, which must be refused as well.
    out.emplace_back("one byte more", whole + QByteArray(1, '\0'));
    out.emplace_back("twice over", whole + whole);
    return out;
}

// Loads bytes into a network of two selected nodes, expects them refused with the network as it
// was, and returns the reason.
std::string ExpectRefusedWithoutChange(const std::string& name, const QByteArray& bytes, bool paste)
{
    // The helper starts from the slaves network with both nodes selected and the earlier messages
    // cleared. A refused load that touched the network, the selection or the message list then
    // shows up in the checks below.
    FileNetwork n;
    n.manager.Load(GoldenFile("slaves.qvn.hex"), false);
    n.manager.SelectAll();
    n.messages.texts.clear();
    const QByteArray before = n.manager.Store(false);
    const std::vector<CConfigNode*> selection = n.manager.Selection();
    std::string reason;
    try {
        // Only plat::ArchiveError counts as a refusal. Any other exception leaves the helper and
        // fails the test, and a load that returns is a failure in itself.
        n.manager.Load(bytes, paste);
        ADD_FAILURE() << name << ": loaded";
    } catch (const plat::ArchiveError& e) {
        reason = e.what();
    }
    // The stored bytes, the selection pointers and the message list must all be as before, so
    // nothing from the damaged data may reach the network, even in part.
    EXPECT_EQ(n.manager.Store(false), before) << name;
    EXPECT_EQ(n.manager.Selection(), selection) << name;
    EXPECT_TRUE(n.messages.texts.isEmpty()) << name << ": " << n.messages.texts.join('|').toStdString();
    // The reason is empty when nothing was thrown.
    return reason;
}

TEST(NetworkFile, DamagedFilesAreRefusedAndTheNetworkStaysAsItWas)
{
    const auto files = DamagedFiles("master.qvn.hex");
    // The seven cuts plus the two longer files give the 9. If any row's text were missing from
    // master.qvn.hex, the count would fall short.
    EXPECT_EQ(files.size(), std::size(kDamages) + 9);  // every row found its text
    for (const auto& [name, bytes] : files)
        ExpectRefusedWithoutChange(name, bytes, false);
    // 41000000 is 65, read as an old file's node count, and it is refused even though no nodes
    // follow.
    ExpectRefusedWithoutChange("old file counting 65 nodes", QByteArray::fromHex("41000000"), false);
    ExpectRefusedWithoutChange("old file cut inside a legacy entry", GoldenFile("old999.qvn.hex").left(300), false);
}

TEST(Clipboard, DamagedDataIsRefusedAndNothingIsPasted)
{
    const auto files = DamagedFiles("clipboard.qvn.hex");
    // The 19 files are the 10 table rows whose text the clipboard form holds, plus the same 9.
    EXPECT_EQ(files.size(), 19u);  // the rows of the records it holds, the cuts, the bytes more
    for (const auto& [name, bytes] : files)
        ExpectRefusedWithoutChange(name, bytes, true);
}

// A node list is the whole of its data: bytes after it mean data of another kind (a gateway
// configuration starts with the same version 2000, and the 0 after it reads as no nodes). The
// reason says how many bytes follow what was read.
struct BytesMore {
    const char* name;
    QByteArray bytes;
    bool paste;
    // This is the exact text the thrown ArchiveError must carry.
    const char* reason;
};

TEST(NetworkFile, BytesAfterTheNodeListAreRefusedWithTheirCount)
{
    // In the 200 series row, d0070000 is version 2000 and 00000000 means no nodes; the byte 0x11
    // and the 17 characters of "DeviceNet Scanner" are the 18 bytes that follow. The old-file row
    // reads 0 as no nodes and leaves the four bytes of d0070000 after it.
    const BytesMore rows[] = {
        {"empty network and one byte more", GoldenFile("empty.qvn.hex") + QByteArray(1, '\0'), false,
         "there is 1 byte after the end of the network"},
        {"configuration file of the 200 series", QByteArray::fromHex("d0070000" "00000000" "11") + "DeviceNet Scanner",
         false, "there are 18 bytes after the end of the network"},
        {"old file of no nodes and bytes more", QByteArray::fromHex("00000000" "d0070000"), false,
         "there are 4 bytes after the end of the network"},
        {"clipboard data and bytes more", GoldenFile("clipboard.qvn.hex") + "\x01\x02", true,
         "there are 2 bytes after the end of the copied nodes"},
    };
    // The reason must match in full: singular for one byte, and "copied nodes" instead of
    // "network" when pasting.
    for (const BytesMore& row : rows)
        EXPECT_EQ(ExpectRefusedWithoutChange(row.name, row.bytes, row.paste), row.reason) << row.name;
}

TEST(NetworkFile, UndamagedVariantOfTheTableLoads)
{
    // The table's base file itself loads: each row fails for its own damage.
    FileNetwork n;
    // Parsed without an edit, the text loads both nodes, so each damaged row fails through its own
    // change and not through the parsing of the text.
    EXPECT_EQ(n.manager.Load(ParseAnnotatedHex(GoldenText("master.qvn.hex")), false), 2);
}

// ---- clipboard form ----

TEST(Clipboard, SelectionFormHasNoOwnerAndNoScanList)
{
    FileNetwork n;
    n.manager.Load(GoldenFile("master.qvn.hex"), false);
    // SelectAll puts both nodes in the copy, and Store(true) writes the selected nodes in the
    // clipboard form.
    n.manager.SelectAll();
    EXPECT_EQ(n.manager.Store(true), GoldenFile("clipboard.qvn.hex"));
}

TEST(Clipboard, PasteTakesTheLowestFreeMacIdsAndSelectsThePastedNodes)
{
    FileNetwork n;
    n.manager.Load(GoldenFile("slaves.qvn.hex"), false);  // MAC ids 5 and 12
    n.manager.SelectAll();
    n.messages.texts.clear();
    // The slaves network holds MAC ids 5 and 12, so the two pasted nodes take 0 and 1, the lowest
    // free ids.
    EXPECT_EQ(n.manager.Load(GoldenFile("clipboard.qvn.hex"), true), 2);
    ASSERT_EQ(n.manager.Nodes().size(), 4u);
    // Pasting deselects the nodes that were there before.
    EXPECT_EQ(n.node(0).selected, 0);
    EXPECT_EQ(n.node(1).selected, 0);

    CConfigNodeMaster& m = n.master(2);
    EXPECT_EQ(m.macId, 0);
    EXPECT_EQ(m.ownerMaster, -1);
    for (const auto& entry : m.scanList)
        EXPECT_FALSE(entry);
    EXPECT_EQ(m.name, "RQ720-HB-TE");
    EXPECT_EQ(m.modbusTcp.ipAddress, "10.0.0.5");
    EXPECT_EQ(m.profinet.blocks.nSlotCount, 3);
    // The pasted master is linked to the library device again.
    EXPECT_EQ(m.libraryDevice, n.library.modbusGateway);

    CConfigNode& eye = n.node(3);
    EXPECT_EQ(eye.macId, 1);
    EXPECT_EQ(eye.ownerMaster, -1);
    EXPECT_EQ(eye.name, "Photo Eye PE-1");
    // The selection becomes the pasted nodes, in the order they were appended.
    EXPECT_EQ(n.manager.Selection(), (std::vector<CConfigNode*>{&m, &eye}));
    EXPECT_EQ(n.manager.AddressIndex()[0], &m);
    EXPECT_EQ(n.manager.AddressIndex()[1], &eye);
    // No message appears, since both pasted devices are in the library.
    EXPECT_TRUE(n.messages.texts.isEmpty());
}

TEST(Clipboard, PasteIntoANearlyFullNetworkStopsAtSixtyFour)
{
    FileNetwork n;
    // Each add returns 1, leaving 62 nodes, two short of the 64 that the checks below stop at.
    for (int i = 0; i < 62; ++i)
        ASSERT_EQ(n.manager.AddLibraryDevice(*n.library.photoEye), 1);
    // Three nodes on the clipboard.
    FileNetwork source;
    for (int i = 0; i < 3; ++i)
        source.manager.AddLibraryDevice(*source.library.genericSlave);
    source.manager.SelectAll();
    const QByteArray clip = source.manager.Store(true);

    // Of the three copied nodes only two fit. Load returns 2, the two take ids 62 and 63, the
    // third is dropped with one message, and only the two placed nodes are selected.
    EXPECT_EQ(n.manager.Load(clip, true), 2);
    EXPECT_EQ(n.manager.Nodes().size(), 64u);
    EXPECT_EQ(n.node(62).macId, 62);
    EXPECT_EQ(n.node(63).macId, 63);
    EXPECT_EQ(n.messages.texts, QStringList{"The number of devices in the device network has been 64, and you cannot "
                                            "continue to add devices."});
    EXPECT_EQ(n.manager.Selection().size(), 2u);
}

TEST(Clipboard, PastedNodeWithoutLibraryDeviceIsNamed)
{
    FileNetwork n;
    CConfigNode* stranger = n.manager.AppendNode(n.manager.CreateNode(kNodeSlave));
    // Raw Windows-1252 names show as the library tree shows them.
    stranger->name = "Stranger\x99";
    stranger->configuredIdentity = Identity(1, 2, 3, 4, 5, "Odd \x80 Thing");
    stranger->selected = 1;
    n.manager.SelectAll();
    const QByteArray clip = n.manager.Store(true);
    // Pasted back into the same network, the copy is appended after the original and takes MAC id
    // 1. Its missing library device is named once, with the converted characters.
    n.manager.Load(clip, true);
    EXPECT_EQ(n.messages.texts, QStringList{QStringLiteral("Name: Stranger\u2122, Device: Odd \u20ac Thing. This device "
                                                           "does not exist in the current device library!")});
    EXPECT_EQ(n.node(1).macId, 1);
}

}  // namespace
