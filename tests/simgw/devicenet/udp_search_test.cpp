// The Modbus TCP gateway search on UDP 18800 (request 30 00 00 from local port 10002), beside the
// information query, on loopback inside a network namespace of the test's own.
#include "sim_clients.h"

using namespace devicenet_golden;
using namespace simtest;

namespace {

class Search : public SimFixture {
protected:
    bool start(std::vector<std::string> args = {})
    {
        args.insert(args.end(), {"--udp-ip", "127.0.0.1"});
        return StartSim(args, 2);
    }
};

TEST_F(Search, AnswersFromItsServicePortToTheSender)
{
    ASSERT_TRUE(start());
    // One answer is expected by default; it must come from service port 18800 back to the sending
    // port 10002.
    const auto replies = UdpExchange(kSearchRequest, "127.0.0.1", 10002);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].bytes, kSearchReply);
    EXPECT_EQ(replies[0].fromPort, 18800);
    EXPECT_FALSE(LogLine({"proto=udp", "search=ok", "from-port=10002", "reply-port=10002", "reply-len=37"}).empty());
}

TEST_F(Search, BroadcastRequestIsAnswered)
{
    ASSERT_TRUE(start({"--bind", "0.0.0.0"}));
    const auto replies = UdpExchange(kSearchRequest, "255.255.255.255", 10002, 1, true);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].bytes, kSearchReply);
}

TEST_F(Search, InformationQueryIsStillAnswered)
{
    ASSERT_TRUE(start());
    // The 8-byte information query shares the port with the search and must still get its 68-byte
    // answer.
    const auto replies = UdpExchange({0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00}, "127.0.0.1", 10002);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].bytes.size(), 68u);
}

TEST_F(Search, OtherThreeByteRequestsGetNothing)
{
    ASSERT_TRUE(start());
    // With none expected, UdpExchange waits only the quiet window, and any reply at all fails the
    // check.
    EXPECT_TRUE(UdpExchange({0x30, 0x00, 0x01}, "127.0.0.1", 10002, 0).empty());
    EXPECT_FALSE(LogLine({"proto=udp", "search=bad"}).empty());
}

struct SearchRow {
    const char* name;
    std::vector<std::string> args;
    Frame expected;  // empty: no reply
};
void PrintTo(const SearchRow& row, std::ostream* os) { *os << row.name; }
class SearchSwitches : public Search, public ::testing::WithParamInterface<SearchRow> {};

// The reply cut to n bytes or extended with zeros: n = 16 keeps the first 16 bytes, and an n
// beyond the reply's size appends zero bytes up to n.
Frame first(size_t n)
{
    Frame f(kSearchReply.begin(), kSearchReply.begin() + long(std::min(n, kSearchReply.size())));
    f.resize(n, 0x00);
    return f;
}

// The reply with one byte replaced, for switches that change a single field.
Frame with(size_t at, uint8_t value)
{
    Frame f = kSearchReply;
    f[at] = value;
    return f;
}

TEST_P(SearchSwitches, ShapeTheReply)
{
    ASSERT_TRUE(start(GetParam().args));
    // The expected count follows the row: an empty frame means no reply, so only the quiet window
    // is awaited.
    const auto replies = UdpExchange(kSearchRequest, "127.0.0.1", 10002, GetParam().expected.empty() ? 0 : 1);
    if (GetParam().expected.empty()) {
        EXPECT_TRUE(replies.empty());
        return;
    }
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].bytes, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SearchSwitches,
    ::testing::Values(SearchRow{"Shortest", {"--search-len", "16"}, first(16)},
                      SearchRow{"TooShort", {"--search-len", "15"}, first(15)},
                      SearchRow{"TooLong", {"--search-len", "38"}, first(38)},
                      SearchRow{"Silent", {"--search-fault", "silent"}, {}},
                      SearchRow{"BadMarker", {"--search-fault", "bad-marker"}, with(2, 0x22)},
                      SearchRow{"AnyByteOne", {"--search-byte1", "7F"}, with(1, 0x7F)},
                      SearchRow{"SerialWithTopBit", {"--search-serial", "0x80000001"},
                                [] {
                                    Frame f = kSearchReply;
                                    // The serial 0x80000001 must appear big-endian in bytes 7 to
                                    // 10 as 80 00 00 01, keeping its top bit.
                                    f[7] = 0x80, f[8] = 0x00, f[9] = 0x00, f[10] = 0x01;
                                    return f;
                                }()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Search, ReplyToAFixedPort)
{
    ASSERT_TRUE(start({"--search-reply-port", "10003"}));
    // Sent from 10004; the answer goes to 10003 on the sender's address.
    const auto replies = UdpExchange(kSearchRequest, "127.0.0.1", 10004, 1, false, 10003);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].bytes, kSearchReply);
    EXPECT_FALSE(LogLine({"search=ok", "from-port=10004", "reply-port=10003"}).empty());
}

}  // namespace
