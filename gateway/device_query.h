// The gateway's information service on UDP port 18800: an 8-byte request, a 68-byte reply with
// firmware version, IP address, CANopen interface role and DeviceNet mode. Only a 68-byte reply
// that starts with the marker and comes from the queried address and port is a reply; anything
// else is ignored and changes nothing.
#pragma once

#include "platform/net_socket.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace gw {

inline constexpr uint16_t kInfoPort = 18800;
inline constexpr size_t kQueryReplySize = 68;

std::array<uint8_t, 8> DeviceQueryRequest();

struct DeviceQueryReply {
    uint8_t canopenRole = 0;     // byte 9: 0 master, 1 slave, 2 plain CAN
    uint16_t firmwareMajor = 0;  // bytes 24-25
    uint16_t firmwareMinor = 0;  // bytes 26-27
    std::array<uint8_t, 4> ip{};  // bytes 36-39
    uint8_t devicenetMode = 0;   // byte 64: 0 scanner, any other value adapter
    bool scannerMode() const { return devicenetMode == 0; }
};

// The reply in a received datagram: exactly 68 bytes beginning 00 00 00 03.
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

struct DeviceModeResult {
    QueryStatus status = QueryStatus::NoReply;
    uint8_t canopenRole = 0;  // valid only with status Ok
};

// One request, one reply (within the receive time-out). On a reply sets g_bDeviceScannerMode and
// g_nFirmwareMajor (the low byte of the major number); otherwise leaves them as they were. The
// caller shows the message of a failed status.
DeviceModeResult QueryDeviceMode(const std::string& ipText, const QueryOptions& options = {});

// Up to options.tries requests, each after a pause, until a reply comes; silent. Leaves the
// process-wide values alone.
std::optional<DeviceQueryReply> QueryDeviceInfo(const std::string& ipText, const QueryOptions& options = {});

// Gateway state from the last successful QueryDeviceMode, 0 at program start.
extern uint8_t g_bDeviceScannerMode;
extern int g_nFirmwareMajor;
// What the transfers' last QueryDeviceMode gave: the status, and the CANopen role byte of a reply.
extern QueryStatus g_nDeviceQueryStatus;
extern int g_nDeviceQueryResult;

}  // namespace gw
