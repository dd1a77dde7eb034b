// The simulated gateway's serial line over a pseudo-terminal: golden requests get golden replies,
// the browse reports every address, noise is skipped, the line settings are logged, and the fault
// switches and reply forms shape the replies.
#include "sim_clients.h"

#include <functional>
#include <map>

using namespace devicenet_golden;
using namespace simtest;

namespace {

// start passes raw to OpenPty. Passing false leaves the slave's line settings as the simulator set
// them.
class Serial : public SimFixture {
protected:
    bool start(std::vector<std::string> args = {}, bool raw = true)
    {
        std::string path;
        return StartSimWithSerial(args, &path) && line.OpenPty(path, raw);
    }
    // The request and its reply of replySize bytes (and whatever more came right after it).
    Frame exchange(const Frame& request, size_t replySize)
    {
        // On a failed send no read is attempted and an empty Frame is returned. ReadReply collects
        // replySize bytes and may return more if more came right behind them.
        return line.Send(request) ? line.ReadReply(replySize) : Frame{};
    }
    // The request, and nothing came back for a while.
    bool unanswered(const Frame& request) { return line.Send(request) && line.ReadExpectingSilence(150).empty(); }
    PtyLink line;
};

// A whole browse on the line: 4 node reports of 14 bytes, 60 empty addresses of 6, the end of 3.
constexpr size_t kBrowseBytes = 4 * 14 + 60 * 6 + 3;

TEST_F(Serial, GoldenRequestsGetGoldenReplies)
{
    ASSERT_TRUE(start());
    const std::pair<const Frame*, const Frame*> pairs[] = {
        {&kSerialDeviceTypeQuery, &kSerialDeviceTypeReply}, {&kSerialPollInputRequest, &kSerialPollInputReply},
        {&kSerialCosInputRequest, &kSerialCosInputReply},   {&kSerialPollOutputRequest, &kSerialPollOutputReply},
        {&kSerialReadNameRequest, &kSerialReadNameReply},   {&kSerialReadRefusedRequest, &kSerialReadRefusedReply},
        {&kSerialWriteRequest, &kSerialWriteReply},
    };
    // Each request is sent only after the previous reply has been read, so replies cannot
    // interleave.
    for (const auto& [request, reply] : pairs)
        EXPECT_EQ(exchange(*request, reply->size()), *reply);
    // The scan-list save and the goodbye are not answered.
    EXPECT_TRUE(unanswered(kSerialSaveScanList));
    EXPECT_TRUE(unanswered(kSerialGoodbye));
    // Besides the framing checks, the request's log line records the tty mode and speed the
    // simulator found on the line.
    EXPECT_FALSE(LogLine({"proto=serial", "cmd=07", "sum=ok", "end=ok", "tty=raw", "speed=115200", "frame=8N1"}).empty());
    EXPECT_FALSE(LogLine({"proto=serial", "action=save-scan-list"}).empty());
    EXPECT_FALSE(LogLine({"proto=serial", "action=goodbye"}).empty());
}

TEST_F(Serial, BrowseReportsEveryAddressThenTheEnd)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(line.Send(kSerialBrowseRequest));
    const Frame all = line.ReadReply(kBrowseBytes);
    ASSERT_EQ(all.size(), kBrowseBytes);
    const std::map<int, const Frame*> golden = {{0, &kSerialGatewayReport}, {1, &kSerialEmptyReport}, {3, &kSerialNodeReport}};
    size_t at = 0;
    for (int mac = 0; mac < 64; ++mac) {
        // Report lengths depend on whether an address holds a node. The running offset at
        // therefore advances by 14 or by 6.
        const bool node = mac == 0 || mac == 3 || mac == 5 || mac == 9;
        const Frame f(all.begin() + long(at), all.begin() + long(at + (node ? 14 : 6)));
        // Byte 2 of every report is the address, whatever the report's length.
        EXPECT_EQ(f[2], mac);
        if (const auto g = golden.find(mac); g != golden.end()) {
            EXPECT_EQ(f, *g->second);
        }
        at += f.size();
    }
    // After the 64 reports, exactly the 3-byte end frame must remain.
    EXPECT_EQ(Frame(all.begin() + long(at), all.end()), kSerialBrowseEnd);
    EXPECT_FALSE(LogLine({"proto=serial", "action=browse", "scanner=0", "baud=2", "reports=64"}).empty());
}

