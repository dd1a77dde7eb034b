// First-dialect frames and blocks: golden frames built and read back, and tables of hostile
// replies that the readers must refuse without reading past what they were given.
#include "gateway/gateway_frame.h"
#include "halvex/gateway/block_records.h"

#include <gtest/gtest.h>

using gw::Bytes;

namespace {

FIELDBUS twoModuleFieldbus(ProfinetBlockTable* t)
{
    FIELDBUS fb;
    fb.ipMode = "DHCP";
    fb.ipAddress = "10.0.0.5";
    fb.subnetMask = "255.255.255.255";  // cannot be told from an error: goes out as FF FF FF FF
    fb.gateway = "10.0.0.1";
    fb.dns1 = "garbage";
    fb.dns2 = "8.8.8.8";
    fb.inputBytes = "24";
    fb.outputBytes = "16";
    *t = ProfinetBlockTable{};
    t->SlotModuleType[1] = kSlotInputOutput;  // 16 in / 16 out
    t->SlotModuleType[2] = kSlotInput;        // 8 in
    t->InputBlockBytes[0] = 16;
    t->InputBlockBase[0] = 0;
    t->OutputBlockBytes[0] = 16;
    t->OutputBlockBase[0] = 0;
    t->InputBlockBytes[1] = 8;
    t->InputBlockBase[1] = 16;
    t->nInputBlockCount = 2;
    t->nOutputBlockCount = 1;
    t->nSlotCount = 3;
    t->bHasBlocks = 1;
    return fb;
}

const Bytes kTwoModuleFrame = {
    0x18,                    // GWCMD_WRITE_ETHERNET
    0x00, 0x30,              // payload length 32 + 8 * 2
    0x0A, 0x00, 0x00, 0x05,  // IP address 10.0.0.5
    0xFF, 0xFF, 0xFF, 0xFF,  // subnet mask 255.255.255.255
    0x0A, 0x00, 0x00, 0x01,  // gateway 10.0.0.1
    0xFF, 0xFF, 0xFF, 0xFF,  // DNS1: text that does not parse
    0x08, 0x08, 0x08, 0x08,  // DNS2 8.8.8.8
    0x00, 0x18,              // PROFINET input total 24
    0x00, 0x10,              // PROFINET output total 16
    0x02, 0x11, 0x22, 0x33, 0x44, 0x55,  // bytes 27-32: the browsed device's MAC
    0x01,                    // IP assignment: DHCP
    0x02,                    // N = 2 modules
    0x00, 0x01, 0x0B, 0xC8, 0x00, 0x00, 0x00, 0x00,  // slot 1, id 3016 (in/out 16), in base 0, out base 0
    0x00, 0x02, 0x03, 0xF0, 0x00, 0x10, 0x00, 0x00,  // slot 2, id 1008 (in 8), in base 16, no output
    0x4F,                    // sum of bytes 0-51 with bytes 1-2 still zero
};

const Bytes kTwoModuleBlock = {
    0x00, 0x00, 0x00, 0x06,  // download header
    0x00, 0x00, 0x00, 0x40,  // block length 72 - 8
    0x00, 0x00, 0x00,        // zero
    0x00,                    // guard
    0x00, 0x00, 0x00,        // zero
    0x01,                    // IP assignment: DHCP
    0x0A, 0x00, 0x00, 0x05,  // IP address
    0xFF, 0xFF, 0xFF, 0xFF,  // subnet mask
    0x0A, 0x00, 0x00, 0x01,  // gateway
    0xFF, 0xFF, 0xFF, 0xFF,  // DNS1
    0x08, 0x08, 0x08, 0x08,  // DNS2
    0x00, 0x18,              // input total
    0x00, 0x10,              // output total
    0x00, 0x00, 0x00, 0x00,  // zero
    0x00, 0x00, 0x00, 0x02,  // N
    0x00, 0x00, 0x0B, 0xC8, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,  // ModuleEntry 0: id, slot 1, bases
    0x00, 0x00, 0x03, 0xF0, 0x00, 0x00, 0x00, 0x02, 0x00, 0x10, 0x00, 0x00,  // ModuleEntry 1: id, slot 2, in base 16
};

}  // namespace

