// The DeviceNet network behind the simulated gateway: the gateway's own node and its slaves with
// their identities, scan-list entries, I/O data and attributes, and what a browse reports for
// each MAC id. Plain data; the frames around it are built by the TCP and serial sides.
#pragma once

#include "devicenet_options.h"

#include <optional>

namespace simgw {

// What the gateway reports about itself beside its identity, from its current settings.
struct GatewayReportData {
    int address = 0;
    // Scanner settings: baud rate, I/O scan period, explicit packet timeout, network input
    // timeout clear time, node address, mode byte, number of scan-list nodes, command resends.
    std::array<uint8_t, 8> scanner{};
    Bytes ethernetImage;          // first dialect: the Ethernet parameter frame from its byte 3, without its sum
    std::array<uint8_t, 21> modbus{};  // second dialect: IP assignment, IP address, mask, gateway, DNS 1, DNS 2
};

struct AttributeReply {
    bool error = false;
    uint8_t generalStatus = 0;
    uint8_t additionalCode = 0;
    Bytes data;
};

// DeviceNet general status codes the simulated devices answer with.
inline constexpr uint8_t kStatusNoDevice = 0x01;          // nothing at the MAC id (connection failure)
inline constexpr uint8_t kStatusNotSettable = 0x0E;       // the identity attributes
inline constexpr uint8_t kStatusNoSuchAttribute = 0x14;   // an attribute the device does not have

class DnNetwork {
public:
    explicit DnNetwork(const DnOptions& o);

    // The gateway's own identity (its node address comes from its settings).
    const DnNode& Gateway() const { return m_gateway; }
    const DnNode* Find(int mac, int gatewayAddress) const;
    // A slave sitting at the gateway's own address (the gateway hides it in every answer).
    std::optional<int> HiddenSlave(int gatewayAddress) const;

    // Command 01 and its fields for the report of mac (the enciphered browse).
    Bytes BrowseReport(int mac, const GatewayReportData& gw, bool lieCount) const;
    // The serial node report's fields after the command: mac 00 ids, or mac FF.
    Bytes SerialReport(int mac, int gatewayAddress) const;

    std::optional<Bytes> PollInput(int mac, int gatewayAddress) const;
    std::optional<Bytes> CosInput(int mac, int gatewayAddress) const;
    uint8_t PollOutput(int mac, int gatewayAddress, const Bytes& data);
    AttributeReply ReadAttribute(int mac, int gatewayAddress, uint16_t cls, uint16_t instance, uint16_t attribute) const;
    AttributeReply WriteAttribute(int mac, int gatewayAddress, uint16_t cls, uint16_t instance, uint16_t attribute,
                                  const Bytes& data);
    int IoLength(int mac, int gatewayAddress) const;

    // Node-table entries (14 bytes each) of the slaves in the gateway's scan list, by MAC id.
    std::vector<Bytes> ScanListEntries(int gatewayAddress) const;

private:
    DnNode* find(int mac, int gatewayAddress);

    const DnOptions& m_o;
    DnNode m_gateway;
    std::vector<DnNode> m_nodes;
};

}  // namespace simgw
