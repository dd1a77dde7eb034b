// The simulated gateway's enciphered frames on TCP 18801, both dialects, on loopback inside a
// network namespace of the test's own: golden requests get golden replies, the browse reports
// every address, damaged requests are logged and not answered, and every fault switch and reply
// form does what it says.
#include "sim_clients.h"

#include <chrono>
#include <functional>
#include <thread>

using namespace devicenet_golden;
using namespace simtest;

namespace {

// Parameterised over the dialect, which is 1 or 2 as instantiated below. Both the simulator start
// and the TCP connect must succeed before a test may use link.
class Secured : public SimFixture, public ::testing::WithParamInterface<int> {
protected:
    // The value is 1 or 2, never 0, so callers subtract one to index the two-slot arrays in
    // GoldenPair.
    int dialect() const { return GetParam(); }
    bool start(std::vector<std::string> args = {}) { return StartSim(args, dialect()) && link.Connect(); }
    // If the send fails, no read is attempted and an empty Frame comes back. An empty Frame never
    // equals a golden reply, so the expectation fails visibly instead of reading stale bytes.
    Frame exchange(const Frame& request)
    {
        return link.Send(request) ? link.ReadSecured(dialect()) : Frame{};
    }
    TcpLink link;
};

// Holds one golden exchange. request and reply are indexed by dialect minus one. replyPlain is the
// single plaintext that both dialects' enciphered replies must decipher to.
struct GoldenPair {
    const char* name;
    const Frame* request[2];
    const Frame* reply[2];
    const Frame* replyPlain;
};

// The two poll-output rows share one reply. A 12-byte output request must be answered exactly like
// the shorter one.
const GoldenPair kGolden[] = {
    {"poll input", {&kPollInputRequest1, &kPollInputRequest2}, {&kPollInputReply1, &kPollInputReply2}, &kPollInputReplyPlain},
    {"change of state", {&kCosInputRequest1, &kCosInputRequest2}, {&kCosInputReply1, &kCosInputReply2}, &kCosInputReplyPlain},
    {"poll output", {&kPollOutputRequest1, &kPollOutputRequest2}, {&kPollOutputReply1, &kPollOutputReply2}, &kPollOutputReplyPlain},
    {"poll output of 12 bytes", {&kPollOutput12Request1, &kPollOutput12Request2}, {&kPollOutputReply1, &kPollOutputReply2}, &kPollOutputReplyPlain},
    {"read name", {&kReadNameRequest1, &kReadNameRequest2}, {&kReadNameReply1, &kReadNameReply2}, &kReadNameReplyPlain},
    {"read refused", {&kReadRefusedRequest1, &kReadRefusedRequest2}, {&kReadRefusedReply1, &kReadRefusedReply2}, &kReadRefusedReplyPlain},
    {"write", {&kWriteRequest1, &kWriteRequest2}, {&kWriteReply1, &kWriteReply2}, &kWriteReplyPlain},
    {"I/O length", {&kIoLengthRequest1, &kIoLengthRequest2}, {&kIoLengthReply1, &kIoLengthReply2}, &kIoLengthReplyPlain},
    {"save scan list", {&kSaveScanListRequest1, &kSaveScanListRequest2}, {&kSaveScanListReply1, &kSaveScanListReply2}, &kSaveScanListReplyPlain},
};

TEST_P(Secured, GoldenRequestsGetGoldenReplies)
{
    ASSERT_TRUE(start());
    // Dialect 1 maps to slot 0 and dialect 2 maps to slot 1.
    const int d = dialect() - 1;
    for (const GoldenPair& g : kGolden) {
        // Adds the row name to any failure inside this iteration, so a mismatch names the exchange
        // that broke.
        SCOPED_TRACE(g.name);
        EXPECT_EQ(exchange(*g.request[d]), *g.reply[d]);
        // The golden reply carries the golden plaintext.
        EXPECT_EQ(Decipher(*g.reply[d]), *g.replyPlain);
    }
    // A write of 6 bytes fills two blocks and is answered with what was written.
    const Frame reply = exchange(dialect() == 1 ? kWrite6Request1 : kWrite6Request2);
    // The expected plaintext is 16 bytes: four leading bytes, the six written bytes 1..6, then six
    // zero bytes of padding.
    EXPECT_EQ(Decipher(reply), (Frame{0x00, 0x08, 0x90, 0x06, 1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0}));
    // Each request was logged as it came, checked whole.
    EXPECT_FALSE(LogLine({"proto=sec", "cmd=07", "len=ok", "sum=ok", "cipher=ok", "pl=15", "params=ok",
                          "plain=07050C0102030405060708090A0B0C"})
                     .empty());
    // Beside the framing checks, each request also yields one action line that carries the decoded
    // fields.
    EXPECT_FALSE(LogLine({"action=poll-output", "mac=5", "count=3", "status=4", "data=112233"}).empty());
    EXPECT_FALSE(LogLine({"action=write-attribute", "mac=5", "path=15/1/1", "result=ok"}).empty());
    // Ten is the count of requests this test sends: the nine golden rows plus the 6-byte write,
    // each tagged with the running dialect.
    EXPECT_TRUE(sim.LogLines({"proto=sec", "dialect=" + std::to_string(dialect())}).size() >= 10);
}

// Splits a browse's bytes into its frames (by LEN).
std::vector<Frame> splitFrames(const Frame& all, int dialect)
{
    // LEN is big-endian in bytes 1 and 2. Dialect 2 counts one byte more than dialect 1 for the
    // same frame. For example, 16 bytes of ciphertext at offsets 3..18 plus the sum at 19 carry
    // LEN 16 in dialect 1 and LEN 17 (0x0011) in dialect 2. Both give a 20-byte frame.
    std::vector<Frame> out;
    size_t at = 0;
    // Three bytes are needed to read a LEN. Trailing bytes shorter than a header are ignored.
    while (at + 3 <= all.size()) {
        const size_t len = (size_t(all[at + 1]) << 8) | all[at + 2];
        const size_t size = 3 + (dialect == 2 ? len : len + 1);
        // A last frame cut short is dropped rather than returned partial. A short read therefore
        // shows up as a smaller count, which the callers assert on.
        if (at + size > all.size())
            break;
        out.emplace_back(all.begin() + long(at), all.begin() + long(at + size));
        at += size;
    }
    return out;
}

// A browse answers one request with 65 frames: one report for each address 0..63, then the end
// frame.
TEST_P(Secured, BrowseReportsEveryAddressThenTheEnd)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(link.Send(dialect() == 1 ? kBrowseRequest1 : kBrowseRequest2));
    // The read stops after 65 frames' worth of bytes. splitFrames then cuts those bytes apart
    // using each frame's LEN.
    const std::vector<Frame> frames = splitFrames(link.ReadSecuredFrames(dialect(), 65), dialect());
    ASSERT_EQ(frames.size(), 65u);
    const bool one = dialect() == 1;
    // Frame 0 is the gateway's own report, frame 1 an empty address, frame 3 a device and frame 9
    // a node in no scan list. The last frame is the end frame.
    EXPECT_EQ(frames[0], one ? kGatewayReport1 : kGatewayReport2);
    EXPECT_EQ(Decipher(frames[0]), one ? kGatewayReport1Plain : kGatewayReport2Plain);
    EXPECT_EQ(frames[1], one ? kEmptyReport1 : kEmptyReport2);
    EXPECT_EQ(frames[3], one ? kSlaveReport1 : kSlaveReport2);
    EXPECT_EQ(Decipher(frames[3]), kSlaveReportPlain);
    EXPECT_EQ(frames[9], one ? kUnlistedReport1 : kUnlistedReport2);
    EXPECT_EQ(frames[64], one ? kBrowseEnd1 : kBrowseEnd2);
    // Every address is reported in order: a device at 0, 3, 5 and 9, none elsewhere.
    for (int mac = 0; mac < 64; ++mac) {
        // In every report's plaintext, byte 3 is the address it covers and byte 4 tells whether a
        // device answers there. The loop asserts the size first so that those indexes stay in
        // range.
        const Frame p = Decipher(frames[size_t(mac)]);
        ASSERT_GE(p.size(), 5u);
        EXPECT_EQ(p[2], 0x01);
        EXPECT_EQ(p[3], mac);
        EXPECT_EQ(p[4], (mac == 0 || mac == 3 || mac == 5 || mac == 9) ? 0x00 : 0xFF) << mac;
    }
    // nodes=4 matches the four addresses found present above: 0, 3, 5 and 9.
    EXPECT_FALSE(LogLine({"action=browse", "scanner=0", "baud=2", "gateway=0", "reports=64", "nodes=4"}).empty());
}