TEST_F(Serial, NoiseBeforeARequestIsSkipped)
{
    ASSERT_TRUE(start());
    // The two leading bytes come before any start byte. They are skipped, and the log records
    // their count and hex.
    Frame request = {0x00, 0x11};
    request.insert(request.end(), kSerialPollInputRequest.begin(), kSerialPollInputRequest.end());
    EXPECT_EQ(exchange(request, kSerialPollInputReply.size()), kSerialPollInputReply);
    EXPECT_FALSE(LogLine({"proto=serial", "skipped=2", "bytes=0011"}).empty());
    // An unknown command after the start byte is passed over as well.
    request = {0xFE, 0x42};
    request.insert(request.end(), kSerialPollInputRequest.begin(), kSerialPollInputRequest.end());
    EXPECT_EQ(exchange(request, kSerialPollInputReply.size()), kSerialPollInputReply);
    EXPECT_FALSE(LogLine({"proto=serial", "unknown=42"}).empty());
}

TEST_F(Serial, DamagedRequestsAreLoggedAndNotAnswered)
{
    ASSERT_TRUE(start());
    Frame badSum = kSerialPollOutputRequest;
    // The second-to-last byte is the sum, and the last is the end byte. Flipping one bit is enough
    // to fail the check.
    badSum[badSum.size() - 2] ^= 0x01;
    EXPECT_TRUE(unanswered(badSum));
    EXPECT_FALSE(LogLine({"proto=serial", "cmd=07", "sum=bad"}).empty());
    Frame badEnd = kSerialReadNameRequest;
    // Here only the end byte is wrong. The sum still matches, so the log must name end=bad.
    badEnd.back() = 0xFC;
    EXPECT_TRUE(unanswered(badEnd));
    EXPECT_FALSE(LogLine({"proto=serial", "cmd=0E", "end=bad"}).empty());
    // After both damaged frames, the line must still answer a good request.
    EXPECT_EQ(exchange(kSerialReadNameRequest, kSerialReadNameReply.size()), kSerialReadNameReply);
}

TEST_F(Serial, LineSettingsAsTheProgramLeftThem)
{
    // The slave starts cooked and the test does not change it: the simulator says so.
    ASSERT_TRUE(start({"--pty-initial", "cooked"}, false));
    ASSERT_TRUE(line.Send(kSerialDeviceTypeQuery));
    EXPECT_FALSE(LogLine({"proto=serial", "cmd=02", "tty=cooked"}).empty());
}

TEST_F(Serial, WithoutDataTheFlagIsZero)
{
    ASSERT_TRUE(start());
    // Two requests without data. Each is answered in 6 bytes, and byte 2 is zero.
    EXPECT_EQ(exchange({0xFE, 0x06, 0x08, 0xFD}, 6), (Frame{0xFE, 0x06, 0x00, 0x00, 0x06, 0xFD}));
    EXPECT_EQ(exchange({0xFE, 0x08, 0x03, 0xFD}, 6), (Frame{0xFE, 0x08, 0x00, 0x00, 0x08, 0xFD}));
}

struct SerialRow {
    const char* name;
    std::vector<std::string> args;
    Frame request;
    std::function<void(PtyLink&)> check;
};
void PrintTo(const SerialRow& row, std::ostream* os) { *os << row.name; }
class SerialSwitches : public Serial, public ::testing::WithParamInterface<SerialRow> {};