TEST(GatewayFrame, QueriesAndNodePageRequests)
{
    EXPECT_EQ(gw::BuildQuery(gw::GWCMD_DEVICE_TYPE), (Bytes{0x02, 0x00, 0x02}));
    EXPECT_EQ(gw::BuildQuery(gw::GWCMD_RESET), (Bytes{0x50, 0x00, 0x50}));
    // 17 nodes: two pages; the request is command, length 2, pages, page, sum.
    EXPECT_EQ(gw::BuildReadNodePageRequest(2, 1), (Bytes{0x16, 0x02, 0x02, 0x01, 0x1B}));
    EXPECT_EQ(gw::BuildReadNodePageRequest(2, 2), (Bytes{0x16, 0x02, 0x02, 0x02, 0x1C}));
}

TEST(EthernetParamBlock, NoModulesGivesThe36ByteFrame)
{
    FIELDBUS fb;
    fb.ipMode = "Manually Assign";
    fb.ipAddress = "192.168.0.10";
    fb.subnetMask = "255.255.255.0";
    fb.gateway = "192.168.0.1";
    fb.dns1 = fb.dns2 = "0.0.0.0";
    fb.inputBytes = fb.outputBytes = "0";
    ProfinetBlockTable t;
    gw::EthernetParamBlock block;
    ASSERT_EQ(gw::BuildEthernetParamBlock(fb, t, &block), 48);
    const Bytes expected = {
        0x18,                    // command
        0x00, 0x20,              // payload length 32
        0xC0, 0xA8, 0x00, 0x0A,  // 192.168.0.10
        0xFF, 0xFF, 0xFF, 0x00,  // 255.255.255.0
        0xC0, 0xA8, 0x00, 0x01,  // 192.168.0.1
        0x00, 0x00, 0x00, 0x00,  // DNS1
        0x00, 0x00, 0x00, 0x00,  // DNS2
        0x00, 0x00,              // input total
        0x00, 0x00,              // output total
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // no device browsed
        0x00,                    // manual
        0x00,                    // N = 0
        0xF0,                    // sum without the length bytes
    };
    EXPECT_EQ(gw::PackEthernetFrame(block, {}), expected);
}

TEST(EthernetParamBlock, TwoModulesBuildPackAndReadBack)
{
    ProfinetBlockTable t;
    const FIELDBUS fb = twoModuleFieldbus(&t);
    gw::EthernetParamBlock block;
    ASSERT_EQ(gw::BuildEthernetParamBlock(fb, t, &block), 72);
    EXPECT_EQ(block.bytes(), kTwoModuleBlock);
    EXPECT_EQ(gw::PackEthernetFrame(block, {0x02, 0x11, 0x22, 0x33, 0x44, 0x55}), kTwoModuleFrame);

    // The read-back reply repeats the frame under command 14.
    Bytes reply = kTwoModuleFrame;
    reply[0] = gw::GWCMD_READ_ETHERNET;
    gw::EthernetParamBlock back;
    ASSERT_TRUE(gw::UnpackEthernetReply(reply, &back));
    Bytes expectedBlock = kTwoModuleBlock;
    std::fill(expectedBlock.begin(), expectedBlock.begin() + 8, 0);  // no download header
    EXPECT_EQ(back.bytes(), expectedBlock);

    // The same layout from byte 3 on, inside a longer report of the gateway: read alike; cut
    // inside the second module record, refused.
    const Bytes layout(kTwoModuleFrame.begin() + 3, kTwoModuleFrame.end() - 1);
    Bytes report(21 + layout.size() + 7, 0xEE);
    std::copy(layout.begin(), layout.end(), report.begin() + 21);
    gw::EthernetParamBlock image;
    ASSERT_TRUE(gw::UnpackEthernetImage(report.data() + 21, report.size() - 21, &image));
    EXPECT_EQ(image.bytes(), expectedBlock);
    gw::EthernetBlockError error = gw::EthernetBlockError::None;
    EXPECT_FALSE(gw::UnpackEthernetImage(report.data() + 21, 32 + 8 + 7, &image, &error));
    EXPECT_EQ(error, gw::EthernetBlockError::ShortReply);

    FIELDBUS out;
    ProfinetBlockTable table;
    ASSERT_TRUE(gw::ApplyEthernetParamBlock(back, {"10.77.0.2", "255.255.255.0", "10.77.0.1"}, &out, &table));
    EXPECT_EQ(out.ipMode, "DHCP");
    EXPECT_EQ(out.ipAddress, "10.77.0.2");  // the address under which it was reached
    EXPECT_EQ(out.subnetMask, "255.255.255.0");
    EXPECT_EQ(out.gateway, "10.77.0.1");
    EXPECT_EQ(out.dns1, "0.0.0.0");  // 255.255.255.255 is no address
    EXPECT_EQ(out.dns2, "8.8.8.8");
    EXPECT_EQ(out.inputBytes, "24");
    EXPECT_EQ(out.outputBytes, "16");
    EXPECT_EQ(table.nSlotCount, 3);
    EXPECT_EQ(table.bHasBlocks, 1);
    EXPECT_EQ(table.SlotModuleType[1], kSlotInputOutput);
    EXPECT_EQ(table.SlotModuleType[2], kSlotInput);
    EXPECT_EQ(table.nInputBlockCount, 2);
    EXPECT_EQ(table.nOutputBlockCount, 1);
    EXPECT_EQ(table.InputBlockBytes[0], 16);
    EXPECT_EQ(table.OutputBlockBytes[0], 16);  // takes the input size of an in/out module
    EXPECT_EQ(table.InputBlockBytes[1], 8);
    EXPECT_EQ(table.InputBlockBase[1], 16);
}

