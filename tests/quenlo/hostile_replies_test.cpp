// Replies a gateway should never send, fed to every reader: cut at every length, lying about
// their lengths and counts, or not frames at all. Each must be refused or read within its bytes
// (the buffers here are exactly as long as the reply, so a read past one is caught by the
// address sanitizer), and no reader may invent data.
#include "devicenet_frames.h"
#include "quenlo/link/browse_report.h"
#include "quenlo/link/config_frames.h"
#include "quenlo/link/link_settings.h"
#include "quenlo/link/reply_readers.h"
#include "quenlo/link/secured_frame.h"
#include "quenlo/link/serial_frame.h"
#include "quenlo_test_records.h"
#include "sobrel/sobrel.h"

#include <gtest/gtest.h>

using namespace devicenet_golden;
using namespace quenlo;

namespace {

// A frame of any plaintext (whole blocks, PL included), enciphered as a gateway would: the only
// way to make a frame whose PL lies, which the library's builder never writes.
Bytes sealRaw(const Bytes& plain)
{
    const CipherKey key = DefaultCipherKey();
    AesContext ctx;
    AesSetKey(&ctx, SOBREL_AES128, SOBREL_MODE_CBC, key.key.data(), key.iv.data());
    Bytes in = plain;
    Bytes f(3 + plain.size() + 1, 0);
    f[0] = 0x0D;
    f[1] = uint8_t(plain.size() >> 8);
    f[2] = uint8_t(plain.size());
    AesEncryptCBC(&ctx, f.data() + 3, in.data(), int(in.size()));
    f.back() = Sum8(f.data(), f.size() - 1);
    return f;
}

struct HostileFrame {
    const char* name;
    Bytes frame;
    SecuredError expected;
};

TEST(HostileReplies, EnciphericFramesThatAreNone)
{
    const CipherKey key = DefaultCipherKey();
    const Bytes good = kPollInputReply1;
    std::vector<HostileFrame> cases = {
        {"empty", {}, SecuredError::NotAFrame},
        {"header only", Bytes(good.begin(), good.begin() + 3), SecuredError::NotAFrame},
        {"one byte short", Bytes(good.begin(), good.end() - 1), SecuredError::NotAFrame},
        {"one byte more", [&] { Bytes b = good; b.push_back(0); return b; }(), SecuredError::NotAFrame},
        {"LEN 0", {0x0D, 0x00, 0x00, 0x00}, SecuredError::NotAFrame},
        {"LEN 15", [&] { Bytes b = good; b[2] = 0x0F; return b; }(), SecuredError::NotAFrame},
        {"LEN 0xFFFF", [&] { Bytes b = good; b[1] = 0xFF; b[2] = 0xFF; return b; }(), SecuredError::NotAFrame},
        {"LEN 32 on 16 bytes", [&] { Bytes b = good; b[2] = 0x20; return b; }(), SecuredError::NotAFrame},
        {"another start byte", [&] { Bytes b = good; b[0] = 0x0E; return b; }(), SecuredError::NotAFrame},
        {"damaged ciphertext", [&] { Bytes b = good; b[3] ^= 0x5A; return b; }(), SecuredError::BadPlainLength},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes body{0xEE};
        EXPECT_EQ(OpenSecuredFrame(key, c.frame, &body), c.expected);
        EXPECT_TRUE(body.empty());
    }
    // Every cut of a long reply.
    for (size_t n = 0; n < kSlaveReport1.size(); ++n) {
        Bytes cut(kSlaveReport1.begin(), kSlaveReport1.begin() + long(n));
        Bytes body;
        EXPECT_EQ(OpenSecuredFrame(key, cut, &body), SecuredError::NotAFrame) << n;
    }
}

TEST(HostileReplies, PlainLengthsThatLie)
{
    // PL is checked against the ciphertext: 0, one past it (the gateway's lie-pl form is L + 14),
    // and the largest; L - 2 fills the frame exactly.
    const CipherKey key = DefaultCipherKey();
    const struct {
        size_t pl;
        SecuredError expected;
    } cases[] = {{0, SecuredError::BadPlainLength}, {31, SecuredError::BadPlainLength}, {46, SecuredError::BadPlainLength},
                 {0xFFFF, SecuredError::BadPlainLength}, {30, SecuredError::None}, {1, SecuredError::None}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pl);
        Bytes plain(32, 0x06);
        plain[0] = uint8_t(c.pl >> 8);
        plain[1] = uint8_t(c.pl);
        Bytes body{0xEE};
        EXPECT_EQ(OpenSecuredFrame(key, sealRaw(plain), &body), c.expected);
        EXPECT_EQ(body.size(), c.expected == SecuredError::None ? c.pl : 0u);
    }
    // A reader never goes past the body it is given, however short.
    for (const Frame* plain : {&kGatewayReport1Plain, &kGatewayReport2Plain, &kSlaveReportPlain, &kUnlistedReportPlain}) {
        const Bytes whole = quenlotest::BodyOf(*plain);
        for (size_t n = 0; n <= whole.size(); ++n) {
            const Bytes cut(whole.begin(), whole.begin() + long(n));
            for (Dialect d : {Dialect::First, Dialect::Second}) {
                BrowseReport r = ReadBrowseReport(d, cut);
                if (n < 11) {
                    EXPECT_NE(r.kind, BrowseReport::Node) << n;
                    continue;
                }
                ASSERT_EQ(r.kind, BrowseReport::Node) << n;
                // A scan-list entry cut short is left out whole.
                if (r.record->isGateway == 0 && n < 76) {
                    EXPECT_EQ(r.record->scanEntry.macId, 0) << n;
                }
            }
        }
    }
}

