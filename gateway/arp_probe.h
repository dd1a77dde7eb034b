// Asks an Ethernet segment who holds an IPv4 address: one ARP request on a named adapter, and the
// hardware addresses of the hosts that answer. Sent and read through the capture library, like
// the other raw frames.
#pragma once

#include "platform/net/net_adapters.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gw {

using plat::MacAddress;

struct ArpProbeResult {
    bool sent = false;               // the adapter opened and took the request
    std::vector<MacAddress> answers;  // sender hardware addresses of the replies, each once
};

// The request frame: broadcast, from sourceMac and sourceIp (0 makes it a probe that no host
// takes into its cache), asking for targetIp; addresses in network byte order; padded to 60 bytes.
std::vector<uint8_t> BuildArpRequest(const MacAddress& sourceMac, uint32_t sourceIp, uint32_t targetIp);
// The sender of an ARP reply for targetIp (untagged or with an 802.1Q tag); false for any other
// frame.
bool ReadArpReply(const uint8_t* data, size_t size, uint32_t targetIp, MacAddress* sender);

// Sends the request on the adapter (capture opened and filtered first) and collects the replies
// for waitMs. Once an answer has come, it waits at most graceMs more for a second one; an answer
// from a host other than `expected` ends the wait at once.
ArpProbeResult ProbeArp(const std::string& adapter, const MacAddress& sourceMac, uint32_t sourceIp, uint32_t targetIp,
                        const MacAddress& expected, int waitMs = 1000, int graceMs = 200);

}  // namespace gw