TEST(EthernetParamBlock, ModulesLandAtTheirSlotAndUnknownIdsAreDropped)
{
    // Slot 2 (output 4) listed before slot 1 (input 2); slot 3 carries id 1003, unknown.
    gw::EthernetParamBlock b(3);
    b.setModule(0, {2004, 2, 0, 8});
    b.setModule(1, {1002, 1, 6, 0});
    b.setModule(2, {1003, 3, 0, 0});
    FIELDBUS fb;
    ProfinetBlockTable t;
    ASSERT_TRUE(gw::ApplyEthernetParamBlock(b, {}, &fb, &t));
    EXPECT_EQ(t.SlotModuleType[1], kSlotInput);
    EXPECT_EQ(t.SlotModuleType[2], kSlotOutput);
    EXPECT_EQ(t.SlotModuleType[3], 0);
    EXPECT_EQ(t.nInputBlockCount, 1);
    EXPECT_EQ(t.nOutputBlockCount, 1);
    EXPECT_EQ(t.InputBlockBytes[0], 2);
    EXPECT_EQ(t.InputBlockBase[0], 6);
    EXPECT_EQ(t.OutputBlockBytes[0], 4);
    EXPECT_EQ(t.OutputBlockBase[0], 8);
}

// A module may carry a slot beyond the module count: it is filed there, and the table's rows
// reach it; the slot between stays free. Slots outside the table, or given twice, are refused
// with the module and slot that broke the rule.
TEST(EthernetParamBlock, ASlotBeyondTheCountIsFiledThereAndBadSlotsAreNamed)
{
    gw::EthernetParamBlock b(2);
    b.setModule(0, {1008, 3, 20, 0});   // slot 3: input 8
    b.setModule(1, {3016, 1, 0, 40});   // slot 1: input and output 16
    FIELDBUS fb;
    ProfinetBlockTable t;
    ASSERT_TRUE(b.SlotsValid());
    ASSERT_TRUE(gw::ApplyEthernetParamBlock(b, {}, &fb, &t));
    EXPECT_EQ(t.nSlotCount, 4);
    EXPECT_EQ(t.SlotModuleType[1], kSlotInputOutput);
    EXPECT_EQ(t.SlotModuleType[2], 0);
    EXPECT_EQ(t.SlotModuleType[3], kSlotInput);
    EXPECT_EQ(t.nInputBlockCount, 2);
    EXPECT_EQ(t.InputBlockBytes[0], 16);
    EXPECT_EQ(t.InputBlockBytes[1], 8);
    EXPECT_EQ(t.InputBlockBase[1], 20);
    EXPECT_EQ(t.OutputBlockBase[0], 40);

    struct Row {
        std::vector<gw::ModuleEntry> modules;
        gw::SlotProblem::Kind kind;
        int module, first;
        uint32_t slot;
    };
    const Row rows[] = {
        {{{1001, 1, 0, 0}, {1001, 0, 0, 0}}, gw::SlotProblem::Kind::OutsideTable, 1, -1, 0},
        {{{1001, 512, 0, 0}}, gw::SlotProblem::Kind::OutsideTable, 0, -1, 512},
        {{{1001, 5, 0, 0}, {1001, 2, 0, 0}, {2002, 5, 0, 0}}, gw::SlotProblem::Kind::Twice, 2, 0, 5},
    };
    for (const Row& row : rows) {
        gw::EthernetParamBlock bad(int(row.modules.size()));
        for (size_t i = 0; i < row.modules.size(); ++i)
            bad.setModule(int(i), row.modules[i]);
        const auto p = bad.FindSlotProblem();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->kind, row.kind);
        EXPECT_EQ(p->module, row.module);
        EXPECT_EQ(p->firstModule, row.first);
        EXPECT_EQ(p->slot, row.slot);
        EXPECT_FALSE(gw::ApplyEthernetParamBlock(bad, {}, &fb, &t));
    }
}

