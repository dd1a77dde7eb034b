// Golden frames of every codec of the link library, both ways: what it builds is compared with
// bytes written out by hand (tests/simgw/devicenet_frames.h and the arrays here, each field
// commented), and the same bytes are read back into records.
#include "devicenet_frames.h"
#include "quenlo/link/browse_report.h"
#include "quenlo/link/config_frames.h"
#include "quenlo/link/link_settings.h"
#include "quenlo/link/reply_readers.h"
#include "quenlo/link/secured_frame.h"
#include "quenlo/link/serial_frame.h"
#include "quenlo_test_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using namespace devicenet_golden;
using namespace quenlo;

namespace {

using quenlotest::BodyOf;

struct SecuredGolden {
    const char* name;
    const Frame* plain;
    const Frame* frame[2];  // first, second dialect
};

const SecuredGolden kRequests[] = {
    {"browse", &kBrowseRequestPlain, {&kBrowseRequest1, &kBrowseRequest2}},
    {"goodbye", &kGoodbyeRequestPlain, {&kGoodbyeRequest1, &kGoodbyeRequest2}},
    {"poll input", &kPollInputRequestPlain, {&kPollInputRequest1, &kPollInputRequest2}},
    {"change-of-state input", &kCosInputRequestPlain, {&kCosInputRequest1, &kCosInputRequest2}},
    {"poll output", &kPollOutputRequestPlain, {&kPollOutputRequest1, &kPollOutputRequest2}},
    {"poll output of 12 bytes", &kPollOutput12RequestPlain, {&kPollOutput12Request1, &kPollOutput12Request2}},
    {"read name", &kReadNameRequestPlain, {&kReadNameRequest1, &kReadNameRequest2}},
    {"read refused", &kReadRefusedRequestPlain, {&kReadRefusedRequest1, &kReadRefusedRequest2}},
    {"write", &kWriteRequestPlain, {&kWriteRequest1, &kWriteRequest2}},
    {"write of 6 bytes", &kWrite6RequestPlain, {&kWrite6Request1, &kWrite6Request2}},
    {"I/O length", &kIoLengthRequestPlain, {&kIoLengthRequest1, &kIoLengthRequest2}},
    {"save scan list", &kSaveScanListRequestPlain, {&kSaveScanListRequest1, &kSaveScanListRequest2}},
};

const SecuredGolden kReplies[] = {
    {"gateway report, first dialect", &kGatewayReport1Plain, {&kGatewayReport1, nullptr}},
    {"gateway report, second dialect", &kGatewayReport2Plain, {nullptr, &kGatewayReport2}},
    {"slave report", &kSlaveReportPlain, {&kSlaveReport1, &kSlaveReport2}},
    {"unlisted report", &kUnlistedReportPlain, {&kUnlistedReport1, &kUnlistedReport2}},
    {"empty report", &kEmptyReportPlain, {&kEmptyReport1, &kEmptyReport2}},
    {"browse end", &kBrowseEndPlain, {&kBrowseEnd1, &kBrowseEnd2}},
    {"poll input", &kPollInputReplyPlain, {&kPollInputReply1, &kPollInputReply2}},
    {"change-of-state input", &kCosInputReplyPlain, {&kCosInputReply1, &kCosInputReply2}},
    {"poll output", &kPollOutputReplyPlain, {&kPollOutputReply1, &kPollOutputReply2}},
    {"read name", &kReadNameReplyPlain, {&kReadNameReply1, &kReadNameReply2}},
    {"read refused", &kReadRefusedReplyPlain, {&kReadRefusedReply1, &kReadRefusedReply2}},
    {"write", &kWriteReplyPlain, {&kWriteReply1, &kWriteReply2}},
    {"I/O length", &kIoLengthReplyPlain, {&kIoLengthReply1, &kIoLengthReply2}},
    {"save scan list", &kSaveScanListReplyPlain, {&kSaveScanListReply1, &kSaveScanListReply2}},
};

TEST(SecuredFrame, BuildsTheGoldenRequestsAndReadsThemBack)
{
    const CipherKey key = DefaultCipherKey();
    for (const SecuredGolden& g : kRequests) {
        for (int d = 0; d < 2; ++d) {
            SCOPED_TRACE(std::string(g.name) + (d ? ", second dialect" : ", first dialect"));
            EXPECT_EQ(BuildSecuredFrame(d ? Dialect::Second : Dialect::First, key, BodyOf(*g.plain)), *g.frame[d]);
            Bytes body;
            EXPECT_EQ(OpenSecuredFrame(key, *g.frame[d], &body), SecuredError::None);
            EXPECT_EQ(body, BodyOf(*g.plain));
            EXPECT_TRUE(SecuredSumRight(g.frame[d]->data(), g.frame[d]->size()));
        }
    }
}

TEST(SecuredFrame, ReadsTheGoldenRepliesAndBuildsThemAgain)
{
    const CipherKey key = DefaultCipherKey();
    for (const SecuredGolden& g : kReplies) {
        for (int d = 0; d < 2; ++d) {
            if (!g.frame[d])
                continue;
            SCOPED_TRACE(std::string(g.name) + (d ? ", second dialect" : ", first dialect"));
            Bytes body;
            ASSERT_EQ(OpenSecuredFrame(key, *g.frame[d], &body), SecuredError::None);
            EXPECT_EQ(body, BodyOf(*g.plain));
            EXPECT_EQ(BuildSecuredFrame(d ? Dialect::Second : Dialect::First, key, body), *g.frame[d]);
        }
    }
}

TEST(SecuredFrame, LengthsOfTheEdgeCases)
{
    const CipherKey key = DefaultCipherKey();
    // A 5-byte plaintext is 16 bytes of ciphertext: 20 bytes in both dialects.
    EXPECT_EQ(BuildSecuredFrame(Dialect::First, key, Bytes{0x01, 0x00, 0x02}).size(), 20u);
    // A poll output of 12 bytes: PL 15, 17 bytes of plaintext, two blocks: LEN 0x0020 / 0x0021.
    Bytes out{0x07, 0x05, 0x0C};
    out.resize(15, 0x55);
    const Bytes f1 = BuildSecuredFrame(Dialect::First, key, out);
    const Bytes f2 = BuildSecuredFrame(Dialect::Second, key, out);
    ASSERT_EQ(f1.size(), 36u);
    EXPECT_EQ((Bytes{f1[1], f1[2]}), (Bytes{0x00, 0x20}));
    EXPECT_EQ((Bytes{f2[1], f2[2]}), (Bytes{0x00, 0x21}));
    // Header: LEN of either form means the same ciphertext; any other is no frame.
    const uint8_t h16[3] = {0x0D, 0x00, 0x10}, h17[3] = {0x0D, 0x00, 0x11}, h18[3] = {0x0D, 0x00, 0x12},
                  hBig[3] = {0x0D, 0x05, 0x80}, hStart[3] = {0x0C, 0x00, 0x10};
    EXPECT_EQ(ReadSecuredHeader(h16).cipherLength, 16u);
    EXPECT_EQ(ReadSecuredHeader(h17).cipherLength, 16u);
    EXPECT_FALSE(ReadSecuredHeader(h18).valid);
    EXPECT_FALSE(ReadSecuredHeader(hBig).valid);  // 1408 bytes: beyond the frame buffer
    EXPECT_FALSE(ReadSecuredHeader(hStart).valid);
    // A body too long for one frame is not built.
    EXPECT_TRUE(BuildSecuredFrame(Dialect::First, key, Bytes(1391, 1)).empty());
    EXPECT_TRUE(BuildSecuredFrame(Dialect::First, key, Bytes{}).empty());
}

// The sum covers the header and the ciphertext; every other value of the sum byte is wrong, 00
// and the sum over the ciphertext alone included.
TEST(SecuredFrame, OnlyTheSumOverHeaderAndCiphertextIsRight)
{
    for (const Frame* golden : {&kBrowseEnd1, &kGatewayReport1, &kSlaveReport1, &kEmptyReport1}) {
        Frame f = *golden;
        ASSERT_TRUE(SecuredSumRight(f.data(), f.size()));
        const uint8_t right = f.back();
        const uint8_t cipherOnly = Sum8(f.data() + 3, f.size() - 4);
        ASSERT_NE(cipherOnly, right);
        for (int v = 0; v < 256; ++v) {
            f.back() = uint8_t(v);
            EXPECT_EQ(SecuredSumRight(f.data(), f.size()), v == right) << v;
        }
    }
    EXPECT_FALSE(SecuredSumRight(kBrowseEnd1.data(), 4));
}

struct SerialGolden {
    const char* name;
    Bytes built;
    const Frame* golden;
};

TEST(SerialFrame, BuildsTheGoldenRequests)
{
    const uint8_t three[3] = {0x11, 0x22, 0x33}, two[2] = {0x34, 0x12};
    const SerialGolden cases[] = {
        {"device type", SerialDeviceTypeQuery(), &kSerialDeviceTypeQuery},
        {"browse", SerialBrowseRequest(0, 2), &kSerialBrowseRequest},
        {"goodbye", SerialGoodbye(), &kSerialGoodbye},
        {"poll input", SerialInputRequest(LINKCMD_POLL_INPUT, 5), &kSerialPollInputRequest},
        {"change-of-state input", SerialInputRequest(LINKCMD_COS_INPUT, 5), &kSerialCosInputRequest},
        {"poll output", SerialPollOutputRequest(5, three, 3), &kSerialPollOutputRequest},
        {"read name", SerialReadAttributeRequest({3, 1, 1, 7}), &kSerialReadNameRequest},
        {"read refused", SerialReadAttributeRequest({5, 1, 1, 9}), &kSerialReadRefusedRequest},
        {"write", SerialWriteAttributeRequest({5, 0x0F, 1, 1}, two, 2), &kSerialWriteRequest},
        {"save scan list", SerialSaveScanList(), &kSerialSaveScanList},
    };
    for (const SerialGolden& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.built, *c.golden);
    }
    EXPECT_TRUE(SerialPollOutputRequest(5, nullptr, 256).empty());
}

