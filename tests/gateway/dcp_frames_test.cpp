// DCP request frames byte for byte, and a table of Identify responses for the reader.
#include "gateway/dcp_frames.h"
#include "gateway/dcp_steps.h"
#include "gateway/device_query.h"
#include "halvex/gateway/gateway_texts.h"
#include "halvex/texts.h"

#include <gtest/gtest.h>

using dcp::Frame;

namespace {

const dcp::MacAddress kDevice{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
const dcp::MacAddress kLocal{0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};

const Frame kHeaderToDevice = {
    0x02, 0x00, 0x00, 0x00, 0x00, 0x01,  // destination: the device
    0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE,  // source: the sending adapter
    0x81, 0x00,                          // 802.1Q tag protocol
    0x00, 0x00,                          // priority 0, VLAN 0
    0x88, 0x92,                          // PROFINET
};

Frame concat(std::initializer_list<Frame> parts)
{
    Frame f;
    for (const Frame& p : parts)
        f.insert(f.end(), p.begin(), p.end());
    return f;
}

plat::Ipv4 ip(const char* t)
{
    plat::Ipv4 a;
    EXPECT_TRUE(plat::ParseIpv4(t, &a));
    return a;
}

}  // namespace

TEST(DcpFrames, IdentifyAllMulticast)
{
    const Frame expected = {
        0x01, 0x0E, 0xCF, 0x00, 0x00, 0x00,  // DCP Identify multicast
        0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE,  // source
        0x81, 0x00, 0x00, 0x00,              // tag, priority 0, VLAN 0
        0x88, 0x92,                          // EtherType
        0xFE, 0xFE,                          // FrameID Identify
        0x05,                                // ServiceID Identify
        0x00,                                // request
        0x01, 0x00, 0x00, 0x01,              // Xid
        0x01, 0x00,                          // response delay factor 256
        0x00, 0x04,                          // DCP data length
        0xFF, 0xFF, 0x00, 0x00,              // All selector, empty
    };
    EXPECT_EQ(dcp::BuildIdentifyAll(dcp::kIdentifyMulticast, kLocal), expected);
    EXPECT_EQ(expected.size(), 34u);  // not padded to 60
}

TEST(DcpFrames, GetSetIpAndSetName)
{
    EXPECT_EQ(dcp::BuildGet(kDevice, kLocal),
              concat({kHeaderToDevice,
                      {
                          0xFE, 0xFD,              // FrameID Get/Set
                          0x03, 0x00,              // Get, request
                          0x01, 0x00, 0x00, 0x01,  // Xid
                          0x00, 0x00,              // no response delay
                          0x00, 0x04,              // data length
                          0x01, 0x02, 0x03, 0x3D,  // IP parameter; DHCP option 61
                      }}));
    const Frame setIp = dcp::BuildSetIp(kDevice, kLocal, ip("10.77.0.50"), ip("255.255.255.0"), ip("10.77.0.1"));
    EXPECT_EQ(setIp, concat({kHeaderToDevice,
                             {
                                 0xFE, 0xFD, 0x04, 0x00,  // FrameID, Set, request
                                 0x01, 0x00, 0x00, 0x01,  // Xid
                                 0x00, 0x00,              // no delay
                                 0x00, 0x12,              // data length 18
                                 0x01, 0x02,              // IP parameter
                                 0x00, 0x0E,              // block length 14
                                 0x00, 0x01,              // keep permanently
                                 0x0A, 0x4D, 0x00, 0x32,  // IP address
                                 0xFF, 0xFF, 0xFF, 0x00,  // mask
                                 0x0A, 0x4D, 0x00, 0x01,  // gateway
                             }}));
    EXPECT_EQ(setIp.size(), 48u);

    // A 5-character name: no pad byte, the control block follows at once.
    EXPECT_EQ(dcp::BuildSetName(kDevice, kLocal, "gw-01"),
              concat({kHeaderToDevice,
                      {
                          0xFE, 0xFD, 0x04, 0x00,        // FrameID, Set, request
                          0x01, 0x00, 0x00, 0x01,        // Xid
                          0x00, 0x00,                    // no delay
                          0x00, 0x11,                    // data length 5 + 12
                          0x02, 0x02,                    // NameOfStation
                          0x00, 0x07,                    // block length 5 + 2
                          0x00, 0x01,                    // keep permanently
                          'g', 'w', '-', '0', '1',       // the name
                          0x05, 0x02, 0x00, 0x02, 0x00, 0x00,  // control: end of transaction
                      }}));
    const Frame name14 = dcp::BuildSetName(kDevice, kLocal, "abcdefghijklmn");
    ASSERT_EQ(name14.size(), 56u);
    EXPECT_EQ(name14[29], 26);
    EXPECT_EQ(name14[33], 16);
    // A restored name may be longer than 20 characters: the frame is sized to it.
    const Frame name200 = dcp::BuildSetName(kDevice, kLocal, std::string(200, 'x'));
    ASSERT_EQ(name200.size(), 242u);
    EXPECT_EQ(name200[28] * 256 + name200[29], 212);
    EXPECT_TRUE(dcp::BuildSetName(kDevice, kLocal, std::string(241, 'x')).empty());
}

// ---- Identify responses ----

namespace {

struct ResponseShape {
    bool tagged = false;
    bool deviceIdBlock = true;
    uint16_t vendor = gw::GatewayIdentity::kDefaultVendorId;
    uint16_t device = 0x0001;
    size_t frameSize = 0;         // pad the frame with trailing bytes to this size (0: as built)
    int dataLengthDelta = 0;      // lie in the DCP data length
    int lastBlockLengthDelta = 0; // lie in the last block's length
    size_t cutTo = 0;             // capture only this many bytes
};

// An Identify response as a device sends it.
Frame response(const ResponseShape& s)
{
    Frame f = {
        0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE,  // destination: the searching adapter
        0x02, 0x00, 0x00, 0x00, 0x00, 0x01,  // source: the device
    };
    if (s.tagged)
        f.insert(f.end(), {0x81, 0x00, 0x00, 0x00});  // 802.1Q tag
    f.insert(f.end(), {
                          0x88, 0x92,              // EtherType
                          0xFE, 0xFF,              // FrameID Identify response
                          0x05, 0x01,              // Identify, response
                          0x01, 0x00, 0x00, 0x01,  // Xid
                          0x00, 0x00,              // reserved
                          0x00, 0x00,              // DCP data length (set below)
                      });
    const size_t first = f.size();
    f.insert(f.end(), {
                          0x02, 0x02, 0x00, 0x07,        // NameOfStation, length 7
                          0x00, 0x00,                    // BlockInfo
                          'g', 'w', '-', '0', '1', 0x00, // name, pad after an odd length
                      });
    if (s.deviceIdBlock)
        f.insert(f.end(), {
                              0x02, 0x03, 0x00, 0x06,  // DeviceID, length 6
                              0x00, 0x00,              // BlockInfo
                              uint8_t(s.vendor >> 8), uint8_t(s.vendor),
                              uint8_t(s.device >> 8), uint8_t(s.device),
                          });
    f.insert(f.end(), {
                          0x02, 0x05, 0x00, 0x1E,  // DeviceOptions, length 30
                          0x00, 0x00,              // BlockInfo
                      });
    f.insert(f.end(), 28, 0x01);
    const size_t lastBlock = f.size();
    f.insert(f.end(), {
                          0x01, 0x02, 0x00, 0x0E,  // IP parameter, length 14
                          0x00, 0x01,              // BlockInfo
                          0x0A, 0x4D, 0x00, 0x14,  // IP 10.77.0.20
                          0xFF, 0xFF, 0xFF, 0x00,  // mask
                          0x0A, 0x4D, 0x00, 0x01,  // gateway
                      });
    f[lastBlock + 3] = uint8_t(f[lastBlock + 3] + s.lastBlockLengthDelta);
    const size_t dataLength = f.size() - first + size_t(s.dataLengthDelta);
    f[first - 2] = uint8_t(dataLength >> 8);
    f[first - 1] = uint8_t(dataLength);
    if (s.frameSize > f.size())
        f.resize(s.frameSize, 0x00);
    if (s.cutTo)
        f.resize(s.cutTo);
    return f;
}

struct IdentifyRow {
    const char* name;
    ResponseShape shape;
    bool decoded;
    bool accepted;
    const char* ip;  // expected IP text, "" when none is read
};
void PrintTo(const IdentifyRow& row, std::ostream* os) { *os << row.name; }

class IdentifyTable : public ::testing::TestWithParam<IdentifyRow> {};

}  // namespace

TEST_P(IdentifyTable, ReadsWhatTheCaptureCovers)
{
    const IdentifyRow& row = GetParam();
    const Frame f = response(row.shape);
    dcp::IdentifyResponse r;
    ASSERT_EQ(dcp::ReadIdentifyResponse(f.data(), f.size(), &r), row.decoded);
    if (!row.decoded)
        return;
    EXPECT_EQ(dcp::AcceptedByHalvex(r, gw::GatewayIdentity{}), row.accepted);
    EXPECT_EQ(r.macText(), "02-00-00-00-00-01");
    EXPECT_EQ(r.stationName, "gw-01");
    EXPECT_EQ(r.ip, row.ip);
    EXPECT_EQ(r.tagged, row.shape.tagged);
}

namespace {
ResponseShape shape(std::function<void(ResponseShape&)> f)
{
    ResponseShape s;
    f(s);
    return s;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Responses, IdentifyTable,
    ::testing::Values(
        // The plain response: 26 + 12 + 10 + 34 + 18 = 100 bytes, one too few.
        IdentifyRow{"Untagged100Bytes", ResponseShape{}, false, false, ""},
        IdentifyRow{"Untagged101Bytes", shape([](auto& s) { s.frameSize = 101; }), true, true, "10.77.0.20"},
        IdentifyRow{"Tagged104Bytes", shape([](auto& s) { s.tagged = true; }), true, true, "10.77.0.20"},
        IdentifyRow{"NoDeviceId", shape([](auto& s) { s.deviceIdBlock = false; s.frameSize = 120; }), true, false,
                    "10.77.0.20"},
        IdentifyRow{"ForeignVendor", shape([](auto& s) { s.vendor = 0x1234; s.frameSize = 101; }), true, false,
                    "10.77.0.20"},
        IdentifyRow{"SecondVendorExcludedDevice",
                    shape([](auto& s) {
                        s.vendor = gw::GatewayIdentity::kDefaultSecondVendorId;
                        s.device = gw::GatewayIdentity::kDefaultExcludedDeviceId;
                        s.frameSize = 101;
                    }),
                    true, false, "10.77.0.20"},
        IdentifyRow{"SecondVendorOtherDevice",
                    shape([](auto& s) {
                        s.vendor = gw::GatewayIdentity::kDefaultSecondVendorId;
                        s.frameSize = 101;
                    }),
                    true, true, "10.77.0.20"},
        // The data length claims more than was captured: blocks inside are read, the rest not.
        IdentifyRow{"DataLengthBeyondCapture", shape([](auto& s) { s.tagged = true; s.dataLengthDelta = 400; }), true,
                    true, "10.77.0.20"},
        // The last block claims 14 + 40 bytes: it is not read.
        IdentifyRow{"LastBlockLies", shape([](auto& s) { s.tagged = true; s.lastBlockLengthDelta = 40; }), true, true,
                    ""},
        // Captured only up to the middle of the IP block.
        IdentifyRow{"CutInsideTheIpBlock",
                    shape([](auto& s) {
                        s.tagged = true;
                        s.cutTo = 101;  // the tagged frame has 104 bytes
                    }),
                    true, true, ""},
        // The data length stops before the IP block.
        IdentifyRow{"DataLengthStopsEarly", shape([](auto& s) { s.tagged = true; s.dataLengthDelta = -18; }), true,
                    true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DcpIdentify, ShortOrForeignFramesAreNotResponses)
{
    const Frame good = response(shape([](auto& s) { s.frameSize = 101; }));
    dcp::IdentifyResponse r;
    for (size_t n : {0, 1, 12, 16, 26, 100})
        EXPECT_FALSE(dcp::ReadIdentifyResponse(good.data(), n, &r)) << n;
    Frame request = good;
    request[15] = 0xFE;  // an Identify request, not a response
    EXPECT_FALSE(dcp::ReadIdentifyResponse(request.data(), request.size(), &r));
    Frame otherType = good;
    otherType[13] = 0x00;  // IPv4
    EXPECT_FALSE(dcp::ReadIdentifyResponse(otherType.data(), otherType.size(), &r));
}

TEST(DcpIdentify, LongNamesUseTheWholeBlockLength)
{
    ResponseShape s;
    Frame f = response(s);
    // Replace the name block by one of 300 characters (length 0x012E).
    const size_t at = 26;
    Frame name = {0x02, 0x02, 0x01, 0x2E, 0x00, 0x00};
    name.insert(name.end(), 300, 'n');
    f.erase(f.begin() + at, f.begin() + at + 12);
    f.insert(f.begin() + at, name.begin(), name.end());
    const size_t dataLength = f.size() - at;
    f[24] = uint8_t(dataLength >> 8);
    f[25] = uint8_t(dataLength);
    dcp::IdentifyResponse r;
    ASSERT_TRUE(dcp::ReadIdentifyResponse(f.data(), f.size(), &r));
    EXPECT_EQ(r.stationName, std::string(300, 'n'));
    // The next block starts beyond byte 200: the walk ends there.
    EXPECT_FALSE(r.hasDeviceId);
}

TEST(DcpIdentify, ANameBlockOfTwoBytesOrLessGivesAnEmptyNameAndTheDeviceIsStillAccepted)
{
    for (const uint8_t length : {0, 1, 2}) {
        Frame f = response(ResponseShape{});
        Frame name = {0x02, 0x02, 0x00, length};  // NameOfStation, block length 0, 1 or 2
        name.insert(name.end(), length, 0x00);    // BlockInfo (or what there is of it)
        if (length & 1)
            name.push_back(0x00);                 // pad after an odd length
        const size_t at = 26;
        f.erase(f.begin() + at, f.begin() + at + 12);
        f.insert(f.begin() + at, name.begin(), name.end());
        const size_t dataLength = f.size() - at;
        f[24] = uint8_t(dataLength >> 8);
        f[25] = uint8_t(dataLength);
        f.resize(110, 0x00);  // above the 100-byte floor
        dcp::IdentifyResponse r;
        ASSERT_TRUE(dcp::ReadIdentifyResponse(f.data(), f.size(), &r)) << int(length);
        EXPECT_TRUE(r.stationName.empty()) << int(length);
        EXPECT_TRUE(r.hasDeviceId) << int(length);  // the blocks after it are read in their place
        EXPECT_EQ(r.ip, "10.77.0.20") << int(length);
        EXPECT_TRUE(dcp::AcceptedByHalvex(r, gw::GatewayIdentity{})) << int(length);
    }
}

TEST(DcpIdentify, DruvonAcceptsByEitherVendorOrTheDeviceId)
{
    const Frame f = response(shape([](auto& s) { s.vendor = 0x1234; s.device = gw::GatewayIdentity::kDefaultAcceptedDeviceId; s.frameSize = 101; }));
    dcp::IdentifyResponse r;
    ASSERT_TRUE(dcp::ReadIdentifyResponse(f.data(), f.size(), &r));
    EXPECT_TRUE(dcp::AcceptedByDruvon(r, gw::GatewayIdentity{}));
    EXPECT_FALSE(dcp::AcceptedByHalvex(r, gw::GatewayIdentity{}));
    r.stationName.clear();
    EXPECT_FALSE(dcp::AcceptedByDruvon(r, gw::GatewayIdentity{}));
}

// ---- UDP information reply ----

namespace {
std::vector<uint8_t> udpReply()
{
    std::vector<uint8_t> r(68, 0);
    r[3] = 0x03;                     // marker 00 00 00 03
    r[9] = 0x02;                     // CANopen role: plain CAN
    r[24] = 0x01; r[25] = 0x02;      // firmware major 258
    r[26] = 0x00; r[27] = 0x0A;      // firmware minor 10
    r[36] = 10; r[37] = 77; r[38] = 0; r[39] = 2;  // IP address
    r[64] = 0x01;                    // DeviceNet mode: adapter
    return r;
}
}  // namespace

TEST(DeviceQueryReply, ReadsAReplyWithTheMarkerThatHoldsTheBytesRead)
{
    const auto good = udpReply();
    const auto r = gw::ParseDeviceQueryReply(good.data(), good.size());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->firmwareMajor, 258);
    EXPECT_EQ(r->firmwareMinor, 10);
    EXPECT_EQ(r->canopenRole, 2);
    EXPECT_FALSE(r->scannerMode());
    EXPECT_EQ(r->ip, (std::array<uint8_t, 4>{10, 77, 0, 2}));
    EXPECT_EQ(gw::DeviceQueryRequest(), (std::array<uint8_t, 8>{0, 0, 0, 3, 0, 0, 0, 0}));

    auto badMarker = good;
    badMarker[3] = 0x04;
    EXPECT_FALSE(gw::ParseDeviceQueryReply(badMarker.data(), badMarker.size()));
    EXPECT_FALSE(gw::ParseDeviceQueryReply(good.data(), 40));
    EXPECT_FALSE(gw::ParseDeviceQueryReply(good.data(), 0));
    // Byte 64, the DeviceNet mode, is the last byte read: 65 bytes hold all, 64 do not.
    EXPECT_FALSE(gw::ParseDeviceQueryReply(good.data(), 64));
    ASSERT_TRUE(gw::ParseDeviceQueryReply(good.data(), 65));
    EXPECT_FALSE(gw::ParseDeviceQueryReply(good.data(), 65)->scannerMode());
    // A longer reply is read as the 68 bytes it begins with.
    auto longer = good;
    longer.resize(200, 0xEE);
    const auto l = gw::ParseDeviceQueryReply(longer.data(), longer.size());
    ASSERT_TRUE(l);
    EXPECT_EQ(l->firmwareMajor, 258);
    EXPECT_FALSE(l->scannerMode());
}

TEST(DeviceQuery, MessagesOfTheFailedQueries)
{
    const std::pair<gw::QueryStatus, int> rows[] = {
        {gw::QueryStatus::Ok, 0},
        {gw::QueryStatus::SocketFailed, halvex::texts::kUdpTimeoutError},  // "Error setting UDP timeout"
        {gw::QueryStatus::BindFailed, halvex::texts::kUdpBindError},    // "Error binding UDP"
        {gw::QueryStatus::SendFailed, halvex::texts::kUdpSendError},    // "Error sending UDP packets"
        {gw::QueryStatus::NoReply, halvex::texts::kUdpReceiveError},       // "Error receiving UDP packets"
        {gw::QueryStatus::BadAddress, halvex::texts::kUdpSendError},    // nowhere to send the request to
    };
    for (const auto& [status, id] : rows)
        EXPECT_EQ(gw::QueryStatusMessage(status), id) << int(status);
}

TEST(DeviceQuery, AnAddressTextThatIsNoAddressSendsNothingAndChangesNothing)
{
    for (const char* text : {"", "gw-a", "10.0.0", "255.255.255.255"}) {
        gw::DeviceSelection selection;
        selection.deviceScannerMode = 7;  // what an earlier query learned
        selection.firmwareMajor = 77;
        selection.deviceIp = text;
        EXPECT_EQ(gw::QueryPickedDevice(selection, {}).status, gw::QueryStatus::BadAddress) << text;
        EXPECT_EQ(selection.lastQuery.status, gw::QueryStatus::BadAddress) << text;
        EXPECT_EQ(selection.deviceScannerMode, 7) << text;
        EXPECT_EQ(selection.firmwareMajor, 77) << text;
        EXPECT_FALSE(gw::QueryDeviceInfo(text)) << text;
    }
}

TEST(Ipv4Text, ParsesAsTheWindowsConversionDoes)
{
    plat::Ipv4 a;
    EXPECT_TRUE(plat::ParseIpv4("10.77.0.2", &a));
    EXPECT_EQ(plat::FormatIpv4(a), "10.77.0.2");
    for (const char* bad : {"255.255.255.255", "", "1.2.3", "1.2.3.4.", "1.2.3.256", "a.b.c.d", "1..2.3", " 1.2.3.4"})
        EXPECT_FALSE(plat::ParseIpv4(bad, &a)) << bad;
}
