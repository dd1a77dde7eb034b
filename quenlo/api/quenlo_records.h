// Records that Druvon and the link library share by pointer. Their layouts are the gateway
// family's own (little-endian, natural 4-byte alignment), stored raw in network files and copied
// to and from the wire, so they must not change. Texts in the settings blocks are raw 8-bit bytes.
#pragma once

#include "blocks/profinet_block_table.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

// The identity of a DeviceNet device as an EDS file or the device itself reports it.
struct NodeIdentity {
    int32_t vendorId = 0;
    int32_t deviceType = 0;
    int32_t productCode = 0;
    int32_t majorRevision = 0;
    int32_t minorRevision = 0;
    char productName[40] = {};  // NUL-terminated
    char catalogName[40] = {};  // NUL-terminated
};
static_assert(sizeof(NodeIdentity) == 100, "NodeIdentity is stored raw");

// Two identities name the same device when the five numbers agree; the names do not count.
inline bool NodeIdentityEquals(const NodeIdentity& a, const NodeIdentity& b)
{
    return a.vendorId == b.vendorId && a.deviceType == b.deviceType &&
           a.productCode == b.productCode && a.majorRevision == b.majorRevision &&
           a.minorRevision == b.minorRevision;
}

// Copies a text into one of the 40-byte name fields, cut to fit, always NUL-terminated.
inline void SetIdentityName(char (&field)[40], const char* text)
{
    std::memset(field, 0, sizeof field);
    size_t n = 0;
    while (text != nullptr && n < sizeof field - 1 && text[n] != '\0')
        ++n;
    if (n > 0)
        std::memcpy(field, text, n);
}

// DeviceNet identity values of the maker's own products, as their EDS files and the gateways
// themselves report them. The gateway test of a browse, the master flag of a registered device,
// the Modbus TCP gateway's commands and the network rebuilt from an upload compare against these.
struct MakerDeviceNetIdentity {
    static constexpr int32_t kVendorId = 0x0A3C;
    static constexpr int32_t kSecondVendorId = 0x0A3D;  // the Modbus TCP model may report this one
    static constexpr int32_t kGatewayDeviceType = 0x0C;  // communication adapter
    static constexpr int32_t kGatewayProductCode = 0x0310;  // the PROFINET and PROFIBUS-DP gateways
    static constexpr int32_t kModbusTcpProductCode = 0x0320;
    static constexpr int32_t kModbusTcpSecondProductCode = 0x0321;
    static constexpr int32_t kGenericSlaveProductCode = 0x0330;  // the stand-in for an uploaded slave
    // Revisions by which an upload finds the gateway's and the generic slave's library records.
    static constexpr int32_t kUploadGatewayMajor = 1;
    static constexpr int32_t kUploadGatewayMinor = 2;
    static constexpr int32_t kGenericSlaveMajor = 1;
    static constexpr int32_t kGenericSlaveMinor = 1;
};

// One I/O connection of a scan-list entry: where its data lie in one of the master's tables.
// The padding bytes are members so that an entry read from a file is written back unchanged.
struct IoConnection {
    uint8_t mapped = 0;        // 1 when the data are placed in one of the master's tables
    uint8_t pad0[3] = {};
    int32_t start = 0;         // byte offset in that table
    int32_t bitOffset = 0;     // bit within the start byte (bit-sized data)
    int32_t length = 0;        // bytes
    uint8_t table = 0;         // 0 the direction's first table, 1 its second
    uint8_t pad1[3] = {};
    int32_t byteExchange = 0;  // 0 none, 1 two-byte, 2 four-byte
    uint8_t marked = 0;        // highlighted in the I/O map display
    uint8_t pad2[3] = {};
};
static_assert(sizeof(IoConnection) == 28, "IoConnection is stored raw");
static_assert(offsetof(IoConnection, start) == 4 && offsetof(IoConnection, bitOffset) == 8 &&
                  offsetof(IoConnection, length) == 12 && offsetof(IoConnection, table) == 16 &&
                  offsetof(IoConnection, byteExchange) == 20 && offsetof(IoConnection, marked) == 24,
              "IoConnection layout");

// Index of a connection in tagSCANNODEINFO::connections.
enum IoConnectionIndex : int {
    kStrobeInput = 0,
    kPollInput = 1,
    kCosInput = 2,  // change of state or cyclic
    kStrobeOutput = 3,
    kPollOutput = 4,
    kCosOutput = 5,
    kIoConnectionCount = 6,
};

