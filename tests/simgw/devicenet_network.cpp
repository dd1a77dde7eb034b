/*
 * Models the simulated DeviceNet network: a copy of the configured nodes, a gateway identity
 * filled from options or dialect defaults, and the byte reports and attribute replies built from
 * them. Find never returns a node at the gateway's own address, so such a node is seen only
 * through HiddenSlave, while SerialReport and the attribute calls answer for that address from
 * m_gateway. Reports are big-endian through put16, whereas the identity object's attribute values
 * are little-endian. WriteAttribute changes stored attribute values in place, so later reads
 * return what was written.
 */
#include "devicenet_network.h"

#include <string>

namespace simgw {
namespace {

// Big-endian: 0x0A3C appends 0A 3C.
void put16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

// Eight bytes: vendor, device type, product code, then major and minor.
void putIdentity(Bytes& b, const DnNode& n)
{
    put16(b, n.vendor);
    put16(b, n.deviceType);
    put16(b, n.productCode);
    b.push_back(n.major);
    b.push_back(n.minor);
}

// Eight bytes per connection: mapped flag, start, bit offset, length, table.
void putConnection(Bytes& b, const DnConnection& c)
{
    b.push_back(c.mapped);
    put16(b, c.start);
    put16(b, c.bitOffset);
    put16(b, c.length);
    b.push_back(c.table);
}

// A setting of 0 or more is sent as it stands; a negative one derives 1 when either direction of
// that connection kind is mapped, else 0.
uint8_t allowed(int setting, const DnNode& n, DnConnectionIndex in, DnConnectionIndex out)
{
    if (setting >= 0)
        return uint8_t(setting);
    return (n.connections[in].mapped || n.connections[out].mapped) ? 1 : 0;
}

// A full node report is this long from the command on.
constexpr size_t kFullReportBody = 76;

}  // namespace

DnNetwork::DnNetwork(const DnOptions& o) : m_o(o), m_nodes(o.nodes)
{
    // Identity fields left unset fall back to defaults, the product code depending on the dialect.
    m_gateway.vendor = o.gateway.vendor.value_or(0x0A3C);
    m_gateway.deviceType = o.gateway.deviceType.value_or(0x000C);
    m_gateway.productCode = o.gateway.productCode.value_or(o.dialect == 2 ? 0x0320 : 0x0310);
    m_gateway.major = o.gateway.major.value_or(1);
    m_gateway.minor = o.gateway.minor.value_or(1);
    m_gateway.name = o.dialect == 2 ? "RQ720-HB-TE" : "RQ710-KV-TW";
    for (DnNode& n : m_nodes) {
        // Unnamed nodes are named after their MAC, e.g. MAC 5 gives "Node 5", which attribute 7 of
        // the identity object returns.
        if (n.name.empty())
            n.name = "Node " + std::to_string(n.mac);
    }
}

const DnNode* DnNetwork::Find(int mac, int gatewayAddress) const
{
    if (mac == gatewayAddress)
        return nullptr;
    for (const DnNode& n : m_nodes) {
        if (n.mac == mac)
            return &n;
    }
    return nullptr;
}

DnNode* DnNetwork::find(int mac, int gatewayAddress)
{
    // The non-const lookup reuses Find, so both skip the gateway's address.
    return const_cast<DnNode*>(static_cast<const DnNetwork*>(this)->Find(mac, gatewayAddress));
}

// The MAC of a configured node that stands at the gateway's own address, the one Find hides.
std::optional<int> DnNetwork::HiddenSlave(int gatewayAddress) const
{
    for (const DnNode& n : m_nodes) {
        if (n.mac == gatewayAddress)
            return n.mac;
    }
    return std::nullopt;
}

Bytes DnNetwork::BrowseReport(int mac, const GatewayReportData& gw, bool lieCount) const
{
    Bytes b{0x01, uint8_t(mac)};
    // The gateway's report: 01, MAC, 00, identity and scanner bytes, then a 00 and the Modbus
    // bytes in the second dialect, otherwise the Ethernet image.
    if (mac == gw.address) {
        b.push_back(0x00);
        putIdentity(b, m_gateway);
        b.insert(b.end(), gw.scanner.begin(), gw.scanner.end());
        if (m_o.dialect == 2) {
            b.push_back(0x00);  // not read
            b.insert(b.end(), gw.modbus.begin(), gw.modbus.end());
        } else {
            const size_t at = b.size();
            b.insert(b.end(), gw.ethernetImage.begin(), gw.ethernetImage.end());
            // lieCount adds 5 to byte 31 of the image, but only when the image reaches that byte.
            if (lieCount && b.size() > at + 31)
                b[at + 31] = uint8_t(b[at + 31] + 5);  // the module count
        }
        return b;
    }
    const DnNode* n = Find(mac, gw.address);
    if (!n) {
        // An absent node reports FF after the MAC; with full reports the frame is zero-filled to
        // 76 bytes.
        b.push_back(0xFF);
        if (m_o.fullReports)
            b.resize(kFullReportBody, 0);
        return b;
    }
    b.push_back(n->reportStatus);
    putIdentity(b, *n);
    // A negative owner stands for the gateway itself; owner FF ends the report after the owner
    // byte.
    const uint8_t owner = uint8_t(n->owner < 0 ? gw.address : n->owner);
    b.push_back(owner);
    if (owner == 0xFF) {
        if (m_o.fullReports)
            b.resize(kFullReportBody, 0);
        return b;
    }
    // Connections follow in array order, 8 bytes each.
    for (const DnConnection& c : n->connections)
        putConnection(b, c);
    b.push_back(allowed(n->strobeAllowed, *n, kStrobeIn, kStrobeOut));
    b.push_back(allowed(n->pollAllowed, *n, kPollIn, kPollOut));
    b.push_back(allowed(n->cosAllowed, *n, kCosIn, kCosOut));
    b.push_back(n->strobeOutputBit);
    b.push_back(n->pollCycle);
    b.push_back(n->cosFlag);
    put16(b, n->heartbeat);
    put16(b, n->sendRate);
    b.push_back(n->responseAllowed);
    put16(b, n->responseTimeout);
    put16(b, n->inhibit);
    b.push_back(n->byteExchange);
    return b;
}

Bytes DnNetwork::SerialReport(int mac, int gatewayAddress) const
{
    Bytes b{uint8_t(mac)};
    // Ten bytes for a present device (MAC, 00, identity), two (MAC, FF) otherwise; the gateway's
    // own address answers with the gateway identity.
    const DnNode* n = mac == gatewayAddress ? &m_gateway : Find(mac, gatewayAddress);
    if (!n) {
        b.push_back(0xFF);
        return b;
    }
    b.push_back(0x00);
    putIdentity(b, *n);
    return b;
}

std::optional<Bytes> DnNetwork::PollInput(int mac, int gatewayAddress) const
{
    const DnNode* n = Find(mac, gatewayAddress);
    if (!n)
        return std::nullopt;
    // A configured input wins; otherwise the data is the poll-in length capped at 255, each byte
    // being the MAC plus its index: MAC 3 with length 4 gives 03 04 05 06.
    if (n->pollInput)
        return n->pollInput;
    Bytes data(std::min<size_t>(n->connections[kPollIn].length, 255));
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(mac + int(i));
    return data;
}

std::optional<Bytes> DnNetwork::CosInput(int mac, int gatewayAddress) const
{
    const DnNode* n = Find(mac, gatewayAddress);
    return n ? n->cosInput : std::nullopt;
}

uint8_t DnNetwork::PollOutput(int mac, int gatewayAddress, const Bytes&)
{
    const DnNode* n = Find(mac, gatewayAddress);
    // The output data is ignored; the answer is the node's configured status, or kStatusNoDevice.
    return n ? n->outputStatus : kStatusNoDevice;
}

AttributeReply DnNetwork::ReadAttribute(int mac, int gatewayAddress, uint16_t cls, uint16_t instance,
                                        uint16_t attribute) const
{
    AttributeReply r;
    const DnNode* n = mac == gatewayAddress ? &m_gateway : Find(mac, gatewayAddress);
    if (!n) {
        r.error = true;
        r.generalStatus = kStatusNoDevice;
        return r;
    }
    const auto it = n->attributes.find(AttributeKey(cls, instance, attribute));
    // Stored attributes, stored errors included, take precedence over the built-in identity
    // values.
    if (it != n->attributes.end()) {
        r.error = it->second.error;
        r.generalStatus = it->second.generalStatus;
        r.additionalCode = it->second.additionalCode;
        r.data = it->second.value;
        return r;
    }
    // The identity object, little-endian as DeviceNet sends it.
    if (cls == 1 && instance == 1) {
        switch (attribute) {
        // Vendor 0x0A3C is returned as 3C 0A.
        case 1: r.data = {uint8_t(n->vendor), uint8_t(n->vendor >> 8)}; return r;
        case 2: r.data = {uint8_t(n->deviceType), uint8_t(n->deviceType >> 8)}; return r;
        case 3: r.data = {uint8_t(n->productCode), uint8_t(n->productCode >> 8)}; return r;
        case 4: r.data = {n->major, n->minor}; return r;
        case 7: {
            // The name is cut to 32 characters and sent after a one-byte length.
            const std::string name = n->name.substr(0, 32);
            r.data.push_back(uint8_t(name.size()));
            r.data.insert(r.data.end(), name.begin(), name.end());
            return r;
        }
        default: break;
        }
    }
    r.error = true;
    r.generalStatus = kStatusNoSuchAttribute;
    return r;
}

AttributeReply DnNetwork::WriteAttribute(int mac, int gatewayAddress, uint16_t cls, uint16_t instance,
                                         uint16_t attribute, const Bytes& data)
{
    AttributeReply r;
    DnNode* n = mac == gatewayAddress ? &m_gateway : find(mac, gatewayAddress);
    if (!n) {
        r.error = true;
        r.generalStatus = kStatusNoDevice;
        return r;
    }
    const auto it = n->attributes.find(AttributeKey(cls, instance, attribute));
    if (it == n->attributes.end()) {
        // Identity attributes 1 to 4 and 7 that were not stored are reported as not settable; any
        // other missing attribute is reported as no such attribute.
        const bool identity = cls == 1 && instance == 1 && (attribute <= 4 || attribute == 7) && attribute >= 1;
        r.error = true;
        r.generalStatus = identity ? kStatusNotSettable : kStatusNoSuchAttribute;
        return r;
    }
    if (it->second.error) {
        r.error = true;
        r.generalStatus = it->second.generalStatus;
        r.additionalCode = it->second.additionalCode;
        return r;
    }
    // The write replaces the stored value, which is echoed back only with writeEcho.
    it->second.value = data;
    if (m_o.writeEcho)
        r.data = data;
    return r;
}

int DnNetwork::IoLength(int mac, int gatewayAddress) const
{
    const DnNode* n = Find(mac, gatewayAddress);
    if (!n)
        return 0;
    if (n->ioLength >= 0)
        return n->ioLength;
    // Find succeeded above, so PollInput yields a value here, and its size is the length.
    return int(PollInput(mac, gatewayAddress)->size());
}

std::vector<Bytes> DnNetwork::ScanListEntries(int gatewayAddress) const
{
    std::vector<Bytes> out;
    // Scans MACs 0 to 63, skipping the gateway's address, absent nodes and nodes owned by another
    // address.
    for (int mac = 0; mac < 64; ++mac) {
        const DnNode* n = Find(mac, gatewayAddress);
        if (!n || !(n->owner < 0 || n->owner == gatewayAddress))
            continue;
        Bytes e{uint8_t(mac)};
        for (DnConnectionIndex i : {kPollIn, kPollOut, kCosIn, kCosOut}) {
            const DnConnection& c = n->connections[i];
            // Each entry is 14 bytes: the MAC, then a length byte and a big-endian start for poll
            // in, poll out, COS in and COS out (zeros where unmapped), then the byte-exchange
            // flag. Lengths are truncated to one byte.
            e.push_back(c.mapped ? uint8_t(c.length) : 0);
            put16(e, c.mapped ? c.start : 0);
        }
        e.push_back(n->byteExchange);
        out.push_back(e);
    }
    return out;
}

}  // namespace simgw
