// The simulated gateway's plain DeviceNet-side frames on TCP 18801: the second dialect's
// configuration transfer, mode query and switch, remote reset and run mode, the first dialect's
// run-mode query, and the first dialect's stored configuration as the browse reports it.
#include "sim_clients.h"

#include <functional>

using namespace devicenet_golden;
using namespace simtest;

namespace {

// Tests the simulated gateway's plain frames over one TCP link. Each test starts the simulator
// with its options and dialect, connects, then sends fixed request frames and compares the replies
// byte for byte with golden frames, or looks for the log lines the simulator wrote for a frame.
// exchange works only after start has connected the link. The parameterised suites vary the tail
// of the status replies, damage one byte of a request, or inject a fault into one reply. The last
// test writes first-dialect settings and finds them again in the UDP info reply and the deciphered
// browse report.
class Plain : public SimFixture {
protected:
    // Dialect 2 and no extra options unless given. The && means no connection is tried when the
    // simulator fails to start, and either failure gives false.
    bool start(std::vector<std::string> args = {}, int dialect = 2)
    {
        return StartSim(args, dialect) && link.Connect();
    }
    // When the send fails this returns an empty Frame, so a comparison with a golden reply fails
    // instead of reading bytes meant for another request.
    Frame exchange(const Frame& request, size_t replySize)
    {
        return link.Send(request) ? link.Read(replySize) : Frame{};
    }
    // The single connection of a test, used by exchange and by the direct Send and Read calls
    // alike.
    TcpLink link;
};

TEST_F(Plain, DefaultStateAnswersTheGoldenReplies)
{
    ASSERT_TRUE(start());
    EXPECT_EQ(exchange(kModeQuery3, 63), kModeReply);
    EXPECT_EQ(exchange(kModeQuery4, 63), kModeReply);
    EXPECT_FALSE(LogLine({"cmd=33", "len=4", "form=ok", "extra=00"}).empty());
    EXPECT_EQ(exchange(kModbusTcpQuery, 63), kModbusTcpReply);
    EXPECT_EQ(exchange(kScannerQuery, 12), kScannerReply2);
    EXPECT_EQ(exchange(kPageQuery, 230), kPageReply2);
    EXPECT_EQ(exchange(kRunModeQuery2, 5), kRunModeReply2);
    // Nothing more was sent than the replies.
    EXPECT_TRUE(link.ReadExpectingSilence(100).empty());
}

TEST_F(Plain, SlaveRoleAtStart)
{
    ASSERT_TRUE(start({"--mode", "adapter"}));
    EXPECT_EQ(exchange(kModeQuery3, 63), kModeReplySlave);
}

TEST_F(Plain, SlaveRoleReportedAsFF)
{
    ASSERT_TRUE(start({"--mode", "adapter", "--slave-role-byte", "FF"}));
    Frame expected = kModeReplySlave;
    // The role byte sits at offset 31 of the 63-byte mode reply, and the last byte is the Sum8 of
    // the 62 bytes before it. A changed role byte therefore needs its sum recomputed.
    expected[31] = 0xFF;
    expected[62] = Sum8(expected.data(), 62);
    EXPECT_EQ(exchange(kModeQuery3, 63), expected);
}

TEST_F(Plain, UploadReturnsWhatTheDownloadStored)
{
    ASSERT_TRUE(start());
    EXPECT_EQ(exchange(kModbusTcpDownload, 5), kStatusAccepted28);
    EXPECT_FALSE(LogLine({"cmd=28", "form=ok", "sum=zero"}).empty());
    EXPECT_EQ(exchange(kScannerWrite2, 5), kStatusAccepted1B);
    EXPECT_EQ(exchange(kPageWrite2, 5), kStatusAccepted1A);

    const Frame mode = exchange(kModeQuery3, 63);
    ASSERT_EQ(mode.size(), 63u);
    // Bytes 4 to 24 of the mode reply (21 bytes) must be the same span of the download just sent.
    EXPECT_EQ(Frame(mode.begin() + 4, mode.begin() + 25), Frame(kModbusTcpDownload.begin() + 4, kModbusTcpDownload.begin() + 25));
    EXPECT_EQ(mode[31], 0x00);  // still the scanner role
    EXPECT_EQ(mode[62], Sum8(mode.data(), 62));

    const Frame scanner = exchange(kScannerQuery, 12);
    ASSERT_EQ(scanner.size(), 12u);
    // The reply opens with the query's command 0x17, then the ten bytes that were written, then
    // the sum over the first eleven.
    EXPECT_EQ(scanner[0], 0x17);
    EXPECT_EQ(Frame(scanner.begin() + 1, scanner.begin() + 11), Frame(kScannerWrite2.begin() + 1, kScannerWrite2.begin() + 11));
    EXPECT_EQ(scanner[11], Sum8(scanner.data(), 11));

    const Frame page = exchange(kPageQuery, 230);
    ASSERT_EQ(page.size(), 230u);
    EXPECT_EQ(page[0], 0x16);
    EXPECT_EQ(Frame(page.begin() + 1, page.begin() + 229), Frame(kPageWrite2.begin() + 1, kPageWrite2.begin() + 229));
    EXPECT_EQ(page[229], Sum8(page.data(), 229));

    // The browse's gateway report carries the scanner settings and addresses now in force.
    ASSERT_TRUE(link.Send(kBrowseRequest2));
    // The report comes enciphered. Its bytes 13 to 20 carry scanner-write bytes 3 to 10, and bytes
    // 22 to 42 carry the 21 address bytes of the download.
    const Frame report = Decipher(link.ReadSecured(2));
    ASSERT_GE(report.size(), 43u);
    EXPECT_EQ(Frame(report.begin() + 13, report.begin() + 21), Frame(kScannerWrite2.begin() + 3, kScannerWrite2.begin() + 11));
    EXPECT_EQ(Frame(report.begin() + 22, report.begin() + 43), Frame(kModbusTcpDownload.begin() + 4, kModbusTcpDownload.begin() + 25));
}

TEST_F(Plain, RoleSwitchTakesEffectAfterTheReset)
{
    ASSERT_TRUE(start());
    EXPECT_EQ(exchange(kSlaveModeFrame, 5), kStatusAccepted34);
    EXPECT_FALSE(LogLine({"store=slave-mode", "role=1", "baud=2", "address=12", "in=16", "out=8"}).empty());
    // The role switch is only stored: before the reset the role byte still reads 0x00.
    EXPECT_EQ(exchange(kModeQuery3, 63)[31], 0x00);
    EXPECT_EQ(exchange(kRemoteReset, 4), kResetAccepted);
    const Frame mode = exchange(kModeQuery4, 63);
    ASSERT_EQ(mode.size(), 63u);
    EXPECT_EQ(mode[31], 0x01);
    // After the reset the reply holds the stored values from the log line: baud 2, a zero, then
    // address 12 (0x0C). At 36 to 39 come input 16 and output 8 as two-byte big-endian counts.
    EXPECT_EQ(Frame(mode.begin() + 28, mode.begin() + 31), (Frame{0x02, 0x00, 0x0C}));
    EXPECT_EQ(Frame(mode.begin() + 36, mode.begin() + 40), (Frame{0x00, 0x10, 0x00, 0x08}));

    // Back to the scanner role by the Modbus TCP settings with role 0, again after a reset.
    EXPECT_EQ(exchange(kModbusTcpDownload, 5), kStatusAccepted28);
    EXPECT_EQ(exchange(kRemoteReset, 4), kResetAccepted);
    EXPECT_EQ(exchange(kModeQuery3, 63)[31], 0x00);
    // The frame with the slave role and its sum switches too.
    EXPECT_EQ(exchange(kModbusTcpToSlave, 5), kStatusAccepted28);
    EXPECT_FALSE(LogLine({"cmd=28", "sum=ok"}).empty());
    EXPECT_EQ(exchange(kRemoteReset, 4), kResetAccepted);
    EXPECT_EQ(exchange(kModeQuery3, 63)[31], 0x01);
}

TEST_F(Plain, RefusedInTheCurrentMode)
{
    // As the expectations show, command 28 is refused every time, while the reset (35) is refused
    // only once.
    ASSERT_TRUE(start({"--refuse", "28", "--refuse", "35:1"}));
    EXPECT_EQ(exchange(kModbusTcpDownload, 5), kStatusRefused28);
    EXPECT_EQ(exchange(kModbusTcpDownload, 5), kStatusRefused28);
    EXPECT_EQ(exchange(kModeQuery3, 63), kModeReply);  // nothing stored
    EXPECT_EQ(exchange(kRemoteReset, 4), kResetRefused);
    // The second reset is accepted, since the refusal for 35 was used up by the first.
    EXPECT_EQ(exchange(kRemoteReset, 4), kResetAccepted);
    EXPECT_TRUE(link.ReadExpectingSilence(100).empty());
}

TEST_F(Plain, FirstDialectRunMode)
{
    ASSERT_TRUE(start({}, 1));
    EXPECT_EQ(exchange(kRunModeQuery1, 4), kRunModeReply1);
    EXPECT_FALSE(LogLine({"dialect=1", "cmd=06", "form=ok"}).empty());
}

TEST_F(Plain, FirstDialectRunModeRunning)
{
    ASSERT_TRUE(start({"--run-mode"}, 1));
    EXPECT_EQ(exchange(kRunModeQuery1, 4), kRunModeReply1Run);
}

// The forms of the command/length/status replies.
struct TailRow {
    // The value given to --status-tail, and also the test's name.
    const char* form;
    Frame accepted28;
    Frame reset;
};
void PrintTo(const TailRow& row, std::ostream* os) { *os << row.form; }
class StatusTail : public Plain, public ::testing::WithParamInterface<TailRow> {};

TEST_P(StatusTail, ShapesEveryStatusReply)
{
    ASSERT_TRUE(start({"--status-tail", GetParam().form}));
    ASSERT_TRUE(link.Send(kModbusTcpDownload));
    EXPECT_EQ(link.ReadReply(GetParam().accepted28.size()), GetParam().accepted28);
    ASSERT_TRUE(link.Send(kRemoteReset));
    EXPECT_EQ(link.ReadReply(GetParam().reset.size()), GetParam().reset);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, StatusTail,
    ::testing::Values(TailRow{"zero", {0x28, 0x00, 0x02, 0x00, 0x00}, {0x35, 0x00, 0x02, 0x00}},
                      TailRow{"sum", {0x28, 0x00, 0x02, 0x00, 0x2A}, {0x35, 0x00, 0x02, 0x00, 0x37}},
                      TailRow{"none", {0x28, 0x00, 0x02, 0x00}, {0x35, 0x00, 0x02, 0x00}}),
    [](const auto& info) { return std::string(info.param.form); });

TEST_F(Plain, ModeReplyWithoutItsSum)
{
    ASSERT_TRUE(start({"--mode-reply-tail", "zero"}));
    Frame expected = kModeReply;
    // Zero in place of the sum that normally closes the 63-byte reply.
    expected[62] = 0x00;
    EXPECT_EQ(exchange(kModeQuery3, 63), expected);
}

struct DamagedPlainRow {
    const char* name;
    Frame request;
    std::vector<std::string> logged;
};
void PrintTo(const DamagedPlainRow& row, std::ostream* os) { *os << row.name; }
class DamagedPlain : public Plain, public ::testing::WithParamInterface<DamagedPlainRow> {};

// Returns a copy with the byte at `at` replaced. `at` must be below f.size(), because operator[]
// does no bounds check.
Frame changed(const Frame& f, size_t at, uint8_t value)
{
    Frame c = f;
    c[at] = value;
    return c;
}

TEST_P(DamagedPlain, IsLoggedAndNotAnswered)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(link.Send(GetParam().request));
    // A damaged frame gets no reply within 150 ms. The next line shows the link still answers a
    // good request afterwards, so the damage did not disturb what follows.
    EXPECT_TRUE(link.ReadExpectingSilence(150).empty());
    EXPECT_FALSE(LogLine(GetParam().logged).empty());
    EXPECT_EQ(exchange(kScannerQuery, 12), kScannerReply2);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DamagedPlain,
    ::testing::Values(
        DamagedPlainRow{"ScannerWithWrongSum", changed(kScannerWrite2, 11, 0x00), {"cmd=1B", "form=ok", "sum=bad"}},
        DamagedPlainRow{"SlaveModeWithWrongSum", changed(kSlaveModeFrame, 62, 0x00), {"cmd=34", "sum=bad"}},
        DamagedPlainRow{"ModbusTcpWithWrongSum", changed(kModbusTcpToSlave, 52, 0x01), {"cmd=28", "sum=bad"}},
        DamagedPlainRow{"PageQueryWithWrongSum", changed(kPageQuery, 4, 0x00), {"cmd=16", "sum=bad"}},
        DamagedPlainRow{"ResetWithAnotherByte", changed(kRemoteReset, 3, 0x39), {"cmd=35", "form=bad"}},
        DamagedPlainRow{"ScannerQueryMisspelt", changed(kScannerQuery, 2, 0x18), {"cmd=17", "form=bad"}},
        DamagedPlainRow{"UnknownCommand", {0x77, 0x00, 0x00}, {"dialect=2", "unknown=77"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Plain, LengthThatFitsNoFrameDropsWhatCame)
{
    ASSERT_TRUE(start());
    // The length field 0x7FFF (32767) is larger than any frame of command 28. The simulator logs
    // it, drops the bytes it has, and answers the scanner query that follows as usual.
    ASSERT_TRUE(link.Send({0x28, 0x7F, 0xFF, 0x00}));
    EXPECT_FALSE(LogLine({"cmd=28", "error=bad-length"}).empty());
    EXPECT_EQ(exchange(kScannerQuery, 12), kScannerReply2);
}

// Faults on the plain replies.
struct PlainFaultRow {
    const char* name;
    std::vector<std::string> args;
    Frame request;
    size_t replySize;  // what the check expects: 0 for no reply
    // Runs on whatever ReadReply returned, including an empty frame.
    std::function<void(const Frame&)> check;
};
void PrintTo(const PlainFaultRow& row, std::ostream* os) { *os << row.name; }
class PlainFaults : public Plain, public ::testing::WithParamInterface<PlainFaultRow> {};

TEST_P(PlainFaults, ShapeTheReply)
{
    ASSERT_TRUE(start(GetParam().args));
    ASSERT_TRUE(link.Send(GetParam().request));
    GetParam().check(link.ReadReply(GetParam().replySize));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlainFaults,
    ::testing::Values(
        PlainFaultRow{"LieLength", {"--dn-fault", "lie-length:plain-33"}, kModeQuery3, 63,
                      [](const Frame& r) {
                          ASSERT_EQ(r.size(), 63u);
                          // The length byte claims 0x50, yet the frame is still 63 bytes and its
                          // sum still matches, so only the length lies.
                          EXPECT_EQ(r[2], 0x50);
                          EXPECT_EQ(r[62], Sum8(r.data(), 62));
                      }},
        PlainFaultRow{"LieCount", {"--dn-fault", "lie-count:plain-17"}, kScannerQuery, 12,
                      [](const Frame& r) {
                          ASSERT_EQ(r.size(), 12u);
                          // The count byte at offset 9 claims 12, while the sum is recomputed to
                          // match.
                          EXPECT_EQ(r[9], 12);
                          EXPECT_EQ(r[11], Sum8(r.data(), 11));
                      }},
        PlainFaultRow{"BadSum", {"--dn-fault", "bad-sum:plain-17"}, kScannerQuery, kScannerReply2.size(),
                      [](const Frame& r) { EXPECT_EQ(r, changed(kScannerReply2, 11, uint8_t(kScannerReply2[11] ^ 0xFF))); }},
        PlainFaultRow{"WrongCommand", {"--dn-fault", "wrong-cmd:plain-28"}, kModbusTcpDownload, 5,
                      [](const Frame& r) { EXPECT_EQ(r, (Frame{0x29, 0x00, 0x02, 0x00, 0x00})); }},
        PlainFaultRow{"Silence", {"--dn-fault", "silence:plain-35"}, kRemoteReset, 0,
                      [](const Frame& r) { EXPECT_TRUE(r.empty()); }},
        PlainFaultRow{"Short", {"--dn-fault", "short:plain-16"}, kPageQuery, 115,
                      [](const Frame& r) { EXPECT_EQ(r, Frame(kPageReply2.begin(), kPageReply2.begin() + 115)); }},
        PlainFaultRow{"Split", {"--dn-fault", "split:plain-17", "--split-gap", "2"}, kScannerQuery, kScannerReply2.size(),
                      [](const Frame& r) { EXPECT_EQ(r, kScannerReply2); }}),
    [](const auto& info) { return std::string(info.param.name); });

// First dialect: what the configuration service stores is what the browse reports of the gateway.
TEST_F(Plain, FirstDialectDownloadShowsInTheGatewaysReport)
{
    ASSERT_TRUE(start({}, 1));
    const Frame ethernet = {
        0x18,                    // command: write Ethernet parameters
        0x00, 0x28,              // length 32 + 8
        10, 0, 0, 5,             // IP address
        255, 255, 0, 0,          // subnet mask
        10, 0, 0, 1,             // gateway
        10, 0, 0, 2,             // DNS 1
        0, 0, 0, 0,              // DNS 2
        0x00, 0x10,              // input byte total
        0x00, 0x08,              // output byte total
        0, 0, 0, 0, 0, 0,        // MAC bytes
        0x00,                    // IP assignment: manual
        0x01,                    // one module
        0x00, 0x01,              // slot 1
        0x0B, 0xC8,              // ident 3016: 16 bytes in and out
        0x00, 0x00,              // input base
        0x00, 0x00,              // output base
        0x29,                    // sum with the length still zero
    };
    const Frame scanner = {
        0x1B,  // command: write scanner settings
        0x08,  // length
        0x02,  // 500 kbit/s
        0x05,  // I/O scan period
        0x0F,  // explicit packet timeout
        0x14,  // clear time
        0x07,  // node address 7
        0x00,  // mode byte
        0x02,  // two nodes
        0x00,  // input hold
        0x56,  // sum
    };
    ASSERT_TRUE(link.Send(ethernet));
    // Each configuration write is acknowledged with its command, a zero, and the command again.
    EXPECT_EQ(link.Read(3), (Frame{0x18, 0x00, 0x18}));
    ASSERT_TRUE(link.Send(scanner));
    EXPECT_EQ(link.Read(3), (Frame{0x1B, 0x00, 0x1B}));
    // Scanner settings with mode byte 0 leave the role as it was, also after a restart.
    ASSERT_TRUE(link.Send({0x50, 0x00, 0x50}));
    EXPECT_EQ(link.Read(3), (Frame{0x50, 0x00, 0x50}));
    // The UDP query on port 10002 gets exactly one 68-byte datagram. Its byte 64 gives the role.
    const auto info = UdpExchange({0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00}, "127.0.0.1", 10002);
    ASSERT_EQ(info.size(), 1u);
    ASSERT_EQ(info[0].bytes.size(), 68u);
    EXPECT_EQ(info[0].bytes[64], 0x00);  // scanner
    ASSERT_TRUE(link.Send(kBrowseRequest1));
    Frame report;
    // One enciphered report comes for each address from 0 to 7. The loop keeps the last one, for
    // address 7, which the scanner frame gave the gateway.
    for (int mac = 0; mac <= 7; ++mac)
        report = link.ReadSecured(1);
    const Frame p = Decipher(report);
    ASSERT_GE(p.size(), 61u);
    // The fourth byte matches node address 7 from the scanner frame.
    EXPECT_EQ(Frame(p.begin(), p.begin() + 5), (Frame{0x00, 0x3B, 0x01, 0x07, 0x00}));
    // Eight bytes from the baud rate through the input hold, in the order they were written.
    EXPECT_EQ(Frame(p.begin() + 13, p.begin() + 21), Frame(scanner.begin() + 2, scanner.begin() + 10));
    // The 40 data bytes of the Ethernet write, from after its length field to before its sum,
    // appear unchanged at offsets 21 to 60.
    EXPECT_EQ(Frame(p.begin() + 21, p.begin() + 61), Frame(ethernet.begin() + 3, ethernet.end() - 1));
}

}  // namespace