// check runs after the row's request is sent and does all reading itself.
TEST_P(SerialSwitches, ShapeTheReply)
{
    ASSERT_TRUE(start(GetParam().args));
    ASSERT_TRUE(line.Send(GetParam().request));
    GetParam().check(line);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SerialSwitches,
    ::testing::Values(
        SerialRow{"Silence", {"--dn-fault", "silence:ser-0E"}, kSerialReadNameRequest,
                  [](PtyLink& l) { EXPECT_TRUE(l.ReadExpectingSilence(300).empty()); }},
        SerialRow{"SilenceOnlyTheFirst", {"--dn-fault", "silence:ser-0E:1"}, kSerialReadNameRequest,
                  [](PtyLink& l) {
                      EXPECT_TRUE(l.ReadExpectingSilence(200).empty());
                      ASSERT_TRUE(l.Send(kSerialReadNameRequest));
                      EXPECT_EQ(l.ReadReply(kSerialReadNameReply.size()), kSerialReadNameReply);
                  }},
        SerialRow{"Split", {"--dn-fault", "split:ser-06", "--split-gap", "5"}, kSerialPollInputRequest,
                  [](PtyLink& l) { EXPECT_EQ(l.ReadReply(kSerialPollInputReply.size()), kSerialPollInputReply); }},
        SerialRow{"Short", {"--dn-fault", "short:ser-06"}, kSerialPollInputRequest,
                  [](PtyLink& l) {
                      EXPECT_EQ(l.ReadReply(4), Frame(kSerialPollInputReply.begin(), kSerialPollInputReply.begin() + 4));
                  }},
        SerialRow{"NoiseBeforeTheReply", {"--dn-fault", "noise:ser-06"}, kSerialPollInputRequest,
                  [](PtyLink& l) {
                      Frame expected = {0x00, 0x55, 0xFD};
                      expected.insert(expected.end(), kSerialPollInputReply.begin(), kSerialPollInputReply.end());
                      EXPECT_EQ(l.ReadReply(expected.size()), expected);
                  }},
        SerialRow{"BadSum", {"--dn-fault", "bad-sum:ser-07"}, kSerialPollOutputRequest,
                  [](PtyLink& l) { EXPECT_EQ(l.ReadReply(5), (Frame{0xFE, 0x07, 0x04, 0xF4, 0xFD})); }},
        SerialRow{"WrongCommand", {"--dn-fault", "wrong-cmd:ser-0E"}, kSerialReadRefusedRequest,
                  [](PtyLink& l) { EXPECT_EQ(l.ReadReply(7), (Frame{0xFE, 0x8F, 0xFF, 0x08, 0x00, 0x96, 0xFD})); }},
        SerialRow{"LieCount", {"--dn-fault", "lie-count:ser-06"}, kSerialPollInputRequest,
                  [](PtyLink& l) {
                      EXPECT_EQ(l.ReadReply(9), (Frame{0xFE, 0x06, 0x01, 0x0D, 0x0A, 0x0B, 0x0C, 0x35, 0xFD}));
                  }},
        SerialRow{"HangUp", {"--dn-fault", "close:ser-06"}, kSerialPollInputRequest,
                  [](PtyLink& l) { EXPECT_TRUE(l.PeerGone()); }},
        SerialRow{"ReportWithBadSum", {"--dn-fault", "bad-sum:ser-01:3"}, kSerialBrowseRequest,
                  [](PtyLink& l) {
                      const Frame all = l.ReadReply(kBrowseBytes);
                      // At offset 26 sits node 3's report: the 14-byte gateway report plus two
                      // 6-byte empty reports for addresses 1 and 2 come before it.
                      ASSERT_GE(all.size(), 14u + 12 + 14);
                      Frame report(all.begin() + 14 + 12, all.begin() + 14 + 12 + 14);
                      Frame expected = kSerialNodeReport;
                      // Byte 12 of the 14-byte report is the sum, since byte 13 is the end byte.
                      expected[12] ^= 0xFF;
                      EXPECT_EQ(report, expected);
                  }},
        SerialRow{"NoEnd", {"--dn-fault", "silence:ser-99"}, kSerialBrowseRequest,
                  [](PtyLink& l) { EXPECT_EQ(l.ReadReply(kBrowseBytes - 3).size(), kBrowseBytes - 3); }},
        SerialRow{"TailZero", {"--serial-tail", "zero"}, kSerialPollOutputRequest,
                  [](PtyLink& l) { EXPECT_EQ(l.ReadReply(5), (Frame{0xFE, 0x07, 0x04, 0x00, 0xFD})); }},
        SerialRow{"TailNone", {"--serial-tail", "none"}, kSerialPollOutputRequest,
                  [](PtyLink& l) { EXPECT_EQ(l.ReadReply(4), (Frame{0xFE, 0x07, 0x04, 0xFD})); }},
        SerialRow{"TailNoneKeepsTheReportsSize", {"--serial-tail", "none"}, kSerialBrowseRequest,
                  [](PtyLink& l) {
                      const Frame all = l.ReadReply(kBrowseBytes);
                      ASSERT_EQ(all.size(), kBrowseBytes);
                      // Bytes 14..19 are address 1's empty report. Without a tail it still spans
                      // six bytes, so kBrowseBytes still holds.
                      EXPECT_EQ(Frame(all.begin() + 14, all.begin() + 20), (Frame{0xFE, 0x81, 0x01, 0xFF, 0x00, 0xFD}));
                  }},
        SerialRow{"PollFlagIsTheMac", {"--serial-poll-flag", "mac"}, kSerialPollInputRequest,
                  [](PtyLink& l) {
                      // With this form, byte 2 carries the address 5 where the golden reply has
                      // 01, and the sum changes with it.
                      EXPECT_EQ(l.ReadReply(9), (Frame{0xFE, 0x06, 0x05, 0x03, 0x0A, 0x0B, 0x0C, 0x2F, 0xFD}));
                  }},
        SerialRow{"SlowBrowse", {"--browse-delay", "5"}, kSerialBrowseRequest,
                  [](PtyLink& l) {
                      const auto t0 = std::chrono::steady_clock::now();
                      EXPECT_EQ(l.ReadReply(kBrowseBytes).size(), kBrowseBytes);
                      // Pausing 5 ms before each of the 65 frames gives about 325 ms. The 250 ms
                      // bound leaves room for timer slack.
                      EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