// Names the instances Dialect1 and Dialect2, so a failure shows which framing broke.
INSTANTIATE_TEST_SUITE_P(Dialects, Secured, ::testing::Values(1, 2),
                         [](const auto& info) { return "Dialect" + std::to_string(info.param); });

// Has the same start and link as Secured, but always runs dialect 1. The tests below compare
// against the dialect-1 goldens.
class SecuredFirst : public SimFixture {
protected:
    bool start(std::vector<std::string> args = {}) { return StartSim(args, 1) && link.Connect(); }
    TcpLink link;
};

// A damaged request gets no answer; the next good request is answered as the first thing on the
// connection, and the log names what was wrong.
struct DamagedRow {
    const char* name;
    Frame request;
    std::vector<std::string> logged;
};
// Makes gtest print a row by its name rather than dumping the frame bytes.
void PrintTo(const DamagedRow& row, std::ostream* os) { *os << row.name; }

class DamagedRequests : public SecuredFirst, public ::testing::WithParamInterface<DamagedRow> {};

// The good request follows straight after the damaged one on the same connection. The golden reply
// must be the first thing read, which proves the damaged request produced no bytes and left the
// parser in step.
TEST_P(DamagedRequests, AreLoggedAndNotAnswered)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(link.Send(GetParam().request));
    ASSERT_TRUE(link.Send(kPollInputRequest1));
    EXPECT_EQ(link.ReadSecured(1), kPollInputReply1);
    EXPECT_FALSE(LogLine(GetParam().logged).empty());
}