TEST(EthernetParamBlock, RefusesMoreModulesThanTheFrameCarries)
{
    FIELDBUS fb;
    ProfinetBlockTable t;
    t.nSlotCount = 257;  // 256 modules: the count byte would wrap
    for (int s = 1; s < t.nSlotCount; ++s) {
        t.SlotModuleType[size_t(s)] = kSlotInput;
        t.InputBlockBytes[size_t(s - 1)] = 1;
    }
    gw::EthernetParamBlock block;
    gw::EthernetBlockError error = gw::EthernetBlockError::None;
    EXPECT_EQ(gw::BuildEthernetParamBlock(fb, t, &block, &error), -1);
    EXPECT_EQ(error, gw::EthernetBlockError::TooManyModules);

    // 255 modules still fit: a frame of 36 + 8 * 255 bytes.
    t.nSlotCount = 256;
    ASSERT_EQ(gw::BuildEthernetParamBlock(fb, t, &block, &error), 48 + 12 * 255);
    const Bytes frame = gw::PackEthernetFrame(block, {});
    ASSERT_EQ(frame.size(), 36u + 8 * 255);
    EXPECT_EQ(frame[34], 255);
    EXPECT_EQ(frame[1] * 256 + frame[2], 32 + 8 * 255);
    // Whole: the size the reader takes from the header is the frame's, and the last byte is the
    // sum of the bytes before it with the length field left out.
    EXPECT_EQ(gw::TotalFromHeader(gw::FrameForm::Long, frame.data()), frame.size());
    EXPECT_EQ(uint8_t(gw::Sum8(frame.data(), frame.size() - 1) - frame[1] - frame[2]), frame.back());
}

struct HostileEthernet {
    const char* name;
    Bytes reply;
    gw::EthernetBlockError error;
};
void PrintTo(const HostileEthernet& row, std::ostream* os) { *os << row.name; }

class EthernetReplyTable : public ::testing::TestWithParam<HostileEthernet> {};

TEST_P(EthernetReplyTable, IsRefused)
{
    gw::EthernetParamBlock block;
    gw::EthernetBlockError error = gw::EthernetBlockError::None;
    EXPECT_FALSE(gw::UnpackEthernetReply(GetParam().reply, &block, &error));
    EXPECT_EQ(error, GetParam().error);
}

