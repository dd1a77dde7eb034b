// The Modbus TCP gateway search on UDP: the request broadcast to port 18800 from local port 10002,
// the reply a gateway sends back, and the record the search lists for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr uint16_t kSearchServicePort = 18800;
inline constexpr uint16_t kSearchLocalPort = 10002;

// GatewaySearchRequest: 30 00 00.
inline constexpr std::array<uint8_t, 3> kGatewaySearchRequest = {0x30, 0x00, 0x00};

// A reply is 16 to 37 bytes long. Its fields reach byte 34 (bytes 35 and 36 are not read); a
// shorter reply holds the fields that end within it.
inline constexpr size_t kSearchReplyMinLength = 16;
inline constexpr size_t kSearchReplyMaxLength = 37;

// What a reply says, as the search shows it; a field the reply does not hold whole stays empty.
struct SearchReplyFields {
    std::string serialNumber;  // bytes 7-10: "%d" of the 32-bit big-endian number (negative with the top bit)
    std::string version;       // bytes 19-22: "%d.%d"
    std::string macAddress;    // bytes 23-28: "%02x-%02x-%02x-%02x-%02x-%02x"
    std::string ipAddress;     // bytes 31-34: "%d.%d.%d.%d"
};

// Reads a datagram of its real length and nothing past it. A datagram shorter or longer than a
// reply, or without the reply's fixed bytes (30 ?? 21 31 03 00 00), is not a reply.
std::optional<SearchReplyFields> ParseGatewaySearchReply(const uint8_t* data, size_t length);

// One row of the search: number, serial number, device, IP address, MAC address, version, and a
// spare text that stays empty.
struct SearchResultRecord {
    std::string number;
    std::string serialNumber;
    std::string device;
    std::string ipAddress;
    std::string macAddress;
    std::string version;
    std::string spare;
};

// Whether no record before index has both the same IP address and the same MAC address.
bool IsNewResult(const std::vector<SearchResultRecord>& records, size_t index);
