/*
 * Builds and reads the frames of the DCP discovery protocol the gateways speak: Identify All, Get,
 * and two Set requests (IP parameters and station name), plus the Identify and Set responses.
 * Requests carry an 802.1Q tag and a fixed 30-byte header; each builder appends its blocks and
 * then fills in the data length. The readers accept frames with or without a tag, walk the blocks
 * in 2-byte-aligned steps, and stop at the declared data length. Two acceptance rules decide, from
 * an Identify response, which devices Halvex and Druvon take.
 */
#include "dcp_frames.h"
#include "gateway/byte_order.h"

#include <algorithm>
#include <cstring>

namespace dcp {
namespace {

constexpr uint8_t kServiceGet = 0x03;
constexpr uint8_t kServiceSet = 0x04;
constexpr uint8_t kServiceIdentify = 0x05;

// Header bytes 0-29 of a request; data length filled by the caller.
Frame header(const MacAddress& dst, const MacAddress& src, uint8_t frameIdLow, uint8_t service, bool identify)
{
    // Layout: 0-5 destination, 6-11 source, 12-15 tag, 16-17 EtherType, 18-19 FrameID (0xFE then
    // frameIdLow), 20 service, 21 service type, 22-25 Xid, 26-27 response delay, and 28-29 the
    // data length.
    Frame f(30, 0);
    std::memcpy(f.data(), dst.data(), 6);
    std::memcpy(f.data() + 6, src.data(), 6);
    f[12] = 0x81;  // 802.1Q tag: priority 0, VLAN 0
    f[13] = 0x00;
    f[14] = 0x00;
    f[15] = 0x00;
    f[16] = 0x88;
    f[17] = 0x92;
    f[18] = 0xFE;
    f[19] = frameIdLow;
    f[20] = service;
    f[21] = 0x00;  // request
    f[22] = 0x01;  // Xid 01 00 00 01
    f[23] = 0x00;
    f[24] = 0x00;
    f[25] = 0x01;
    f[26] = identify ? 0x01 : 0x00;  // response delay factor 256 for Identify
    f[27] = 0x00;
    return f;
}

void setDataLength(Frame& f)
{
    // The data length counts everything after the 30-byte header. Identify All appends 4 bytes, so
    // its length is 4; Set IP appends 6 + 12, so its length is 18.
    gw::PutBe16(f.data() + 28, unsigned(f.size() - 30));
}

void appendAddress(Frame& f, plat::Ipv4 a)
{
    uint8_t b[4];
    // The address bytes are copied as stored in networkOrder, so they go out in network order.
    std::memcpy(b, &a.networkOrder, 4);
    f.insert(f.end(), b, b + 4);
}


// Offset of the DCP part (the FrameID) for a frame with the EtherType at 12 or behind a tag at 16.
bool dcpOffset(const uint8_t* d, size_t size, size_t* tag)
{
    // *tag is 0 for an untagged frame and 4 for a tagged one. Every later offset adds it; for
    // example, the FrameID sits at 14 or at 18.
    if (size >= 16 && gw::Be16(d + 12) == kEtherType) {
        *tag = 0;
        return true;
    }
    if (size >= 20 && gw::Be16(d + 12) == 0x8100 && gw::Be16(d + 16) == kEtherType) {
        *tag = 4;
        return true;
    }
    return false;
}

}  // namespace

Frame BuildIdentifyAll(const MacAddress& dst, const MacAddress& src)
{
    Frame f = header(dst, src, 0xFE, kServiceIdentify, true);
    f.insert(f.end(), {0xFF, 0xFF, 0x00, 0x00});  // All selector, empty
    setDataLength(f);
    return f;
}

Frame BuildGet(const MacAddress& dst, const MacAddress& src)
{
    Frame f = header(dst, src, 0xFD, kServiceGet, false);
    f.insert(f.end(), {0x01, 0x02, 0x03, 0x3D});  // IP parameter; DHCP option 61
    setDataLength(f);
    return f;
}

Frame BuildSetIp(const MacAddress& dst, const MacAddress& src, plat::Ipv4 ip, plat::Ipv4 mask, plat::Ipv4 gateway)
{
    Frame f = header(dst, src, 0xFD, kServiceSet, false);
    f.insert(f.end(), {0x01, 0x02, 0x00, 0x0E, 0x00, 0x01});  // IP parameter, length 14, keep permanently
    appendAddress(f, ip);
    appendAddress(f, mask);
    appendAddress(f, gateway);
    setDataLength(f);
    return f;
}

Frame BuildSetName(const MacAddress& dst, const MacAddress& src, const std::string& name)
{
    // Too long a name returns an empty frame, which callers must check for.
    if (name.size() > size_t(kMaxNameLength))
        return {};
    const size_t n = name.size();
    Frame f = header(dst, src, 0xFD, kServiceSet, false);
    f.reserve(42 + n);
    // The block length counts the 2-byte qualifier and the name. For "ab" it is 4, and the frame
    // is 30 + 6 + 2 + 6 = 44 bytes, exactly the 42 + n reserved.
    const size_t blockLength = n + 2;
    f.insert(f.end(), {0x02, 0x02, uint8_t(blockLength >> 8), uint8_t(blockLength), 0x00, 0x01});
    f.insert(f.end(), name.begin(), name.end());
    // Control block: end of transaction, length 2, qualifier 0; directly after the name.
    f.insert(f.end(), {0x05, 0x02, 0x00, 0x02, 0x00, 0x00});
    setDataLength(f);
    return f;
}

bool ReadIdentifyResponse(const uint8_t* d, size_t size, IdentifyResponse* out)
{
    *out = IdentifyResponse{};
    size_t tag = 0;
    // Only frames over 100 bytes with FrameID 0xFEFF are read as Identify responses. The output is
    // reset first, so a false result leaves it empty.
    if (!d || size <= 100 || !dcpOffset(d, size, &tag))
        return false;
    if (d[14 + tag] != 0xFE || d[15 + tag] != 0xFF)
        return false;
    // The device's MAC is the frame's source address.
    std::memcpy(out->mac.data(), d + 6, 6);
    out->tagged = tag != 0;
    const size_t dataLength = gw::Be16(d + 24 + tag);
    const size_t first = 26 + tag;
    const size_t end = std::min(size, first + dataLength);
    // No block may start beyond byte 200 (plus the tag), which bounds the walk even if the
    // declared length is larger.
    const size_t lastStart = 200 + tag;
    size_t at = first;
    while (at + 4 <= end && at <= lastStart) {
        const uint8_t option = d[at], suboption = d[at + 1];
        const size_t length = gw::Be16(d + at + 2);
        const uint8_t* v = d + at + 4;
        if (at + 4 + length > end)
            break;  // the block claims more than the frame holds
        // Each value begins with 2 bytes of block info, so the IP, mask and gateway sit at value
        // offsets 2, 6 and 10. This needs a length of at least 14.
        if (option == 1 && suboption == 2 && length >= 14) {
            out->hasIp = true;
            out->ip = plat::FormatIpv4(v + 2);
            out->mask = plat::FormatIpv4(v + 6);
            out->gateway = plat::FormatIpv4(v + 10);
        } else if (option == 2 && suboption == 2 && length >= 2) {
            out->hasName = true;
            out->stationName.assign(reinterpret_cast<const char*>(v + 2), length - 2);
        } else if (option == 2 && suboption == 1 && length >= 2) {
            out->hasTypeOfStation = true;
            out->typeOfStation.assign(reinterpret_cast<const char*>(v + 2), length - 2);
        } else if (option == 2 && suboption == 3 && length >= 6) {
            out->hasDeviceId = true;
            out->vendorId = gw::Be16(v + 2);
            out->deviceId = gw::Be16(v + 4);
        }
        // Blocks of odd length are followed by a pad byte. A 5-byte name block moves the walk 4 +
        // 5 + 1 = 10 bytes on.
        at += 4 + length + (length & 1);
    }
    return true;
}

bool AcceptedByHalvex(const IdentifyResponse& r, const gw::GatewayIdentity& id)
{
    // Halvex takes any device of the first vendor, or a device of the second vendor unless it
    // carries the excluded device id. A response without a device id is never accepted.
    if (!r.hasDeviceId)
        return false;
    if (r.vendorId == id.vendorId)
        return true;
    return r.vendorId == id.secondVendorId && r.deviceId != id.excludedDeviceId;
}

bool AcceptedByDruvon(const IdentifyResponse& r, const gw::GatewayIdentity& id)
{
    // Druvon additionally needs a complete IP block and a station name. It accepts either vendor,
    // or any vendor with the accepted device id.
    if (!r.hasIp || r.ip.empty() || r.mask.empty() || r.gateway.empty() || r.stationName.empty()
        || !r.hasDeviceId)
        return false;
    return r.vendorId == id.vendorId || r.vendorId == id.secondVendorId || r.deviceId == id.acceptedDeviceId;
}

bool ReadSetResponse(const uint8_t* d, size_t size, SetResponse* out)
{
    *out = SetResponse{};
    size_t tag = 0;
    if (!d || !dcpOffset(d, size, &tag) || size < 26 + tag)
        return false;
    // A Set response has FrameID 0xFEFD, the Set service, and the response bit set in the service
    // type.
    if (d[14 + tag] != 0xFE || d[15 + tag] != 0xFD || d[16 + tag] != kServiceSet || (d[17 + tag] & 0x01) == 0)
        return false;
    std::memcpy(out->source.data(), d + 6, 6);
    // The Xid is read big-endian from the four bytes after the service type.
    out->xid = (uint32_t(d[18 + tag]) << 24) | (uint32_t(d[19 + tag]) << 16) | (uint32_t(d[20 + tag]) << 8) | d[21 + tag];
    const size_t end = std::min(size, 26 + tag + gw::Be16(d + 24 + tag));
    bool ok = true;
    size_t at = 26 + tag;
    while (at + 4 <= end) {
        const size_t length = gw::Be16(d + at + 2);
        // Unlike the Identify reader, a block that runs past the declared data length rejects the
        // whole frame.
        if (at + 4 + length > end)
            return false;
        // Control / response block: acknowledged option, suboption, error code.
        if (d[at] == 5 && d[at + 1] == 4 && length >= 3) {
            ++out->blocks;
            ok = ok && d[at + 6] == 0;
            if (d[at + 6] != 0 && out->error == 0)
                out->error = d[at + 6];
        }
        at += 4 + length + (length & 1);
    }
    // allOk needs at least one response block and every one of them with error 0; a frame without
    // response blocks is read but not OK.
    out->allOk = ok && out->blocks > 0;
    return true;
}

}  // namespace dcp
