/*
 * Sends one broadcast ARP request through a raw link and collects the distinct hardware addresses
 * that reply for the target IPv4 address. Its wait ends at a deadline, which the first answer
 * shortens to a grace period. An answer from any host other than the expected one ends the wait.
 */
#include "arp_probe.h"
#include "gateway/byte_order.h"

#include "platform/net/byte_link.h"
#include "platform/net/raw_ethernet.h"

#include <algorithm>
#include <cstring>

namespace gw {

std::vector<uint8_t> BuildArpRequest(const plat::MacAddress& sourceMac, uint32_t sourceIp, uint32_t targetIp)
{
    // The frame is zero-filled to 60 bytes, so the target hardware address (bytes 32-37) and the
    // trailing padding stay 0.
    std::vector<uint8_t> f(60, 0);
    std::fill(f.begin(), f.begin() + 6, 0xFF);               // broadcast
    std::memcpy(f.data() + 6, sourceMac.data(), 6);          // source
    f[12] = 0x08; f[13] = 0x06;                              // EtherType ARP
    f[14] = 0x00; f[15] = 0x01;                              // hardware type Ethernet
    f[16] = 0x08; f[17] = 0x00;                              // protocol IPv4
    f[18] = 6; f[19] = 4;                                    // address lengths
    f[20] = 0x00; f[21] = 0x01;                              // request
    std::memcpy(f.data() + 22, sourceMac.data(), 6);         // sender hardware address
    // The IPv4 addresses are copied byte for byte as they sit in memory, so callers pass them
    // already in network order.
    std::memcpy(f.data() + 28, &sourceIp, 4);                // sender IPv4
    std::memcpy(f.data() + 38, &targetIp, 4);                // target IPv4; target hardware address 0
    return f;
}

bool ReadArpReply(const uint8_t* d, size_t size, uint32_t targetIp, plat::MacAddress* sender)
{
    // The EtherType is read at 12, or at 16 behind a 4-byte 0x8100 tag. The ARP body needs 28
    // bytes after it.
    size_t at = 12;
    if (size >= 16 && gw::Be16(d + 12) == 0x8100)
        at = 16;
    if (size < at + 2 + 28 || gw::Be16(d + at) != 0x0806)
        return false;
    const uint8_t* a = d + at + 2;
    // Only an Ethernet/IPv4 reply passes: opcode 2, 6-byte hardware and 4-byte protocol addresses.
    // The sender's IPv4 address at body offset 14 must equal the target.
    if (gw::Be16(a) != 1 || gw::Be16(a + 2) != 0x0800 || a[4] != 6 || a[5] != 4 || gw::Be16(a + 6) != 2)
        return false;
    uint32_t spa = 0;
    std::memcpy(&spa, a + 14, 4);
    if (spa != targetIp)
        return false;
    std::memcpy(sender->data(), a + 8, 6);
    return true;
}

ArpProbeResult ProbeArp(const std::string& adapter, const plat::MacAddress& sourceMac, uint32_t sourceIp, uint32_t targetIp,
                        const plat::MacAddress& expected, int waitMs, int graceMs)
{
    ArpProbeResult result;
    plat::RawLink link;
    // If opening, filtering or sending fails, the result comes back with sent false and no
    // answers.
    if (!link.Open(adapter) || !link.SetFilter("arp"))
        return result;
    const std::vector<uint8_t> request = BuildArpRequest(sourceMac, sourceIp, targetIp);
    if (!link.Send(request.data(), request.size()))
        return result;
    result.sent = true;
    plat::Deadline deadline = plat::DeadlineIn(waitMs);
    bool foreign = false;
    // The guard caps the loop at 1000 polls. Each poll waits at most 50 ms or the time left, so
    // the deadline is checked at least every 50 ms.
    for (int guard = 0; guard < 1000 && !foreign; ++guard) {
        const int left = plat::MsUntil(deadline);
        if (left <= 0)
            break;
        const int n = link.Poll(std::min(left, 50), [&](const uint8_t* d, size_t size) {
            plat::MacAddress mac{};
            if (!ReadArpReply(d, size, targetIp, &mac))
                return;
            if (std::find(result.answers.begin(), result.answers.end(), mac) != result.answers.end())
                return;
            // The first answer shortens the deadline. Example: waitMs 1000 and a first reply at
            // 300 ms move the end to 500 ms with graceMs 200. A later deadline is never chosen.
            if (result.answers.empty())
                deadline = std::min(deadline, plat::DeadlineIn(graceMs));
            result.answers.push_back(mac);
            // A foreign answer ends the loop after the current poll, which may still add further
            // replies from the same batch.
            foreign = foreign || mac != expected;
        });
        // A negative poll result means a link error, and the replies gathered so far are returned.
        if (n < 0)
            break;
    }
    return result;
}

}  // namespace gw
