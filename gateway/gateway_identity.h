// Identifiers of the maker's gateways that the programs compare against: the model code of the
// 100-series PROFINET gateway in the device-type reply, and the PROFINET vendor and device IDs by
// which a DCP Identify response is taken as one of the maker's gateways. Kept in the settings
// profile (group "Gateway") with the defaults below, which the simulated gateway uses as well.
#pragma once

#include <cstdint>

namespace gw {

struct GatewayIdentity {
    static constexpr uint8_t kDefaultModelCode100 = 0x91;
    static constexpr uint16_t kDefaultVendorId = 0x0A3C;
    static constexpr uint16_t kDefaultSecondVendorId = 0x0A3D;
    static constexpr uint16_t kDefaultExcludedDeviceId = 0x00FE;
    static constexpr uint16_t kDefaultAcceptedDeviceId = 0x0310;

    uint8_t modelCode100 = kDefaultModelCode100;
    uint16_t vendorId = kDefaultVendorId;              // any device of this vendor
    uint16_t secondVendorId = kDefaultSecondVendorId;  // any device but the excluded one
    uint16_t excludedDeviceId = kDefaultExcludedDeviceId;
    uint16_t acceptedDeviceId = kDefaultAcceptedDeviceId;  // Druvon also takes this device ID

    // Reads the profile's values; missing or out-of-range values keep their defaults.
    static GatewayIdentity Load();
};

}  // namespace gw
