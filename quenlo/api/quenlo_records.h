// Records that Druvon and the link library share by pointer. Their layouts are the gateway
// family's own (little-endian, natural 4-byte alignment), stored raw in network files and copied
// to and from the wire, so they must not change.
#pragma once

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
    if (text != nullptr) {
        std::strncpy(field, text, sizeof field - 1);
    }
}