namespace {
Bytes readReply(int n, std::initializer_list<std::array<uint16_t, 2>> slotsAndIds, int extraModules = 0)
{
    Bytes r(35, 0);
    r[0] = gw::GWCMD_READ_ETHERNET;
    r[34] = uint8_t(n);
    for (const auto& m : slotsAndIds)
        r.insert(r.end(), {uint8_t(m[0] >> 8), uint8_t(m[0]), uint8_t(m[1] >> 8), uint8_t(m[1]), 0, 0, 0, 0});
    for (int i = 0; i < extraModules; ++i)
        r.insert(r.end(), 8, 0);
    r.push_back(0);  // sum (not the reader's concern)
    return r;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Hostile, EthernetReplyTable,
    ::testing::Values(
        HostileEthernet{"Empty", {}, gw::EthernetBlockError::WrongCommand},
        HostileEthernet{"OtherCommand", {0x18, 0x00, 0x00}, gw::EthernetBlockError::WrongCommand},
        HostileEthernet{"ShorterThanItsFixedPart", {0x14, 0x00, 0x20, 0x0A}, gw::EthernetBlockError::ShortReply},
        HostileEthernet{"CountLargerThanTheModulesSent", readReply(3, {{1, 1001}}), gw::EthernetBlockError::ShortReply},
        HostileEthernet{"CountOf255WithOneModule", readReply(255, {{1, 1001}}), gw::EthernetBlockError::ShortReply},
        HostileEthernet{"SlotZero", readReply(1, {{0, 1001}}), gw::EthernetBlockError::BadSlot},
        HostileEthernet{"SlotBeyondTheTable", readReply(1, {{600, 1001}}), gw::EthernetBlockError::BadSlot},
        HostileEthernet{"SlotTwice", readReply(2, {{1, 1001}, {1, 2001}}), gw::EthernetBlockError::BadSlot}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceNetParamBlock, GoldenScannerAndAdapterForms)
{
    ScannerSettings s;
    s.baudRate = "250K";
    s.scanPeriod = "10";
    s.explicitTimeout = "20";
    s.inputTimeoutClear = "30";
    s.nodeAddress = "5";
    s.clearHold = "Clear";
    s.commandResend = "3";
    const auto scanner = gw::BuildScannerBlock(s, 2);
    EXPECT_EQ(scanner.frame(), (Bytes{
                                   0x1B,  // GWCMD_WRITE_SCANNER
                                   0x08,  // payload length
                                   0x01,  // 250 kbit/s
                                   0x0A,  // I/O scan period 10
                                   0x14,  // explicit packet timeout 20
                                   0x1E,  // input timeout clear 30
                                   0x05,  // own node address
                                   0x4D,  // 'M': scanner role
                                   0x02,  // slave nodes
                                   0x03,  // command resend
                                   0xB7,  // sum
                               }));
    s.clearHold = "Hold";
    EXPECT_EQ(gw::BuildScannerBlock(s, 2).bytes[9], 0);  // Hold goes out as resend 0

    AdapterSettings a;
    a.baudRate = "500K";
    a.address = "7";
    a.inputBytes = "16";
    a.outputBytes = "32";
    a.byteSwap = "Four-byte swap";
    a.clearHold = "Clear";
    EXPECT_EQ(gw::BuildAdapterBlock(a).frame(), (Bytes{
                                                                    0x1C,  // GWCMD_WRITE_ADAPTER
                                                                    0x08,  // payload length
                                                                    0x01,  // 500 kbit/s (adapter coding)
                                                                    0x07,  // DeviceNet address
                                                                    0x10,  // input bytes 16
                                                                    0x20,  // output bytes 32
                                                                    0x02,  // four-byte swap
                                                                    0x53,  // 'S': adapter role
                                                                    0x01,  // clear
                                                                    0x00,  // zero
                                                                    0xB2,  // sum
                                                                }));
    // Unknown baud texts: 500K in the scanner form, 125K in the adapter form.
    s.baudRate = a.baudRate = "1M";
    EXPECT_EQ(gw::BuildScannerBlock(s, 0).bytes[2], 2);
    EXPECT_EQ(gw::BuildAdapterBlock(a).bytes[2], 3);
}

TEST(DeviceNetParamBlock, ReadBackAndModeSwitch)
{
    const Bytes scannerReply = {0x17, 0x08, 0x01, 0x0A, 0x14, 0x1E, 0x05, 0x4D, 0x02, 0x00, 0xB0};
    const auto b = gw::DeviceNetParamBlock::FromReply(scannerReply, gw::GWCMD_READ_SCANNER);
    ASSERT_TRUE(b);
    ScannerSettings s;
    int32_t nodes = -1;
    EXPECT_EQ(gw::ReadScannerBlock(*b, &s, 0, &nodes), gw::BlockReadResult::Ok);
    EXPECT_EQ(s.baudRate, "250K");
    EXPECT_EQ(s.scanPeriod, "10");
    EXPECT_EQ(s.nodeAddress, "5");
    EXPECT_EQ(s.clearHold, "Hold");
    EXPECT_EQ(s.commandResend, "0");
    EXPECT_EQ(nodes, 2);
    EXPECT_EQ(gw::ReadScannerBlock(*b, &s, 1, &nodes), gw::BlockReadResult::Ok);
    EXPECT_EQ(nodes, 1);  // the 100-series model serves one node

    // The block goes back as 1B with 'S'; all else as read.
    EXPECT_EQ(b->ModeSwitch()->frame(), (Bytes{0x1B, 0x08, 0x01, 0x0A, 0x14, 0x1E, 0x05, 0x53, 0x02, 0x00, 0xBA}));
    const Bytes adapterReply = {0x19, 0x08, 0x01, 0x07, 0x10, 0x20, 0x02, 0x53, 0x01, 0x00, 0xAF};
    const auto ad = gw::DeviceNetParamBlock::FromReply(adapterReply, gw::GWCMD_READ_ADAPTER);
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->ModeSwitch()->frame(), (Bytes{0x1C, 0x08, 0x01, 0x07, 0x10, 0x20, 0x02, 0x4D, 0x01, 0x00, 0xAC}));
    AdapterSettings a;
    EXPECT_EQ(gw::ReadAdapterBlock(*ad, &a), gw::BlockReadResult::Ok);
    EXPECT_EQ(a.baudRate, "500K");
    EXPECT_EQ(a.byteSwap, "Four-byte swap");
    EXPECT_EQ(a.clearHold, "Clear");

    Bytes tooMany = scannerReply;
    tooMany[8] = 64;
    tooMany[10] = gw::Sum8(tooMany.data(), 10);
    EXPECT_EQ(gw::ReadScannerBlock(*gw::DeviceNetParamBlock::FromReply(tooMany, 0x17), &s, 0, &nodes),
              gw::BlockReadResult::NodeCountTooLarge);
}

// A block reply is read for its bytes 0 to 9: neither its sum nor its length byte is judged; only
// a reply of another command or one that ends before byte 9 is no block.
TEST(DeviceNetParamBlock, TakesTheFieldsWhateverTheSumAndLength)
{
    const Bytes good = {0x17, 0x08, 0x01, 0x0A, 0x14, 0x1E, 0x05, 0x4D, 0x02, 0x00, 0xB0};
    Bytes otherSum = good;
    otherSum[10] ^= 1;
    Bytes otherLength = good;
    otherLength[1] = 0x07;
    const Bytes unsummed(good.begin(), good.end() - 1);
    for (const Bytes& r : {otherSum, otherLength, unsummed}) {
        const auto b = gw::DeviceNetParamBlock::FromReply(r, 0x17);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->scanner(), gw::DeviceNetParamBlock::FromReply(good, 0x17)->scanner());
        // The switch goes out as a frame of its own: length 08, its own sum.
        EXPECT_EQ(b->ModeSwitch()->frame(), (Bytes{0x1B, 0x08, 0x01, 0x0A, 0x14, 0x1E, 0x05, 0x53, 0x02, 0x00, 0xBA}));
    }
    for (const Bytes& r : {Bytes{}, Bytes(good.begin(), good.end() - 2)})
        EXPECT_FALSE(gw::DeviceNetParamBlock::FromReply(r, 0x17));
    EXPECT_FALSE(gw::DeviceNetParamBlock::FromReply(good, 0x19));
}

