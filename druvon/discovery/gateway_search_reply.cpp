/*
 * Turns a gateway's UDP search reply into the texts the search list shows, and tells the first of
 * several equal result rows from its repeats.
 */
#include "gateway_search_reply.h"

#include <cstdio>

std::optional<SearchReplyFields> ParseGatewaySearchReply(const uint8_t* data, size_t length)
{
    if (data == nullptr || length < kSearchReplyMinLength || length > kSearchReplyMaxLength)
        return std::nullopt;
    // Byte 1 is not checked and may hold any value.
    if (data[0] != 0x30 || data[2] != 0x21 || data[3] != 0x31 || data[4] != 0x03 || data[5] != 0x00 ||
        data[6] != 0x00)
        return std::nullopt;
    // Whether a field that ends at byte `to` lies within the reply.
    const auto holds = [length](size_t to) { return to < length; };
    const auto be16 = [data](size_t at) { return unsigned(data[at]) << 8 | data[at + 1]; };
    char text[64];
    SearchReplyFields f;
    const uint32_t serial =
        uint32_t(data[7]) << 24 | uint32_t(data[8]) << 16 | uint32_t(data[9]) << 8 | uint32_t(data[10]);
    // The cast to int32_t makes a serial with the top bit set print negative: bytes 80 00 00 01
    // give "-2147483647".
    std::snprintf(text, sizeof text, "%d", int32_t(serial));
    f.serialNumber = text;
    // A reply of 16 to 22 bytes therefore yields only the serial number; the MAC needs at least 29
    // bytes and the IP address 35.
    if (holds(22)) {
        std::snprintf(text, sizeof text, "%u.%u", be16(19), be16(21));
        f.version = text;
    }
    if (holds(28)) {
        std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", data[23], data[24], data[25], data[26],
                      data[27], data[28]);
        f.macAddress = text;
    }
    if (holds(34)) {
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", data[31], data[32], data[33], data[34]);
        f.ipAddress = text;
    }
    return f;
}

// Only earlier records count, so of two equal records the first is new and the later one is not.
// An index past the end is never new.
bool IsNewResult(const std::vector<SearchResultRecord>& records, size_t index)
{
    if (index >= records.size())
        return false;
    for (size_t i = 0; i < index; ++i)
        if (records[i].ipAddress == records[index].ipAddress && records[i].macAddress == records[index].macAddress)
            return false;
    return true;
}