// One entry of the master's scan list: the device expected at a MAC id and its connections.
struct tagSCANNODEINFO {
    int32_t macId = 0;  // 0..63, also the entry's index in the scan list
    NodeIdentity identity;
    IoConnection connections[kIoConnectionCount];
    uint8_t strobeAllowed = 0;
    uint8_t pollAllowed = 0;
    uint8_t cosAllowed = 0;  // change of state or cyclic allowed
    uint8_t strobeUsesOutputBit = 0;
    uint16_t pollingCycle = 0;  // 0 every scan, 1 background
    uint8_t pad0[2] = {};
    uint8_t changeOfState = 0;  // 1 change of state, 0 cyclic
    uint8_t pad1[3] = {};
    int32_t heartbeatRate = 0;  // change-of-state heartbeat, ms
    int32_t sendRate = 0;       // cyclic send rate, ms
    uint8_t responseAllowed = 0;
    uint8_t pad2[3] = {};
    int32_t responseTimeout = 0;  // ms
    int32_t inhibitTime = 0;      // production inhibit time, ms
};
static_assert(sizeof(tagSCANNODEINFO) == 304, "tagSCANNODEINFO is stored raw");
static_assert(offsetof(tagSCANNODEINFO, identity) == 4 && offsetof(tagSCANNODEINFO, connections) == 104 &&
                  offsetof(tagSCANNODEINFO, strobeAllowed) == 272 && offsetof(tagSCANNODEINFO, pollingCycle) == 276 &&
                  offsetof(tagSCANNODEINFO, changeOfState) == 280 && offsetof(tagSCANNODEINFO, heartbeatRate) == 284 &&
                  offsetof(tagSCANNODEINFO, sendRate) == 288 && offsetof(tagSCANNODEINFO, responseAllowed) == 292 &&
                  offsetof(tagSCANNODEINFO, responseTimeout) == 296 && offsetof(tagSCANNODEINFO, inhibitTime) == 300,
              "tagSCANNODEINFO layout");
static_assert(std::is_trivially_copyable_v<tagSCANNODEINFO> && std::is_standard_layout_v<tagSCANNODEINFO>,
              "tagSCANNODEINFO is copied as bytes");

// The gateway's Ethernet/PROFINET side: address settings and the PROFINET data blocks.
struct tagPROFIBUS {
    int32_t valid = 0;  // 1 once the block holds settings
    int32_t spare = 0;  // kept and stored, not interpreted
    int32_t ipAssignment = 0;  // 0 manual, 1 DHCP
    std::string ipAddress;
    std::string subnetMask;
    std::string gateway;
    std::string dns1;
    std::string dns2;
    std::string inputBytes;   // input byte total, decimal
    std::string outputBytes;  // output byte total, decimal
    ProfinetBlockTable blocks;  // what the data-block dialog edits
};

// The gateway's DeviceNet scanner settings.
struct tagDeviceNet {
    int32_t valid = 0;
    std::string protocol;
    int32_t baudRate = 0;  // 0 125k, 1 250k, 2 500k
    std::string nodeAddress;  // the gateway's own MAC id, decimal
    std::string explicitPacketTimeout;
    std::string inputClearTime;  // network input timeout clear time
    std::string scanPeriod;      // I/O scan period
    int32_t inputHold = 0;       // 1 hold, 0 clear
    std::string commandResends;
};

// The Modbus TCP gateway's Ethernet settings.
struct tagModbusTCP {
    int32_t valid = 0;
    int32_t spare = 0;
    int32_t ipAssignment = 0;  // 0 static, 1 DHCP
    std::string ipAddress;
    std::string subnetMask;
    std::string gateway;
    std::string dns1;
    std::string dns2;
    std::string port;
    std::string unitIdCheck;
    std::string unitId;
};

// The gateway's settings as a DeviceNet adapter.
struct tagDeviceNetSlave {
    int32_t valid = 0;
    int32_t slaveMode = 0;  // 1 the gateway runs as a DeviceNet slave
    std::string nodeAddress;  // decimal 0..63
    std::string baudRate;
    std::string inputBytes;
    std::string outputBytes;
};

inline void CopyDeviceNetSettings(tagDeviceNet& destination, const tagDeviceNet& source)
{
    destination = source;
}

inline void CopyProfibusSettings(tagPROFIBUS& destination, const tagPROFIBUS& source)
{
    destination = source;
}

// One node found by a network browse. The link library allocates it and hands it to a window,
// which owns it from then on; Druvon builds such records itself when it accepts a scanned device.
struct BrowseNodeRecord {
    int32_t macId = 0;
    uint8_t isGateway = 0;      // 1 when the identity is the gateway's own
    int32_t ownerMaster = 255;  // MAC id of the scanner whose scan list holds the node; 255 none
    NodeIdentity identity;      // the names are filled by the receiver
    tagSCANNODEINFO scanEntry;  // the node's entry in the scanner's list, when reported
    tagPROFIBUS profinet;       // gateway report, first dialect
    tagDeviceNet deviceNet;     // gateway reports
    tagModbusTCP modbusTcp;     // gateway report, second dialect
};
