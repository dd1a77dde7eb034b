// PROFINET DCP over raw Ethernet: the four requests the programs send (Identify All, Get, Set IP
// parameter, Set NameOfStation), the reader of Identify responses, and the tests by which a
// response counts as one of the maker's gateways. Requests carry an 802.1Q tag (priority 0,
// VLAN 0) and are not padded; responses are read with or without a tag.
#pragma once

#include "gateway/gateway_identity.h"
#include "platform/net/net_adapters.h"
#include "platform/net/net_socket.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dcp {

using Frame = std::vector<uint8_t>;
using plat::MacAddress;

inline constexpr uint16_t kEtherType = 0x8892;
inline constexpr MacAddress kIdentifyMulticast{0x01, 0x0E, 0xCF, 0x00, 0x00, 0x00};
// DCP frames with or without a VLAN tag.
inline constexpr char kCaptureFilter[] = "ether[12:2] == 0x8892 || ether[16:2] == 0x8892";
// The longest station name a Set NameOfStation carries.
inline constexpr int kMaxNameLength = 240;

Frame BuildIdentifyAll(const MacAddress& destination, const MacAddress& source);
Frame BuildGet(const MacAddress& destination, const MacAddress& source);
Frame BuildSetIp(const MacAddress& destination, const MacAddress& source, plat::Ipv4 ip, plat::Ipv4 mask,
                 plat::Ipv4 gateway);
// 42 + n bytes; no pad after a name of odd length. Empty for a name longer than kMaxNameLength.
Frame BuildSetName(const MacAddress& destination, const MacAddress& source, const std::string& name);

struct IdentifyResponse {
    MacAddress mac{};
    bool tagged = false;
    bool hasIp = false;
    std::string ip, mask, gateway;  // "%d.%d.%d.%d"
    bool hasName = false;
    std::string stationName;        // raw bytes as the device sent them
    bool hasTypeOfStation = false;
    std::string typeOfStation;
    bool hasDeviceId = false;
    uint16_t vendorId = 0;
    uint16_t deviceId = 0;

    std::string macText() const { return plat::FormatMac(mac); }
};

// Reads a captured frame as an Identify response: more than 100 bytes, FrameID FE FF after the
// EtherType, untagged or tagged. Blocks are read while they lie inside both the DCP data length
// and the bytes captured, and begin no later than byte 200 (counted past the tag). Returns false
// for a frame that is not an Identify response.
bool ReadIdentifyResponse(const uint8_t* data, size_t size, IdentifyResponse* out);

// Halvex: a DeviceID block with the first vendor ID (any device), or the second vendor ID with
// any device but the excluded one.
bool AcceptedByHalvex(const IdentifyResponse& r, const gw::GatewayIdentity& id);
// Druvon: IP parameters, mask, gateway and name all present and not empty, and a DeviceID block
// with either vendor ID or the accepted device ID.
bool AcceptedByDruvon(const IdentifyResponse& r, const gw::GatewayIdentity& id);

// A Set response's outcome, for callers that want to confirm an assignment: the Xid and whether
// every acknowledged block reported no error. False when the frame is not a Set response.
struct SetResponse {
    MacAddress source{};
    uint32_t xid = 0;
    bool allOk = false;
    int blocks = 0;
    int error = 0;  // the first block error a refusing device reported
};
bool ReadSetResponse(const uint8_t* data, size_t size, SetResponse* out);

}  // namespace dcp