TEST(NodeTablePage, GoldenPageAndReadBack)
{
    CONFIG c;
    c.nodeCount = 1;
    c.nodes[0] = {"5", "Node-5"};
    c.commandCount = 2;
    c.commands[0].nodeAddress = "5";
    c.commands[0].type = "3";
    c.commands[0].byteCount = "4";
    c.commands[0].mappingAddress = "0";
    c.commands[0].byteSwap = "Two-byte swap";
    c.commands[1].nodeAddress = "5";
    c.commands[1].type = "16";
    c.commands[1].byteCount = "2";
    c.commands[1].mappingAddress = "10";
    c.commands[1].byteSwap = "No swap";
    const auto pages = gw::BuildNodeTablePages(c);
    ASSERT_EQ(pages.size(), 1u);
    Bytes expected = {
        0x1A,        // GWCMD_WRITE_NODE_PAGE
        0x00, 0xE2,  // payload length 226
        0x04,        // as the gateway expects
        0x01,        // page 1
        0x05,        // entry 0: node address 5
        0x04, 0x00, 0x00,  // poll input: 4 bytes at 0
        0x00, 0x00, 0x00,  // poll output: none
        0x00, 0x00, 0x00,  // COS input: none
        0x02, 0x00, 0x0A,  // COS output: 2 bytes at 10
        0x40,              // swap bits: poll input two-byte
    };
    expected.resize(229, 0x00);  // entries 1-15 zero
    expected.push_back(0x56);    // sum of bytes 0-228
    EXPECT_EQ(pages[0].Frame(), expected);

    Bytes reply = expected;
    reply[0] = gw::GWCMD_READ_NODE_PAGE;
    reply[229] = 0x52;
    std::vector<gw::NodeTableEntry> entries;
    ASSERT_TRUE(gw::ReadNodeTablePage(reply, &entries));
    ASSERT_EQ(entries.size(), 1u);
    const auto cmds = gw::CommandsOfEntry(entries[0]);
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].type, "3");
    EXPECT_EQ(cmds[0].byteCount, "4");
    EXPECT_EQ(cmds[0].byteSwap, "Two-byte swap");
    EXPECT_EQ(cmds[1].type, "16");
    EXPECT_EQ(cmds[1].mappingAddress, "10");
    EXPECT_EQ(cmds[1].nodeAddress, "5");
}