TEST(HostileReplies, GatewayImagesThatLie)
{
    Bytes image(32, 0);
    image[31] = 255;  // 255 modules announced, none there
    BrowseNodeRecord r;
    EXPECT_TRUE(ParseGatewayImage(&r, image.data(), image.size()));
    EXPECT_EQ(r.profinet.blocks.nInputBlockCount, 0);
    EXPECT_EQ(r.profinet.blocks.nSlotCount, 256);  // what the gateway said, no block taken
    // Slots outside the tables, slot 0, and a slot given twice: never a block written past the
    // tables.
    for (uint16_t slot : {uint16_t(0), uint16_t(512), uint16_t(0xFFFF)}) {
        Bytes one(40, 0);
        one[31] = 1;
        one[32] = uint8_t(slot >> 8);
        one[33] = uint8_t(slot);
        one[34] = 0x0B;  // 3008
        one[35] = 0xC0;
        BrowseNodeRecord x;
        EXPECT_TRUE(ParseGatewayImage(&x, one.data(), one.size()));
        EXPECT_EQ(x.profinet.blocks.nInputBlockCount, 0) << slot;
    }
    Bytes twice(48, 0);
    twice[31] = 2;
    for (size_t at : {size_t(32), size_t(40)}) {
        twice[at + 1] = 1;
        twice[at + 2] = 0x0B;
        twice[at + 3] = 0xC0;
    }
    BrowseNodeRecord y;
    EXPECT_TRUE(ParseGatewayImage(&y, twice.data(), twice.size()));
    EXPECT_EQ(y.profinet.blocks.nInputBlockCount, 1);  // the second module in slot 1 is ignored
    EXPECT_EQ(y.profinet.blocks.InputBlockBytes[1], 0);
}

