// The Modbus TCP gateway search's reply: the fields the list shows, replies of every length it
// accepts, and a gateway that answers more than once.
#include "druvon/discovery/gateway_search_reply.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A gateway's reply to the search, as it comes off the wire (37 bytes).
const std::vector<uint8_t> kReply = {
    0x30,                                            // 0: reply to the search request
    0x5A,                                            // 1: any value
    0x21, 0x31, 0x03,                                // 2-4: fixed
    0x00, 0x00,                                      // 5-6: fixed
    0x01, 0x34, 0xDA, 0x21,                          // 7-10: serial number 20240929
    0, 0, 0, 0, 0, 0, 0, 0,                          // 11-18: not read
    0x00, 0x02,                                      // 19-20: version major 2
    0x00, 0x0B,                                      // 21-22: version minor 11
    0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0xAF,              // 23-28: MAC address
    0x00, 0x00,                                      // 29-30: not read
    0x0A, 0x4D, 0x00, 0x02,                          // 31-34: IP address 10.77.0.2
    0xEE, 0xEE,                                      // 35-36: not read
};

TEST(GatewaySearchReply, FieldsAsTheListShowsThem)
{
    const auto f = ParseGatewaySearchReply(kReply.data(), kReply.size());
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->serialNumber, "20240929");
    EXPECT_EQ(f->version, "2.11");
    EXPECT_EQ(f->macAddress, "00-1b-2c-3d-4e-af");
    EXPECT_EQ(f->ipAddress, "10.77.0.2");
}

TEST(GatewaySearchReply, ASerialNumberWithItsTopBitIsNegative)
{
    std::vector<uint8_t> r = kReply;
    r[7] = 0x80, r[8] = 0x00, r[9] = 0x00, r[10] = 0x01;
    EXPECT_EQ(ParseGatewaySearchReply(r.data(), r.size())->serialNumber, "-2147483647");
}

// A reply is 16 to 37 bytes long; a shorter one gives the fields that end within it and leaves
// the others empty, and nothing past its end is read (the bytes there would show otherwise).
TEST(GatewaySearchReply, RepliesOfSixteenToThirtySevenBytesWithTheFieldsTheyHold)
{
    const struct {
        size_t length;
        bool accepted;
        const char* version;
        const char* mac;
        const char* ip;
    } lengths[] = {
        {15, false, "", "", ""},
        {16, true, "", "", ""},
        {22, true, "", "", ""},
        {23, true, "2.11", "", ""},
        {28, true, "2.11", "", ""},
        {29, true, "2.11", "00-1b-2c-3d-4e-af", ""},
        {34, true, "2.11", "00-1b-2c-3d-4e-af", ""},
        {35, true, "2.11", "00-1b-2c-3d-4e-af", "10.77.0.2"},
        {36, true, "2.11", "00-1b-2c-3d-4e-af", "10.77.0.2"},
        {37, true, "2.11", "00-1b-2c-3d-4e-af", "10.77.0.2"},
        {38, false, "", "", ""},
        {68, false, "", "", ""},
    };
    for (const auto& l : lengths) {
        SCOPED_TRACE(l.length);
        // The datagram in a buffer of its own length, after which lie bytes that are no reply's.
        std::vector<uint8_t> buffer = kReply;
        buffer.resize(68, 0x00);
        std::fill(buffer.begin() + long(l.length), buffer.end(), 0x77);
        const auto f = ParseGatewaySearchReply(buffer.data(), l.length);
        ASSERT_EQ(f.has_value(), l.accepted);
        if (!f)
            continue;
        EXPECT_EQ(f->serialNumber, "20240929");
        EXPECT_EQ(f->version, l.version);
        EXPECT_EQ(f->macAddress, l.mac);
        EXPECT_EQ(f->ipAddress, l.ip);
        // Exactly the datagram, in memory that ends with it.
        const std::vector<uint8_t> exact(buffer.begin(), buffer.begin() + long(l.length));
        const auto g = ParseGatewaySearchReply(exact.data(), exact.size());
        ASSERT_TRUE(g.has_value());
        EXPECT_EQ(g->ipAddress, l.ip);
    }
    for (size_t at : {0, 2, 3, 4, 5, 6}) {
        std::vector<uint8_t> r = kReply;
        r[at] ^= 0x01;
        EXPECT_FALSE(ParseGatewaySearchReply(r.data(), r.size()).has_value()) << at;
    }
    EXPECT_FALSE(ParseGatewaySearchReply(nullptr, 37).has_value());
}

TEST(GatewaySearchReply, RepeatedGatewaysAreListedOnce)
{
    std::vector<SearchResultRecord> r(4);
    r[0] = {" 1", "1", "RQ720-HB-TE", "10.0.0.5", "00-00-00-00-00-01", "1.0", {}};
    r[1] = {" 2", "1", "RQ720-HB-TE", "10.0.0.5", "00-00-00-00-00-01", "1.0", {}};  // the same again
    r[2] = {" 3", "2", "RQ720-HB-TE", "10.0.0.5", "00-00-00-00-00-02", "1.0", {}};  // same IP, other MAC
    r[3] = {" 4", "3", "RQ720-HB-TE", "10.0.0.6", "00-00-00-00-00-01", "1.0", {}};  // same MAC, other IP
    EXPECT_TRUE(IsNewResult(r, 0));
    EXPECT_FALSE(IsNewResult(r, 1));
    EXPECT_TRUE(IsNewResult(r, 2));
    EXPECT_TRUE(IsNewResult(r, 3));
    EXPECT_FALSE(IsNewResult(r, 4));
}

}  // namespace