TEST(SerialFrame, ReadsTheGoldenReplies)
{
    auto after = [](const Frame& f, uint8_t cmd) {
        const auto at = FindSerialReply(f.data(), f.size(), cmd);
        EXPECT_TRUE(at.has_value());
        return Bytes(f.begin() + long(at.value_or(0)), f.end());
    };
    Bytes p = after(kSerialPollInputReply, LINKCMD_POLL_INPUT);
    InputReply in = ReadInputReply(p.data(), p.size(), true);
    EXPECT_EQ(in.state, ReplyState::Ok);
    EXPECT_EQ(in.data, (Bytes{0x0A, 0x0B, 0x0C}));
    p = after(kSerialCosInputReply, LINKCMD_COS_INPUT);
    EXPECT_EQ(ReadInputReply(p.data(), p.size(), true).data, (Bytes{0xA1, 0xB2}));
    p = after(kSerialPollOutputReply, LINKCMD_POLL_OUTPUT);
    EXPECT_EQ(p[0], 4);
    p = after(kSerialReadNameReply, kSerialReadAttributeReply);
    AttributeReply a = ReadAttributeReply(p.data(), p.size());
    EXPECT_EQ(a.data.size(), 12u);
    EXPECT_EQ(std::string(a.data.begin() + 1, a.data.end()), "Valve Block");
    p = after(kSerialReadRefusedReply, kSerialReadAttributeReply);
    a = ReadAttributeReply(p.data(), p.size());
    EXPECT_TRUE(a.refused);
    EXPECT_EQ(a.errorCode, 0x0008FF);
    p = after(kSerialWriteReply, kWriteAttributeReply);
    EXPECT_EQ(ReadAttributeReply(p.data(), p.size()).data, (Bytes{0x34, 0x12}));
    // The device type among what the line held, also behind stray bytes.
    Frame noisy = {0x00, 0x55, 0xFD};
    noisy.insert(noisy.end(), kSerialDeviceTypeReply.begin(), kSerialDeviceTypeReply.end());
    EXPECT_EQ(SerialDeviceTypeOf(noisy.data(), noisy.size()), 0x69);
    EXPECT_EQ(SerialDeviceTypeOf(noisy.data(), 3), 0);
}

