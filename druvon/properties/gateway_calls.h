// The calls into the gateway link library that the property window and its dialogs make: the
// configuration downloads, the Modbus TCP gateway's mode query, role switch and restart, its plain
// connect and close, and the attribute write by which a device takes a new MAC id. One virtual per
// export, with the export's name and status codes (0 success, -1 no link or no or wrong reply, -2
// the gateway's mode differs or it refuses the frame in its current mode). The program gives the
// real library; tests give a scripted stand-in.
#pragma once

#include "druvon/shell/link_selection.h"
#include "quenlo/api/quenlo_records.h"

#include <cstdint>
#include <string>
#include <vector>

// Which family of exports a call that talks over the browse link uses: the plain (serial) one,
// the first Ethernet dialect ("EtherNet..."), or the second ("...2", the Modbus TCP model).
enum class LinkFamily { Serial, EtherNet, EtherNet2 };

inline LinkFamily FamilyOf(const LinkSelection& link)
{
    if (link.linkMedium != 1)
        return LinkFamily::Serial;
    return link.gatewayModel == LinkSelection::kModbusTcpModel ? LinkFamily::EtherNet2 : LinkFamily::EtherNet;
}

// A DeviceNet attribute address.
struct AttributePath {
    int macId = 0;
    int classId = 0;
    int instance = 0;
    int attribute = 0;
};

class GatewayCalls {
public:
    virtual ~GatewayCalls() = default;

    // Configuration downloads; entries: count pointers in the order they are sent.
    virtual int EtherNetApply(tagSCANNODEINFO** entries, tagDeviceNet* deviceNet, tagPROFIBUS* profinet,
                              int count) = 0;
    virtual int EtherNet2Apply(tagSCANNODEINFO** entries, tagDeviceNet* deviceNet, tagModbusTCP* modbusTcp,
                               int count, tagDeviceNetSlave* slave) = 0;
    // 0 the gateway's role equals the slave record's mode, -2 it differs.
    virtual int ViewModeModbus(tagDeviceNet* deviceNet, tagDeviceNetSlave* slave) = 0;
    // 1 the gateway runs as a DeviceNet slave, 0 as master.
    virtual int ViewModeModbus2() = 0;
    virtual int SendEthernetSlavePack(tagModbusTCP* modbusTcp, tagDeviceNetSlave* slave) = 0;
    virtual int SendEthernetMasterPack(tagModbusTCP* modbusTcp, tagDeviceNetSlave* slave) = 0;
    virtual int RemoteReset() = 0;
    virtual int EtherNetConnect2(const std::string& ip) = 0;
    virtual int Disconnect() = 0;
    // Goodbye and close of the browse link in the second dialect.
    virtual int EtherNetDisconnect2() = 0;
    // An attribute write through the family's export; reply: the data the device answered with.
    // Returns 0, an attribute error (0xFF in the low byte) or a link failure code.
    virtual int WriteParam(LinkFamily family, const AttributePath& path, const std::vector<uint8_t>& data,
                           std::vector<uint8_t>* reply) = 0;
};

// What the program has before the link library joins: no link is ever open, every call fails at
// once as the library does without a link.
class NoGatewayLink : public GatewayCalls {
public:
    int EtherNetApply(tagSCANNODEINFO**, tagDeviceNet*, tagPROFIBUS*, int) override { return -1; }
    int EtherNet2Apply(tagSCANNODEINFO**, tagDeviceNet*, tagModbusTCP*, int, tagDeviceNetSlave*) override
    {
        return -1;
    }
    int ViewModeModbus(tagDeviceNet*, tagDeviceNetSlave*) override { return -1; }
    int ViewModeModbus2() override { return -1; }
    int SendEthernetSlavePack(tagModbusTCP*, tagDeviceNetSlave*) override { return -1; }
    int SendEthernetMasterPack(tagModbusTCP*, tagDeviceNetSlave*) override { return -1; }
    int RemoteReset() override { return -1; }
    int EtherNetConnect2(const std::string&) override { return -1; }
    int Disconnect() override { return 0; }
    int EtherNetDisconnect2() override { return 0; }
    int WriteParam(LinkFamily, const AttributePath&, const std::vector<uint8_t>&, std::vector<uint8_t>*) override
    {
        return -1;
    }
};
