// The identity of a DeviceNet device, and the identity values of the maker's own products. Stored
// raw in network files and copied to and from the wire: the layout must not change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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