// Takes the frame by value, so the golden constant it was copied from stays unchanged.
Frame withByte(Frame f, size_t at, uint8_t value)
{
    f[at] = value;
    return f;
}

// A key and vector pair unlike the simulator's default. A request sealed with it cannot be
// deciphered and shows up only as cipher=bad.
const Key kOtherKey = {{'A', 'n', 'o', 't', 'h', 'e', 'r', 'K', 'e', 'y', 'O', 'f', 'S', 'i', 'x', '!'},
                       {0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78, 0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0}};

// WrongSum zeroes byte 19, the sum. SecondDialectLen sends a dialect-2 frame to a dialect-1
// gateway. NonzeroPadding has PL 2, so the bytes after 06 05 are padding, yet one of them is 01.
// PlBeyondTheBlock claims PL 15: the two leading bytes plus 15 make 17, more than the single
// 16-byte block sealed. ABlockTooMany seals 17 bytes, so two blocks are sent where PL 2 needs one.
// CountWithoutItsData claims a count of 3 but carries two data bytes.
INSTANTIATE_TEST_SUITE_P(
    Rows, DamagedRequests,
    ::testing::Values(
        DamagedRow{"WrongSum", withByte(kPollInputRequest1, 19, 0x00), {"sum=bad", "cmd=06"}},
        DamagedRow{"SecondDialectLen", kPollInputRequest2, {"len-field=0011", "len=bad"}},
        DamagedRow{"NonzeroPadding", Seal({0x00, 0x02, 0x06, 0x05, 0x00, 0x01}, 1), {"cipher=bad:padding"}},
        DamagedRow{"PlBeyondTheBlock", Seal({0x00, 0x0F, 0x06, 0x05}, 1), {"cipher=bad:pl-range"}},
        DamagedRow{"ABlockTooMany", Seal(Frame{0x00, 0x02, 0x06, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1),
                   {"cipher=bad:extra-blocks"}},
        DamagedRow{"CountWithoutItsData", Seal({0x00, 0x05, 0x07, 0x05, 0x03, 0x11, 0x22}, 1), {"cmd=07", "params=bad"}},
        DamagedRow{"UnknownCommand", Seal({0x00, 0x01, 0x42}, 1), {"cmd=42", "params=unknown"}},
        DamagedRow{"AnotherKey", Seal({0x00, 0x02, 0x06, 0x05}, 1, kOtherKey), {"proto=sec", "cipher=bad"}}),
    [](const auto& info) { return std::string(info.param.name); });

// LEN 5 fits neither dialect's framing. The bytes are logged and dropped, no reply is sent, and
// the same connection must still answer a good request afterwards.
TEST_F(SecuredFirst, ALenOfNoDialectDropsWhatCameAndTheLinkGoesOn)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(link.Send({0x0D, 0x00, 0x05, 0x01, 0x02}));
    EXPECT_TRUE(link.ReadExpectingSilence(200).empty());
    EXPECT_FALSE(LogLine({"proto=sec", "error=bad-len", "len-field=0005"}).empty());
    ASSERT_TRUE(link.Send(kIoLengthRequest1));
    EXPECT_EQ(link.ReadSecured(1), kIoLengthReply1);
}