TEST(SerialFrame, TheBrowseStreamInAnyPiecesKeepsItsReports)
{
    Frame all = {0x00, 0x55};  // stray bytes first
    for (const Frame* f : {&kSerialGatewayReport, &kSerialEmptyReport, &devicenet_golden::kSerialNodeReport, &kSerialBrowseEnd})
        all.insert(all.end(), f->begin(), f->end());
    for (size_t piece : {size_t(1), size_t(2), size_t(5), size_t(13), all.size()}) {
        SCOPED_TRACE(piece);
        SerialReportStream s;
        std::vector<SerialReport> got;
        for (size_t at = 0; at < all.size(); at += piece) {
            s.Append(all.data() + at, std::min(piece, all.size() - at));
            while (auto r = s.Next())
                got.push_back(*r);
        }
        ASSERT_EQ(got.size(), 4u);
        EXPECT_EQ(got[0].kind, SerialReport::Node);
        EXPECT_EQ(got[0].productCode, MakerDeviceNetIdentity::kGatewayProductCode);
        EXPECT_EQ(got[1].kind, SerialReport::Empty);
        EXPECT_EQ(got[1].mac, 1);
        EXPECT_EQ(got[2].kind, SerialReport::Node);
        EXPECT_EQ(got[2].mac, 3);
        EXPECT_EQ(got[2].vendorId, 0x31);
        EXPECT_EQ(got[2].productCode, 0x102);
        EXPECT_EQ(got[2].major, 2);
        EXPECT_EQ(got[2].minor, 5);
        EXPECT_EQ(got[3].kind, SerialReport::End);
        EXPECT_TRUE(RecordOfSerialReport(got[0])->isGateway);
        EXPECT_FALSE(RecordOfSerialReport(got[2])->isGateway);
    }
}

