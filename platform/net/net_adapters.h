// The machine's Ethernet adapters as the capture library names them, with their own hardware
// address and IPv4 address from getifaddrs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

using MacAddress = std::array<uint8_t, 6>;

struct NetAdapter {
    std::string name;          // capture device name
    MacAddress mac{};          // the adapter's own address: source of every frame sent on it
    uint32_t ipv4 = 0;         // first IPv4 address, network byte order; 0 when it has none
    bool hasIpv4 = false;
};

// Lists the adapters in the capture library's order, keeping only Ethernet adapters that can be
// opened for capture (the loopback, "any", and pseudo-devices are left out). At most maxCount
// adapters are returned. On failure of the listing itself returns false and puts the capture
// library's error text into *error.
bool ListEthernetAdapters(std::vector<NetAdapter>* adapters, std::string* error, size_t maxCount = 256);

// "%02X-%02X-%02X-%02X-%02X-%02X", the form of the device list's MAC column.
std::string FormatMac(const MacAddress& mac);
// Parses six two-digit hexadecimal groups joined by '-' or ':'.
bool ParseMac(const std::string& text, MacAddress* mac);

}  // namespace plat
