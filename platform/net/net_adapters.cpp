/*
 * Lists the capture library's devices and joins each by name with what getifaddrs reports for it
 * (hardware type, hardware address, first IPv4 address). A device is kept only when it is not a
 * loopback, is of the Ethernet hardware type and opens with Ethernet framing. The MAC helpers turn
 * the six-byte address into "XX-XX-XX-XX-XX-XX" text and back.
 */
#include "net_adapters.h"

#include "platform/core/hex_digits.h"

#include <pcap/pcap.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <netinet/in.h>

#include <map>

namespace plat {
namespace {

struct IfInfo {
    bool hasLink = false;
    unsigned short hatype = 0;
    MacAddress mac{};
    bool hasIpv4 = false;
    uint32_t ipv4 = 0;
};

// getifaddrs gives one entry per address, so an interface can appear several times; its link-layer
// and IPv4 entries are merged under its name. A failed getifaddrs gives an empty map, and the
// listing then keeps no device.
std::map<std::string, IfInfo> interfaceInfo()
{
    std::map<std::string, IfInfo> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name || !a->ifa_addr)
            continue;
        IfInfo& info = out[a->ifa_name];
        if (a->ifa_addr->sa_family == AF_PACKET) {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
            info.hasLink = true;
            info.hatype = ll->sll_hatype;
            // Only a six-byte hardware address is copied; any other length leaves the address all
            // zero.
            if (ll->sll_halen == 6)
                std::memcpy(info.mac.data(), ll->sll_addr, 6);
        } else if (a->ifa_addr->sa_family == AF_INET && !info.hasIpv4) {
            info.hasIpv4 = true;
            info.ipv4 = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
        }
    }
    freeifaddrs(list);
    return out;
}

bool opensAsEthernet(const char* name)
{
    char err[PCAP_ERRBUF_SIZE] = {};
    pcap_t* p = pcap_create(name, err);
    if (!p)
        return false;
    // pcap_activate reports warnings as positive values, so a device that opens with a warning
    // still counts.
    bool ok = pcap_activate(p) >= 0 && pcap_datalink(p) == DLT_EN10MB;
    pcap_close(p);
    return ok;
}

}  // namespace

bool ListEthernetAdapters(std::vector<NetAdapter>* adapters, std::string* error, size_t maxCount)
{
    adapters->clear();
    char err[PCAP_ERRBUF_SIZE] = {};
    pcap_if_t* devs = nullptr;
    if (pcap_findalldevs(&devs, err) != 0) {
        if (error)
            *error = err;
        return false;
    }
    const auto info = interfaceInfo();
    // The walk stops once maxCount adapters are kept, so later devices are not opened at all.
    for (pcap_if_t* d = devs; d && d->name && adapters->size() < maxCount; d = d->next) {
        if (d->flags & PCAP_IF_LOOPBACK)
            continue;
        const auto it = info.find(d->name);
        // Only real Ethernet links: "lo" reports Ethernet framing to the capture library but
        // is a loopback in the system's list, and "any" and the pseudo-devices have no link.
        if (it == info.end() || !it->second.hasLink || it->second.hatype != ARPHRD_ETHER)
            continue;
        if (!opensAsEthernet(d->name))
            continue;
        NetAdapter a;
        a.name = d->name;
        a.mac = it->second.mac;
        a.hasIpv4 = it->second.hasIpv4;
        a.ipv4 = it->second.ipv4;
        adapters->push_back(std::move(a));
    }
    pcap_freealldevs(devs);
    return true;
}

std::string FormatMac(const MacAddress& m)
{
    char buf[18];
    // The longest text is 17 characters plus the terminator, which fits the 18 bytes.
    std::snprintf(buf, sizeof buf, "%02X-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    return buf;
}

bool ParseMac(const std::string& text, MacAddress* mac)
{
    if (text.size() != 17)
        return false;
    for (int i = 0; i < 6; ++i) {
        // Group i has its digits at offsets 3i and 3i+1 and its separator at 3i+2. For example,
        // "0A-1b:..." gives byte 0 as 0*16+10 = 10. Separators may mix '-' and ':'. On a false
        // return, the bytes before the bad group have already been written.
        const int h = HexDigitValue(text[size_t(i * 3)]), l = HexDigitValue(text[size_t(i * 3 + 1)]);
        if (h < 0 || l < 0)
            return false;
        if (i < 5 && text[size_t(i * 3 + 2)] != '-' && text[size_t(i * 3 + 2)] != ':')
            return false;
        (*mac)[size_t(i)] = uint8_t(h * 16 + l);
    }
    return true;
}

}  // namespace plat