TEST(BrowseReport, TheGoldenReportsAsRecords)
{
    BrowseReport gw = ReadBrowseReport(Dialect::First, BodyOf(kGatewayReport1Plain));
    ASSERT_EQ(gw.kind, BrowseReport::Node);
    EXPECT_EQ(gw.record->isGateway, 1);
    EXPECT_EQ(gw.record->deviceNet.baudRate, 1);
    EXPECT_EQ(gw.record->deviceNet.scanPeriod, "10");
    EXPECT_EQ(gw.record->deviceNet.inputHold, 0);
    EXPECT_EQ(gw.record->deviceNet.commandResends, "3");
    EXPECT_EQ(gw.record->profinet.ipAddress, "192.168.0.10");
    EXPECT_EQ(gw.record->profinet.gateway, "192.168.0.1");
    EXPECT_EQ(gw.record->profinet.dns1, "0.0.0.0");
    EXPECT_EQ(gw.record->profinet.inputBytes, "0");
    EXPECT_EQ(gw.record->profinet.blocks.nSlotCount, 1);
    EXPECT_EQ(gw.record->profinet.blocks.bHasBlocks, 0);

    BrowseReport gw2 = ReadBrowseReport(Dialect::Second, BodyOf(kGatewayReport2Plain));
    ASSERT_EQ(gw2.kind, BrowseReport::Node);
    EXPECT_EQ(gw2.record->isGateway, 1);
    EXPECT_EQ(gw2.record->modbusTcp.ipAddress, "192.168.0.10");
    EXPECT_EQ(gw2.record->modbusTcp.subnetMask, "255.255.255.0");
    EXPECT_EQ(gw2.record->modbusTcp.dns2, "0.0.0.0");
    // The same identity is not the gateway's in the other dialect.
    EXPECT_EQ(ReadBrowseReport(Dialect::First, BodyOf(kGatewayReport2Plain)).record->isGateway, 0);

    BrowseReport slave = ReadBrowseReport(Dialect::First, BodyOf(kSlaveReportPlain));
    ASSERT_EQ(slave.kind, BrowseReport::Node);
    const tagSCANNODEINFO& e = slave.record->scanEntry;
    EXPECT_EQ(slave.record->ownerMaster, 0);
    EXPECT_EQ(e.macId, 3);
    EXPECT_EQ(e.identity.productCode, 0x102);
    EXPECT_EQ(e.connections[kPollInput].mapped, 1);
    EXPECT_EQ(e.connections[kPollInput].length, 4);
    EXPECT_EQ(e.connections[kPollInput].table, 1);
    EXPECT_EQ(e.connections[kPollOutput].length, 2);
    // E4 = 11 10 01 00: poll input 2, poll output 2, change-of-state input 1, output 0.
    EXPECT_EQ(e.connections[kPollInput].byteExchange, 2);
    EXPECT_EQ(e.connections[kPollOutput].byteExchange, 2);
    EXPECT_EQ(e.connections[kCosInput].byteExchange, 1);
    EXPECT_EQ(e.connections[kCosOutput].byteExchange, 0);
    EXPECT_EQ(e.pollAllowed, 1);
    EXPECT_EQ(e.changeOfState, 1);
    EXPECT_EQ(e.sendRate, 1000);
    EXPECT_EQ(e.responseTimeout, 16);
    EXPECT_EQ(e.inhibitTime, 1);

    BrowseReport unlisted = ReadBrowseReport(Dialect::Second, BodyOf(kUnlistedReportPlain));
    ASSERT_EQ(unlisted.kind, BrowseReport::Node);
    EXPECT_EQ(unlisted.record->ownerMaster, 255);
    EXPECT_EQ(unlisted.record->scanEntry.macId, 0);

    BrowseReport empty = ReadBrowseReport(Dialect::First, BodyOf(kEmptyReportPlain));
    EXPECT_EQ(empty.kind, BrowseReport::Empty);
    EXPECT_EQ(empty.mac, 1);
    EXPECT_FALSE(empty.record);
    EXPECT_EQ(ReadBrowseReport(Dialect::Second, BodyOf(kBrowseEndPlain)).kind, BrowseReport::End);
    // Another status, or the end with parameters, is no report.
    Bytes other = BodyOf(kSlaveReportPlain);
    other[2] = 0x05;
    EXPECT_EQ(ReadBrowseReport(Dialect::First, other).kind, BrowseReport::Ignored);
    EXPECT_EQ(ReadBrowseReport(Dialect::First, Bytes{0x99, 0x00}).kind, BrowseReport::Ignored);
}