TEST(NodeTablePage, SeventeenNodesMakeTwoPagesAndNoNodesNone)
{
    CONFIG c;
    EXPECT_TRUE(gw::BuildNodeTablePages(c).empty());
    c.nodeCount = 17;
    for (int i = 0; i < 17; ++i)
        c.nodes[size_t(i)].address = QByteArray::number(i + 1);
    const auto pages = gw::BuildNodeTablePages(c);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].page, 2);
    // Nodes without commands go out as all-zero entries.
    for (const auto& e : pages[1].entries)
        EXPECT_EQ(e, gw::NodeTableEntry{});
}

struct HostilePage {
    const char* name;
    Bytes reply;
    bool accepted;
    size_t entries;
};
void PrintTo(const HostilePage& row, std::ostream* os) { *os << row.name; }

class NodePageTable : public ::testing::TestWithParam<HostilePage> {};

TEST_P(NodePageTable, ReadsOnlyWholeEntriesInsideTheReply)
{
    std::vector<gw::NodeTableEntry> entries;
    EXPECT_EQ(gw::ReadNodeTablePage(GetParam().reply, &entries), GetParam().accepted);
    EXPECT_EQ(entries.size(), GetParam().entries);
}

namespace {
// A page reply with n entries that each carry a command, its length field right.
Bytes pageReply(int n)
{
    Bytes r = {0x16, 0x00, 0x00, 0x04, 0x01};
    for (int i = 0; i < n; ++i)
        r.insert(r.end(), {uint8_t(i), 0x01, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    r.push_back(0);
    const size_t l = r.size() - 4;
    r[1] = uint8_t(l >> 8);
    r[2] = uint8_t(l);
    return r;
}
Bytes withLength(Bytes r, size_t l)
{
    r[1] = uint8_t(l >> 8);
    r[2] = uint8_t(l);
    return r;
}
Bytes cut(Bytes r, size_t n)
{
    r.resize(n);
    return r;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Hostile, NodePageTable,
    ::testing::Values(HostilePage{"Empty", {}, false, 0}, HostilePage{"OtherCommand", {0x1A, 0, 1, 0, 0}, false, 0},
                      HostilePage{"HeaderOnly", {0x16, 0x00}, false, 0},
                      HostilePage{"LengthClaimsMore", withLength(pageReply(2), 1000), false, 0},
                      HostilePage{"LengthClaimsLess", withLength(pageReply(2), 3), false, 0},
                      HostilePage{"HalfAnEntry", withLength(cut(pageReply(1), 12), 8), true, 0},
                      HostilePage{"TwoEntries", pageReply(2), true, 2},
                      HostilePage{"SixteenEntries", pageReply(16), true, 16},
                      HostilePage{"TwentyEntriesGiveSixteen", pageReply(20), true, 16}),
    [](const auto& info) { return std::string(info.param.name); });

// Every entry that is not all zero is a node: one without commands carries its address and comes
// back as a node without commands; an all-zero entry (what a node without commands is sent as)
// holds none and does not end the page.
TEST(NodeTablePage, EntriesWithoutCommandsDoNotEndThePage)
{
    Bytes r = pageReply(4);
    for (int k = 1; k <= 13; ++k)
        r[5 + 14 + size_t(k)] = 0;  // entry 1: its address only
    for (int k = 0; k <= 13; ++k)
        r[5 + 28 + size_t(k)] = 0;  // entry 2: all zero
    std::vector<gw::NodeTableEntry> entries;
    ASSERT_TRUE(gw::ReadNodeTablePage(r, &entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].address, 0);
    EXPECT_EQ(entries[1].address, 1);
    EXPECT_TRUE(gw::CommandsOfEntry(entries[1]).empty());
    EXPECT_EQ(entries[2].address, 3);
    EXPECT_EQ(gw::CommandsOfEntry(entries[2]).size(), 1u);
}
