// The gateway's information service on UDP port 18800: an 8-byte request, a 68-byte reply with
// firmware version, IP address, CANopen interface role and DeviceNet mode. A datagram from the
// queried address, from whichever port, is the reply when it starts with the marker and holds
// every byte that is read from it (a longer one is fine); anything else is ignored and changes
// nothing.
#pragma once

#include "platform/net/net_socket.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace gw {

inline constexpr uint16_t kInfoPort = 18800;
// The bytes read from a reply: up to byte 64, the DeviceNet mode.
inline constexpr size_t kQueryReplyReadSize = 65;

std::array<uint8_t, 8> DeviceQueryRequest();

struct DeviceQueryReply {
    uint8_t canopenRole = 0;     // byte 9: 0 master, 1 slave, 2 plain CAN
    uint16_t firmwareMajor = 0;  // bytes 24-25
    uint16_t firmwareMinor = 0;  // bytes 26-27
    std::array<uint8_t, 4> ip{};  // bytes 36-39
    uint8_t devicenetMode = 0;   // byte 64: 0 scanner, any other value adapter
    bool scannerMode() const { return devicenetMode == 0; }
};

// The reply in a received datagram: at least the bytes read from it, beginning 00 00 00 03.
std::optional<DeviceQueryReply> ParseDeviceQueryReply(const uint8_t* data, size_t size);

enum class QueryStatus {
    Ok,
    SocketFailed,  // the socket could not be made or set up
    BindFailed,    // it could not be bound
    SendFailed,    // the request could not be sent
    NoReply,       // no reply within the time-out
    BadAddress,    // the address text is not an IPv4 address
};

struct QueryOptions {
    uint16_t port = kInfoPort;
    int receiveTimeoutMs = 1000;
    int tries = 10;        // QueryDeviceInfo only
    int pauseMs = 200;     // before each try of QueryDeviceInfo
};

// What QueryDeviceMode learned. The values are those of the reply, with status Ok only.
struct DeviceModeResult {
    QueryStatus status = QueryStatus::NoReply;
    uint8_t canopenRole = 0;
    bool scannerMode = false;  // the gateway runs the DeviceNet scanner role
    int firmwareMajor = 0;     // the low byte of the firmware's major number
};

// One request, one reply (within the receive time-out). The caller shows the message of a failed
// status.
DeviceModeResult QueryDeviceMode(const std::string& ipText, const QueryOptions& options = {});

// Up to options.tries requests, each after a pause, until a reply comes; silent.
std::optional<DeviceQueryReply> QueryDeviceInfo(const std::string& ipText, const QueryOptions& options = {});

}  // namespace gw