// The Ethernet parameter image of a gateway with three data blocks (the frame from its byte 3).
const Bytes kThreeBlockImage = {
    0xC0, 0xA8, 0x00, 0x14,  // IP address 192.168.0.20
    0xFF, 0xFF, 0xFF, 0x00,  // subnet mask
    0xC0, 0xA8, 0x00, 0x01,  // gateway
    0x00, 0x00, 0x00, 0x00,  // DNS 1
    0xFF, 0xFF, 0xFF, 0xFF,  // DNS 2: no address
    0x00, 0x0C,  // input byte total 12
    0x00, 0x18,  // output byte total 24
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // six bytes not read
    0x01,  // IP assignment: DHCP
    0x04,  // module count
    0x00, 0x01, 0x0B, 0xC0, 0x00, 0x00, 0x00, 0x00,  // slot 1, module 3008 (8 bytes in and out), bases 0, 0
    0x00, 0x02, 0x03, 0xEC, 0x00, 0x08, 0x00, 0x00,  // slot 2, module 1004 (4 bytes in), input base 8
    0x00, 0x03, 0x07, 0xE0, 0x00, 0x00, 0x00, 0x08,  // slot 3, module 2016 (16 bytes out), output base 8
    0x00, 0x04, 0x03, 0xEB, 0x00, 0x00, 0x00, 0x00,  // slot 4, module 1003: no such module, ignored
};