TEST_F(SecuredFirst, ARequestInPiecesIsJoined)
{
    ASSERT_TRUE(start());
    const Frame& q = kReadNameRequest1;
    for (size_t at : {0, 2, 9}) {
        // Cuts the request into three pieces: [0,2), [2,9) and [9,end). The first piece does not
        // even complete the 3-byte header.
        const size_t end = at == 9 ? q.size() : at == 0 ? 2 : 9;
        ASSERT_TRUE(link.Send(Frame(q.begin() + long(at), q.begin() + long(end))));
        // Time passes on purpose: each piece reaches the gateway on its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_EQ(link.ReadSecured(1), kReadNameReply1);
}

// Each fault switch on the poll input reply.
struct FaultRow {
    const char* name;
    std::vector<std::string> args;
    std::function<void(TcpLink&, SimGatewayProcess&)> check;
};
void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

class Faults : public SecuredFirst, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(Faults, ShapeTheReply)
{
    ASSERT_TRUE(start(GetParam().args));
    ASSERT_TRUE(link.Send(kPollInputRequest1));
    GetParam().check(link, sim);
}

// Copies the dialect-1 poll input reply and applies one edit, so each row states only how it
// differs from the golden reply.
Frame golden(std::function<void(Frame&)> change)
{
    Frame f = kPollInputReply1;
    change(f);
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Faults,
    ::testing::Values(
        FaultRow{"Silence", {"--dn-fault", "silence:sec-06"},
                 [](TcpLink& l, SimGatewayProcess&) { EXPECT_TRUE(l.ReadExpectingSilence(300).empty()); }},
        FaultRow{"Short", {"--dn-fault", "short:sec-06"},
                 [](TcpLink& l, SimGatewayProcess&) {
                     // Only the first 10 bytes arrive. ReadReply asks for exactly that many,
                     // because a secured read would wait for a whole frame.
                     EXPECT_EQ(l.ReadReply(10), Frame(kPollInputReply1.begin(), kPollInputReply1.begin() + 10));
                 }},
        FaultRow{"Split", {"--dn-fault", "split:sec-06", "--split-gap", "5"},
                 [](TcpLink& l, SimGatewayProcess& s) {
                     // Although the reply is sent in pieces 5 ms apart, it reassembles into the
                     // exact golden frame. The log shows that the split really happened.
                     EXPECT_EQ(l.ReadSecured(1), kPollInputReply1);
                     EXPECT_TRUE(s.WaitForLog({"reply=06", "fault=split"}));
                 }},
        FaultRow{"BadSum", {"--dn-fault", "bad-sum:sec-06"},
                 [](TcpLink& l, SimGatewayProcess&) {
                     // The sum byte at offset 19 arrives inverted. All other bytes match the
                     // golden reply.
                     EXPECT_EQ(l.ReadSecured(1), golden([](Frame& f) { f[19] ^= 0xFF; }));
                 }},
        FaultRow{"BadCipher", {"--dn-fault", "bad-cipher:sec-06"},
                 [](TcpLink& l, SimGatewayProcess&) {
                     // The first ciphertext byte damaged; the sum still covers what was sent.
                     EXPECT_EQ(l.ReadSecured(1), golden([](Frame& f) {
                                   // The sum is recomputed over bytes 0..18 after the ciphertext
                                   // is damaged, so the frame stays well-formed and only
                                   // deciphering fails.
                                   f[3] ^= 0x5A;
                                   f[19] = Sum8(f.data(), 19);
                               }));
                 }},
        FaultRow{"LieLength", {"--dn-fault", "lie-length:sec-06"},
                 [](TcpLink& l, SimGatewayProcess&) {
                     EXPECT_EQ(l.ReadReply(kPollInputReply1.size()), golden([](Frame& f) {
                                   // The LEN low byte says 0x20 although 16 bytes of ciphertext
                                   // follow, and the sum is recomputed. The read asks for the true
                                   // size, because framing by LEN would wait for bytes that never
                                   // come.
                                   f[2] = 0x20;
                                   f[19] = Sum8(f.data(), 19);
                               }));
                 }},
        FaultRow{"LiePl", {"--dn-fault", "lie-pl:sec-06"},
                 [](TcpLink& l, SimGatewayProcess&) {
                     // The reply is still one 16-byte block, so the PL in byte 1 claims more than
                     // the block can hold.
                     const Frame p = Decipher(l.ReadSecured(1));
                     ASSERT_EQ(p.size(), 16u);
                     EXPECT_EQ(p[1], 0x1E);  // PL 30 in 16 bytes
                 }},
        FaultRow{"LieCount", {"--dn-fault", "lie-count:sec-06"},
                 [](TcpLink& l, SimGatewayProcess&) {
                     // The count byte reads 0x0D while only the three data bytes 0A 0B 0C follow.
                     EXPECT_EQ(Decipher(l.ReadSecured(1)),
                               (Frame{0x00, 0x06, 0x06, 0x05, 0x0D, 0x0A, 0x0B, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0}));
                 }},
        FaultRow{"WrongCommand", {"--dn-fault", "wrong-cmd:sec-06"},
                 [](TcpLink& l, SimGatewayProcess&) { EXPECT_EQ(Decipher(l.ReadSecured(1))[2], 0x07); }},
        FaultRow{"Noise", {"--dn-fault", "noise:sec-06"},
                 [](TcpLink& l, SimGatewayProcess&) {
                     // Three extra bytes come before an otherwise untouched golden reply. The read
                     // size includes them.
                     Frame expected = {0x00, 0x55, 0xFD};
                     expected.insert(expected.end(), kPollInputReply1.begin(), kPollInputReply1.end());
                     EXPECT_EQ(l.ReadReply(expected.size()), expected);
                 }},
        FaultRow{"Close", {"--dn-fault", "close:sec-06"},
                 [](TcpLink& l, SimGatewayProcess&) { EXPECT_TRUE(l.PeerGone()); }},
        FaultRow{"OnlyTheSecondRequest", {"--dn-fault", "silence:sec-06:2"},
                 [](TcpLink& l, SimGatewayProcess&) {
                     // The ":2" suffix limits the fault to the second matching request. The first
                     // and third identical requests are answered normally.
                     EXPECT_EQ(l.ReadSecured(1), kPollInputReply1);
                     ASSERT_TRUE(l.Send(kPollInputRequest1));
                     EXPECT_TRUE(l.ReadExpectingSilence(300).empty());
                     ASSERT_TRUE(l.Send(kPollInputRequest1));
                     EXPECT_EQ(l.ReadSecured(1), kPollInputReply1);
                 }},
        FaultRow{"OtherCommandsUntouched", {"--dn-fault", "bad-sum:sec-08"},
                 [](TcpLink& l, SimGatewayProcess&) { EXPECT_EQ(l.ReadSecured(1), kPollInputReply1); }},
        FaultRow{"DropAtTheSecondRequest", {"--drop-at", "2"},
                 [](TcpLink& l, SimGatewayProcess& s) {
                     // The first request is answered. The connection is dropped when the second
                     // request arrives, and the log records it as request number 2.
                     EXPECT_EQ(l.ReadSecured(1), kPollInputReply1);
                     ASSERT_TRUE(l.Send(kPollInputRequest1));
                     EXPECT_TRUE(l.PeerGone());
                     EXPECT_TRUE(s.WaitForLog({"proto=sec", "n=2", "action=drop"}));
                 }},
        FaultRow{"SumOverTheCiphertext", {"--sec-sum", "cipher"},
                 [](TcpLink& l, SimGatewayProcess&) {
                     // With the cipher mode, the sum covers only the 16 ciphertext bytes at offset
                     // 3, not the three header bytes.
                     EXPECT_EQ(l.ReadSecured(1), golden([](Frame& f) { f[19] = Sum8(f.data() + 3, 16); }));
                 }},
        FaultRow{"SumZero", {"--sec-sum", "zero"},
                 [](TcpLink& l, SimGatewayProcess&) { EXPECT_EQ(l.ReadSecured(1), golden([](Frame& f) { f[19] = 0; })); }},
        FaultRow{"LenAsTheSecondDialect", {"--sec-len", "cipher+1"},
                 [](TcpLink& l, SimGatewayProcess&) { EXPECT_EQ(l.ReadReply(kPollInputReply2.size()), kPollInputReply2); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Faults and forms in the browse stream.
TEST_F(SecuredFirst, BrowseFaultsHitTheirReportOnly)
{
    // On report frames, the fault suffix picks the report index. Here it damages report 3's sum
    // and alters report 0 twice. Full form changes the size of the short reports.
    ASSERT_TRUE(start({"--dn-fault", "bad-sum:sec-01:3", "--dn-fault", "wrong-cmd:sec-01:0", "--dn-fault",
                       "lie-count:sec-01:0", "--report-form", "full"}));
    ASSERT_TRUE(link.Send(kBrowseRequest1));
    const std::vector<Frame> frames = splitFrames(link.ReadSecuredFrames(1, 65), 1);
    ASSERT_EQ(frames.size(), 65u);
    Frame badSum = kSlaveReport1;
    // The sum is the last byte of the frame, so only report 3's final byte differs from its
    // golden.
    badSum.back() ^= 0xFF;
    EXPECT_EQ(frames[3], badSum);
    EXPECT_EQ(Decipher(frames[0])[2], 0x00);   // the gateway's report with command 00
    EXPECT_EQ(Decipher(frames[0])[52], 0x05);  // and 5 modules that it does not carry
    // Full form: an empty address and a node in no scan list padded to a whole node report.
    EXPECT_EQ(Decipher(frames[1]).size(), 80u);
    EXPECT_EQ(Decipher(frames[1])[1], 76);
    EXPECT_EQ(Decipher(frames[9])[1], 76);
    EXPECT_EQ(frames[64], kBrowseEnd1);
}

TEST_F(SecuredFirst, ANodeReportWithAnotherStatus)
{
    // Only node 12's report changes. Its plaintext bytes 2..4 must read 01, the address 0x0C (12),
    // and the given status 07.
    ASSERT_TRUE(start({"--dn-node", "mac=12,report-status=07"}));
    ASSERT_TRUE(link.Send(kBrowseRequest1));
    const std::vector<Frame> frames = splitFrames(link.ReadSecuredFrames(1, 65), 1);
    ASSERT_EQ(frames.size(), 65u);
    const Frame p = Decipher(frames[12]);
    EXPECT_EQ(Frame(p.begin() + 2, p.begin() + 5), (Frame{0x01, 0x0C, 0x07}));
}

TEST_F(SecuredFirst, BrowseClosedAtAReport)
{
    // The connection closes when report 5 is due, so reports 0..4 arrive and the read ends early.
    ASSERT_TRUE(start({"--dn-fault", "close:sec-01:5"}));
    ASSERT_TRUE(link.Send(kBrowseRequest1));
    // Read as a whole browse would be: the close ends the read.
    const std::vector<Frame> frames = splitFrames(link.ReadSecuredFrames(1, 65), 1);
    EXPECT_EQ(frames.size(), 5u);
    EXPECT_TRUE(link.PeerGone());
}

TEST_F(SecuredFirst, BrowseWithoutItsEnd)
{
    // Silencing sec-99 removes only the end frame. All 64 reports still arrive, the last of them a
    // report.
    ASSERT_TRUE(start({"--dn-fault", "silence:sec-99"}));
    ASSERT_TRUE(link.Send(kBrowseRequest1));
    const std::vector<Frame> frames = splitFrames(link.ReadSecuredFrames(1, 64), 1);
    ASSERT_EQ(frames.size(), 64u);
    EXPECT_EQ(Decipher(frames[63])[2], 0x01);
}

TEST_F(SecuredFirst, ClosedAfterTheEndWhenAsked)
{
    // The full browse, end frame included, arrives before the connection is closed.
    ASSERT_TRUE(start({"--after-end", "close"}));
    ASSERT_TRUE(link.Send(kBrowseRequest1));
    const std::vector<Frame> frames = splitFrames(link.ReadSecuredFrames(1, 65), 1);
    ASSERT_EQ(frames.size(), 65u);
    EXPECT_EQ(frames[64], kBrowseEnd1);
    EXPECT_TRUE(link.PeerGone());
}

TEST_F(SecuredFirst, SlowBrowsePausesBeforeEachReportAndAGoodbyeEndsIt)
{
    // 200 ms before each report: the whole browse (64 reports and the end) takes some 13 s.
    ASSERT_TRUE(start({"--browse-delay", "200"}));
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(link.Send(kBrowseRequest1));
    const Frame first = link.ReadSecured(1);
    EXPECT_EQ(first, kGatewayReport1);
    // The first report waits out the 200 ms pause. The bound sits 50 ms lower to leave room for
    // timer slack.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(150));
    // Early in the browse (a few more reports have come), the goodbye stops the reports still to
    // come; nothing is answered to it. What follows it is read until the link has been quiet for
    // three of the pauses: a browse that went on would keep it busy to its end report.
    size_t before = 0;
    // Reads four more reports one at a time. The goodbye is then sent while most of the browse is
    // still pending.
    while (before < 4 && !link.ReadSecured(1).empty())
        ++before;
    ASSERT_EQ(before, 4u);
    ASSERT_TRUE(link.Send(kGoodbyeRequest1));
    // 600 ms is three of the 200 ms pauses. A browse that kept going would deliver a report within
    // each window and keep the read alive.
    const std::vector<Frame> rest = splitFrames(link.ReadExpectingSilence(600), 1);
    // The first report, the four counted ones and any stragglers must together fall short of the
    // full 65 frames.
    EXPECT_LT(1 + before + rest.size(), 65u);
    for (const Frame& f : rest)
        EXPECT_NE(f, kBrowseEnd1);
    EXPECT_FALSE(LogLine({"proto=sec", "action=goodbye"}).empty());
}

TEST_F(SecuredFirst, GoodbyeClosesWhenAsked)
{
    ASSERT_TRUE(start({"--goodbye", "close"}));
    ASSERT_TRUE(link.Send(kGoodbyeRequest1));
    EXPECT_TRUE(link.PeerGone());
}

TEST_F(SecuredFirst, SaveScanListCanGoUnanswered)
{
    ASSERT_TRUE(start({"--save-reply", "none"}));
    ASSERT_TRUE(link.Send(kSaveScanListRequest1));
    EXPECT_TRUE(link.ReadExpectingSilence(300).empty());
    EXPECT_FALSE(LogLine({"action=save-scan-list"}).empty());
}

TEST_F(SecuredFirst, WriteReplyWithoutData)
{
    ASSERT_TRUE(start({"--write-reply", "empty"}));
    ASSERT_TRUE(link.Send(kWriteRequest1));
    // With the empty form, PL is 2 and the plaintext holds only the two bytes after it, then zero
    // padding up to one block.
    EXPECT_EQ(Decipher(link.ReadSecured(1)), (Frame{0x00, 0x02, 0x90, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SecuredFirst, AnotherKeyAndVectorByOption)
{
    // The same key and vector as the hex passed to the options below. The test seals with it and
    // deciphers with it.
    const Key other = {{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF},
                       {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};
    ASSERT_TRUE(start({"--aes-key", "hex:00112233445566778899AABBCCDDEEFF", "--aes-iv",
                       "0102030405060708090A0B0C0D0E0F10"}));
    // The default pair is not understood any more.
    ASSERT_TRUE(link.Send(kPollInputRequest1));
    // Requests sealed with the default pair are now undecipherable and get no reply.
    EXPECT_TRUE(link.ReadExpectingSilence(200).empty());
    ASSERT_TRUE(link.Send(Seal({0x00, 0x02, 0x06, 0x05}, 1, other)));
    EXPECT_EQ(Decipher(link.ReadSecured(1), other), kPollInputReplyPlain);
    // The log tells that another key is in use, never the key.
    EXPECT_FALSE(LogLine({"proto=devicenet", "key=custom"}).empty());
    // Searches the whole log for a leading part of the key hex and of the vector hex, so a partial
    // leak also fails the test.
    EXPECT_EQ(sim.Log().find("00112233445566778899"), std::string::npos);
    EXPECT_EQ(sim.Log().find("0102030405060708090A"), std::string::npos);
}

// The network given on the command line is checked before the gateway reports ready.
struct BadNetworkRow {
    const char* name;
    std::vector<std::string> args;
};
void PrintTo(const BadNetworkRow& row, std::ostream* os) { *os << row.name; }
// Has no fixture, because each row only needs the start to fail. No link is opened.
class BadNetwork : public ::testing::TestWithParam<BadNetworkRow> {};

// Places a node at every address 0..63, which leaves no address free. The 63-node test below
// starts at 1 and is accepted.
std::vector<std::string> sixtyFourNodes()
{
    std::vector<std::string> args;
    for (int mac = 0; mac < 64; ++mac)
        args.insert(args.end(), {"--dn-node", "mac=" + std::to_string(mac)});
    return args;
}

TEST_P(BadNetwork, IsRefusedAtStart)
{
    SimGatewayProcess sim;
    // Start must report failure for each of these command lines.
    EXPECT_FALSE(sim.Start(GetParam().args));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BadNetwork,
    ::testing::Values(BadNetworkRow{"TwoNodesAtOneAddress", {"--dn-node", "mac=4", "--dn-node", "mac=4"}},
                      BadNetworkRow{"NodeAtTheGatewaysAddress", {"--dn-gateway", "address=7", "--dn-node", "mac=7"}},
                      BadNetworkRow{"SixtyFourNodes", sixtyFourNodes()},
                      BadNetworkRow{"MacBeyond63", {"--dn-node", "mac=64"}},
                      BadNetworkRow{"UnknownKey", {"--dn-node", "mac=4,colour=red"}},
                      BadNetworkRow{"ConnectionWithoutStart", {"--dn-node", "mac=4,poll-in=4"}},
                      BadNetworkRow{"MissingFile", {"--dn-net", "/nonexistent/network.txt"}},
                      BadNetworkRow{"ShortKey", {"--aes-key", "tooshort"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkLimit, SixtyThreeNodesAreReportedWithTheGateway)
{
    SimGatewayProcess sim;
    std::vector<std::string> args;
    // Nodes fill addresses 1..63, and the gateway's report takes address 0. Each node gets its own
    // poll-in value.
    for (int mac = 1; mac < 64; ++mac)
        args.insert(args.end(), {"--dn-node", "mac=" + std::to_string(mac) + ",poll-in=2@" + std::to_string(2 * mac)});
    ASSERT_TRUE(sim.Start(args));
    TcpLink link;
    ASSERT_TRUE(link.Connect());
    ASSERT_TRUE(link.Send(kBrowseRequest1));
    std::vector<Frame> frames;
    // Reads frame by frame and stops at an empty read, so a short browse fails the size assertion
    // instead of blocking.
    while (frames.size() < 65) {
        Frame f = link.ReadSecured(1);
        if (f.empty())
            break;
        frames.push_back(std::move(f));
    }
    ASSERT_EQ(frames.size(), 65u);
    for (int mac = 0; mac < 64; ++mac)
        EXPECT_EQ(Decipher(frames[size_t(mac)])[4], 0x00) << mac;
}

}  // namespace