TEST(HostileReplies, CountsThatLie)
{
    struct Case {
        const char* name;
        Bytes bytes;  // after the command
        bool ok;
    } inputs[] = {
        {"nothing", {}, false},
        {"tag only", {0x05}, false},
        {"count 3, two bytes", {0x05, 0x03, 0x01, 0x02}, false},
        {"count 255, none", {0x05, 0xFF}, false},
        {"count 0", {0x05, 0x00}, true},
        {"flag 0 and a lying count after it", {0x00, 0xFF}, true},
    };
    for (const auto& c : inputs) {
        SCOPED_TRACE(c.name);
        const InputReply r = ReadInputReply(c.bytes.data(), c.bytes.size(), true);
        EXPECT_EQ(r.state == ReplyState::Ok, c.ok);
        EXPECT_LE(r.data.size(), c.bytes.size());
    }
    // The TCP poll input's tag is a MAC id: 0 is a MAC id, not a flag.
    const Bytes mac0{0x00, 0x01, 0x42};
    EXPECT_TRUE(ReadInputReply(mac0.data(), mac0.size(), false).hasData);
    const Case attributes[] = {
        {"nothing", {}, false},
        {"refused without its codes", {0xFF, 0x08}, false},
        {"length 12, 11 bytes", Bytes{0x0C, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, false},
        {"length 0", {0x00}, true},
        {"refused", {0xFF, 0x08, 0x00}, true},
    };
    for (const auto& c : attributes) {
        SCOPED_TRACE(c.name);
        const AttributeReply r = ReadAttributeReply(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(r.state == ReplyState::Ok, c.ok);
    }
}

TEST(HostileReplies, SerialBytesThatStartNoReport)
{
    const std::vector<Bytes> streams = {
        Bytes(2000, 0xFE),                                  // start bytes only
        Bytes(3000, 0x81),                                  // no start byte at all
        {0xFE, 0x81, 0x05, 0x00, 0x01},                     // a node report that never ends
        {0xFE, 0x81, 0x05, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x00},  // no FD where one must be
        {0xFE, 0x81, 0x05, 0x42, 0xFD},                     // another status
        {0xFE, 0x99, 0x00},                                 // an end that is none
        {0xFE, 0x8E, 0xFF, 0xFD},                           // a reply among reports
    };
    for (const Bytes& s : streams) {
        SerialReportStream stream;
        size_t taken = 0;
        int reports = 0;
        while (taken < s.size()) {
            taken += stream.Append(s.data() + taken, s.size() - taken);
            while (stream.Next())
                ++reports;
            // The stream always makes room again: no input can wedge it.
            ASSERT_LE(stream.buffered(), 14u);
        }
        EXPECT_EQ(reports, 0);
    }
    // FE 81 mac 00 ... with FD at 13 and a FE inside the identity is still one report.
    const Bytes inside = {0xFE, 0x81, 0x07, 0x00, 0xFE, 0xFE, 0x00, 0x01, 0x00, 0x02, 0x01, 0x01, 0x00, 0xFD};
    SerialReportStream s;
    s.Append(inside.data(), inside.size());
    const auto r = s.Next();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->vendorId, 0xFEFE);
    // The reply finder never reads past its bytes.
    const Bytes lone{0xFE};
    EXPECT_FALSE(FindSerialReply(lone.data(), lone.size(), 0x06));
    EXPECT_EQ(SerialDeviceTypeOf(Bytes{0xFE, 0x02}.data(), 2), 0);
}

TEST(HostileReplies, SecondDialectRepliesCutShort)
{
    for (const Frame* f : {&kModeReply, &kModbusTcpReply, &kScannerReply2, &kStatusAccepted28}) {
        for (size_t n = 0; n <= f->size(); ++n) {
            const Bytes cut(f->begin(), f->begin() + long(n));
            const auto mode = ReadModeReply(cut, cut.empty() ? 0 : cut[0]);
            EXPECT_EQ(mode.has_value(), n >= 40 && (*f)[0] != 0x17 && (*f)[0] != 0x28) << n;
            EXPECT_EQ(ReadModeRole(cut).has_value(), n >= 32 && (*f)[0] == 0x33);
            EXPECT_EQ(ReadUploadedScanner(cut).has_value(), n >= 11 && (*f)[0] == 0x17);
            const StatusReply s = ReadStatusReply(cut, 0x28);
            EXPECT_EQ(s == StatusReply::Accepted, f == &kStatusAccepted28 && n >= 4) << n;
        }
    }
}

TEST(HostileReplies, NumbersAndAddressesTypedIn)
{
    EXPECT_EQ(DecimalOf("  42abc"), 42);
    EXPECT_EQ(DecimalOf("-3"), -3);
    EXPECT_EQ(DecimalOf(""), 0);
    EXPECT_EQ(DecimalOf("x1"), 0);
    EXPECT_GT(DecimalOf("99999999999999999999"), 0);  // stops before it overflows
    EXPECT_EQ(AddressBytes("10.0.0.1"), (std::array<uint8_t, 4>{10, 0, 0, 1}));
    EXPECT_EQ(AddressBytes("10.0.0"), (std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(AddressBytes("256.1.1.1"), (std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