TEST(BrowseReport, TheGatewaysImageAsItsDataBlocks)
{
    BrowseNodeRecord r;
    ASSERT_TRUE(ParseGatewayImage(&r, kThreeBlockImage.data(), kThreeBlockImage.size()));
    const tagPROFIBUS& p = r.profinet;
    EXPECT_EQ(p.valid, 1);
    EXPECT_EQ(p.ipAssignment, 1);
    EXPECT_EQ(p.ipAddress, "192.168.0.20");
    EXPECT_EQ(p.dns2, "0.0.0.0");  // 255.255.255.255 becomes the default
    EXPECT_EQ(p.inputBytes, "12");
    EXPECT_EQ(p.outputBytes, "24");
    const ProfinetBlockTable& t = p.blocks;
    EXPECT_EQ(t.nSlotCount, 5);
    EXPECT_EQ(t.bHasBlocks, 1);
    EXPECT_EQ((std::vector<int>{t.SlotModuleType[1], t.SlotModuleType[2], t.SlotModuleType[3], t.SlotModuleType[4]}),
              (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(t.nInputBlockCount, 2);
    EXPECT_EQ(t.nOutputBlockCount, 2);
    EXPECT_EQ((std::vector<int>{t.InputBlockBytes[0], t.InputBlockBytes[1]}), (std::vector<int>{8, 4}));
    EXPECT_EQ((std::vector<int>{t.InputBlockBase[0], t.InputBlockBase[1]}), (std::vector<int>{0, 8}));
    EXPECT_EQ((std::vector<int>{t.OutputBlockBytes[0], t.OutputBlockBytes[1]}), (std::vector<int>{8, 16}));
    EXPECT_EQ((std::vector<int>{t.OutputBlockBase[0], t.OutputBlockBase[1]}), (std::vector<int>{0, 8}));

    // A module in a slot beyond the module count keeps its slot.
    Bytes later = kThreeBlockImage;
    later[32 + 8 * 2 + 1] = 0x09;  // the third module (16 bytes out) in slot 9
    BrowseNodeRecord r1;
    ASSERT_TRUE(ParseGatewayImage(&r1, later.data(), later.size()));
    EXPECT_EQ(r1.profinet.blocks.SlotModuleType[3], 0);
    EXPECT_EQ(r1.profinet.blocks.SlotModuleType[9], 3);
    EXPECT_EQ(r1.profinet.blocks.nOutputBlockCount, 2);
    EXPECT_EQ(r1.profinet.blocks.OutputBlockBytes[1], 16);
    // A slot outside the table: the addresses are taken, the blocks are not.
    Bytes outside = kThreeBlockImage;
    outside[32 + 8 * 3] = 0x02;  // the fourth module in slot 512
    outside[32 + 8 * 3 + 1] = 0x00;
    BrowseNodeRecord r2;
    ASSERT_TRUE(ParseGatewayImage(&r2, outside.data(), outside.size()));
    EXPECT_EQ(r2.profinet.ipAddress, "192.168.0.20");
    EXPECT_EQ(r2.profinet.blocks.nInputBlockCount, 0);
    EXPECT_EQ(r2.profinet.blocks.SlotModuleType[1], 0);
    // Not even the fixed part.
    BrowseNodeRecord r3;
    EXPECT_FALSE(ParseGatewayImage(&r3, kThreeBlockImage.data(), 31));
    EXPECT_EQ(r3.profinet.valid, 0);
}

// A module in slot 0 (the record of zeros the download writes for a slot of no kind, or one with
// an identifier) and a module whose slot an earlier one holds are each ignored on their own: the
// other modules are filed as if they were not there.
TEST(BrowseReport, ModulesInSlotZeroOrInAHeldSlotAreIgnoredAlone)
{
    struct Case {
        const char* name;
        std::array<uint8_t, 8> fourth;  // the module put in place of the fourth (ident 1003)
    } cases[] = {
        {"a record of zeros", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"slot 0 with an identifier", {0x00, 0x00, 0x03, 0xE8 + 2, 0x00, 0x40, 0x00, 0x00}},  // 1002
        {"slot 1 again", {0x00, 0x01, 0x03, 0xE8 + 2, 0x00, 0x40, 0x00, 0x00}},
        {"slot 3 again", {0x00, 0x03, 0x0B, 0xB8 + 1, 0x00, 0x40, 0x00, 0x40}},  // 3001
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes image = kThreeBlockImage;
        std::copy(c.fourth.begin(), c.fourth.end(), image.begin() + 32 + 8 * 3);
        BrowseNodeRecord r;
        ASSERT_TRUE(ParseGatewayImage(&r, image.data(), image.size()));
        const ProfinetBlockTable& t = r.profinet.blocks;
        EXPECT_EQ(t.nSlotCount, 5);
        EXPECT_EQ((std::vector<int>{t.SlotModuleType[0], t.SlotModuleType[1], t.SlotModuleType[2], t.SlotModuleType[3],
                                    t.SlotModuleType[4]}),
                  (std::vector<int>{0, 1, 2, 3, 0}));
        EXPECT_EQ(t.nInputBlockCount, 2);
        EXPECT_EQ(t.nOutputBlockCount, 2);
        EXPECT_EQ((std::vector<int>{t.InputBlockBytes[0], t.InputBlockBytes[1], t.InputBlockBytes[2]}),
                  (std::vector<int>{8, 4, 0}));
        EXPECT_EQ((std::vector<int>{t.InputBlockBase[0], t.InputBlockBase[1]}), (std::vector<int>{0, 8}));
        EXPECT_EQ((std::vector<int>{t.OutputBlockBytes[0], t.OutputBlockBytes[1], t.OutputBlockBytes[2]}),
                  (std::vector<int>{8, 16, 0}));
        EXPECT_EQ((std::vector<int>{t.OutputBlockBase[0], t.OutputBlockBase[1]}), (std::vector<int>{0, 8}));
    }
    // The zero record ahead of the others, as a download of a table whose first slot has no kind
    // writes it: the blocks keep their slots.
    Bytes first = kThreeBlockImage;
    std::rotate(first.begin() + 32, first.begin() + 32 + 8 * 3, first.begin() + 32 + 8 * 4);
    std::fill(first.begin() + 32, first.begin() + 40, 0x00);
    BrowseNodeRecord r;
    ASSERT_TRUE(ParseGatewayImage(&r, first.data(), first.size()));
    EXPECT_EQ(r.profinet.blocks.nInputBlockCount, 2);
    EXPECT_EQ(r.profinet.blocks.SlotModuleType[3], 3);
    EXPECT_EQ(r.profinet.blocks.OutputBlockBytes[1], 16);
}

TEST(ConfigFrames, TheFirstDialectsEthernetFrame)
{
    const Bytes expected = {
        0x18,  // command: write Ethernet parameters
        0x00, 0x38,  // length: total - 4 (56)
        0xC0, 0xA8, 0x00, 0x14,  // IP address
        0xFF, 0xFF, 0xFF, 0x00,  // subnet mask
        0xC0, 0xA8, 0x00, 0x01,  // gateway
        0x00, 0x00, 0x00, 0x00,  // DNS 1
        0x00, 0x00, 0x00, 0x00,  // DNS 2
        0x00, 0x0C,  // input byte total
        0x00, 0x18,  // output byte total
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // six zero bytes
        0x00,  // IP assignment: manual
        0x03,  // module count
        0x00, 0x01, 0x0B, 0xC0, 0x00, 0x00, 0x00, 0x00,  // slot 1: 3008, input base 0, output base 0
        0x00, 0x02, 0x03, 0xEC, 0x00, 0x08, 0x00, 0x00,  // slot 2: 1004, input base 8
        0x00, 0x03, 0x07, 0xE0, 0x00, 0x00, 0x00, 0x08,  // slot 3: 2016, output base 8
        0xD8,  // sum of the bytes before it, taken with the length still 00 00
    };
    EXPECT_EQ(BuildEthernetFrame(quenlotest::ThreeBlockProfinet()), expected);
    // No data block: 36 bytes, module count 0.
    tagPROFIBUS none;
    none.ipAddress = "192.168.0.10";
    none.subnetMask = "255.255.255.0";
    none.gateway = "192.168.0.1";
    none.dns1 = none.dns2 = "0.0.0.0";
    none.inputBytes = none.outputBytes = "0";
    none.ipAssignment = 1;
    const Bytes empty = {
        0x18, 0x00, 0x20,  // command, length 32
        0xC0, 0xA8, 0x00, 0x0A, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0xA8, 0x00, 0x01,  // address, mask, gateway
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // DNS 1, DNS 2
        0x00, 0x00, 0x00, 0x00,  // totals
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // six zero bytes
        0x01,  // DHCP
        0x00,  // no module
        0xF1,  // sum
    };
    EXPECT_EQ(BuildEthernetFrame(none), empty);
    // The frame counts its modules in one byte: more are refused, not wrapped.
    tagPROFIBUS many = quenlotest::ThreeBlockProfinet();
    many.blocks.nSlotCount = 257;
    EXPECT_TRUE(BuildEthernetFrame(many).empty());
    many.blocks.nSlotCount = 256;
    EXPECT_EQ(BuildEthernetFrame(many).size(), 36u + 8 * 255);
}

TEST(ConfigFrames, ScannerSettingsAndNodePages)
{
    tagDeviceNet d = quenlotest::ScannerSettings();
    d.commandResends = "7";  // not sent while input hold is on
    const Bytes first = {
        0x1B,  // command: write scanner settings
        0x08,  // length
        0x02, 0x05, 0x0F, 0x14, 0x00,  // baud rate, scan period, explicit timeout, clear time, node address
        0x00,  // mode byte: 0 keeps the gateway's role
        0x11,  // 17 nodes
        0x00,  // command resends: 0, input hold
        0x5E,  // sum
    };
    EXPECT_EQ(BuildScannerFrame(Dialect::First, d, 17), first);
    EXPECT_EQ(BuildScannerFrame(Dialect::Second, d, 2), kScannerWrite2);
    d.inputHold = 0;
    EXPECT_EQ(BuildScannerFrame(Dialect::First, d, 0)[9], 7);

    tagSCANNODEINFO e;
    e.macId = 3;
    e.connections[kPollInput].length = 4;
    e.connections[kPollInput].start = 0x10;
    e.connections[kPollOutput].length = 2;
    e.connections[kPollOutput].start = 0x20;
    e.connections[kCosOutput].byteExchange = 2;
    e.connections[kCosInput].byteExchange = 7;  // not a code: 0
    const Bytes entry = {
        0x03,  // node address
        0x04, 0x00, 0x10,  // poll input: 4 bytes at 0x0010
        0x02, 0x00, 0x20,  // poll output: 2 bytes at 0x0020
        0x00, 0x00, 0x00,  // change-of-state input
        0x00, 0x00, 0x00,  // change-of-state output
        0x02,  // byte exchange: change-of-state output four-byte
    };
    uint8_t written[14];
    NodeTableEntryOf(e).Write(written);
    EXPECT_EQ(Bytes(written, written + 14), entry);

    // Seventeen entries: two pages, the second with one entry and fifteen empty ones.
    std::vector<tagSCANNODEINFO> list(17, e);
    std::vector<const tagSCANNODEINFO*> ptrs;
    for (auto& x : list)
        ptrs.push_back(&x);
    const Bytes p1 = BuildNodePage(Dialect::First, ptrs.data(), 17, 1);
    const Bytes p2 = BuildNodePage(Dialect::First, ptrs.data(), 17, 2);
    ASSERT_EQ(p1.size(), 230u);
    EXPECT_EQ(Bytes(p1.begin(), p1.begin() + 5), (Bytes{0x1A, 0x00, 0xE2, 0x04, 0x01}));
    EXPECT_EQ(Bytes(p1.begin() + 5 + 14 * 15, p1.begin() + 5 + 14 * 16), entry);
    EXPECT_EQ(Bytes(p2.begin(), p2.begin() + 5), (Bytes{0x1A, 0x00, 0xE2, 0x04, 0x02}));
    EXPECT_EQ(Bytes(p2.begin() + 5, p2.begin() + 19), entry);
    EXPECT_EQ(Bytes(p2.begin() + 19, p2.begin() + 229), Bytes(210, 0));
    EXPECT_EQ(p2[229], 0x3D);  // sum: 1A + E2 + 04 + 02 + the entry's bytes
    const Bytes q2 = BuildNodePage(Dialect::Second, ptrs.data(), 17, 2);
    EXPECT_EQ(Bytes(q2.begin(), q2.begin() + 3), (Bytes{0x1A, 0x00, 0xE3}));
    EXPECT_EQ(q2[229], 0x3E);
}

TEST(ConfigFrames, TheSecondDialectsSettingsFrames)
{
    tagModbusTCP m = quenlotest::ModbusTcpSettings();
    m.ipAssignment = 7;  // not a mode: static
    EXPECT_EQ(BuildModbusTcpFrame(m, false), kModbusTcpDownload);
    EXPECT_EQ(BuildModbusTcpFrame(m, true), kModbusTcpToSlave);
    tagDeviceNetSlave s;
    s.baudRate = "250k";
    s.nodeAddress = "12";
    s.slaveMode = 1;
    s.inputBytes = "16";
    s.outputBytes = "8";
    EXPECT_EQ(BuildSlaveModeFrame(m, s), kSlaveModeFrame);
    s.baudRate = "anything";
    EXPECT_EQ(BuildSlaveModeFrame(m, s)[28], 3);  // 125k
}

TEST(ConfigFrames, TheSecondDialectsReplies)
{
    EXPECT_EQ(ReadStatusReply(kStatusAccepted28, GWCMD_WRITE_MODBUS_TCP), StatusReply::Accepted);
    EXPECT_EQ(ReadStatusReply(kStatusRefused28, GWCMD_WRITE_MODBUS_TCP), StatusReply::Refused);
    EXPECT_EQ(ReadStatusReply(kStatusAccepted34, GWCMD_WRITE_SLAVE_MODE), StatusReply::Accepted);
    EXPECT_EQ(ReadStatusReply(kStatusAccepted34, GWCMD_WRITE_MODBUS_TCP), StatusReply::Bad);
    EXPECT_EQ(ReadStatusReply(Bytes{0x28, 0x00, 0x02, 0x00}, GWCMD_WRITE_MODBUS_TCP), StatusReply::Accepted);
    EXPECT_EQ(ReadStatusReply(Bytes{0x28, 0x00, 0x02, 0x00, 0x2A}, GWCMD_WRITE_MODBUS_TCP), StatusReply::Accepted);
    EXPECT_EQ(ReadStatusReply(Bytes{0x28, 0x00, 0x02, 0x00, 0x07}, GWCMD_WRITE_MODBUS_TCP), StatusReply::Bad);

    const auto mode = ReadModeReply(kModeReply, GWCMD_MODE_QUERY);
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->role, 0);
    EXPECT_EQ(mode->baudCode, 1);
    EXPECT_EQ(mode->inputSize, 8);
    EXPECT_EQ(mode->addresses[0], (std::array<uint8_t, 4>{192, 168, 0, 10}));
    EXPECT_EQ(ReadModeRole(kModeReplySlave), 1);
    EXPECT_TRUE(ReadModeReply(kModbusTcpReply, GWCMD_READ_MODBUS_TCP));
    EXPECT_FALSE(ReadModeReply(kModbusTcpReply, GWCMD_MODE_QUERY));

    const auto scanner = ReadUploadedScanner(kScannerReply2);
    ASSERT_TRUE(scanner);
    EXPECT_EQ(scanner->baudRate, 1);
    EXPECT_EQ(scanner->scanPeriod, 10);
    EXPECT_EQ(scanner->nodeCount, 2);
    EXPECT_EQ(scanner->commandResends, 3);

    tagSCANNODEINFO e;
    FillUploadedEntry(&e, &kPageReply2[5]);
    EXPECT_EQ(e.macId, 3);
    EXPECT_EQ(e.identity.productCode, MakerDeviceNetIdentity::kGenericSlaveProductCode);
    EXPECT_EQ(e.identity.majorRevision, 1);
}

TEST(Settings, TheCipherPairAndThePortTable)
{
    EXPECT_EQ(ParseCipherBlock("KelvarotekBrevan"), DefaultCipherKey().key);
    EXPECT_EQ(ParseCipherBlock("0f1e2d3c4b5a69788796A5B4C3D2E1F0"), DefaultCipherKey().iv);
    for (const char* bad : {"", "short", "KelvarotekBrevan!", "0f1e2d3c4b5a69788796A5B4C3D2E1FX"})
        EXPECT_FALSE(ParseCipherBlock(bad)) << bad;

    const LinkSettings defaults = LinkSettings::From(DefaultSerialPorts(), "", "");
    ASSERT_TRUE(defaults.cipher());
    EXPECT_EQ(defaults.cipher()->key, DefaultCipherKey().key);
    EXPECT_EQ(defaults.SerialPort(0), "/dev/ttyS0");
    EXPECT_EQ(defaults.SerialPort(9), "/dev/ttyUSB1");
    EXPECT_FALSE(defaults.SerialPort(16));
    EXPECT_FALSE(defaults.SerialPort(-1));
    EXPECT_TRUE(defaults.error().empty());

    // A malformed key: no pair at all, and a message that names the setting and not the value.
    const LinkSettings bad = LinkSettings::From({"/dev/ttyS0", "/tmp/x", "/dev/../etc/passwd"}, "secret-value", "");
    EXPECT_FALSE(bad.cipher());
    EXPECT_NE(bad.error().find("Link/CipherKey"), std::string::npos);
    EXPECT_EQ(bad.error().find("secret-value"), std::string::npos);
    EXPECT_EQ(bad.SerialPort(0), "/dev/ttyS0");
    EXPECT_FALSE(bad.SerialPort(1));
    EXPECT_FALSE(bad.SerialPort(2));
    EXPECT_NE(bad.error().find("entry 1"), std::string::npos);

    const LinkSettings custom = LinkSettings::From({}, "00112233445566778899aabbccddeeff", "IVIVIVIVIVIVIVIV");
    ASSERT_TRUE(custom.cipher());
    EXPECT_EQ(custom.cipher()->key[15], 0xFF);
    EXPECT_EQ(custom.cipher()->iv[0], 'I');
}

}  // namespace
