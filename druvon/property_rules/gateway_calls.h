// The calls into the gateway link library that the property window and its dialogs make for the
// gateway's configuration: the downloads, the Modbus TCP gateway's mode query, role switch and
// restart, and its plain connect and close. One virtual per export, with the export's name and
// status codes (0 success, -1 no link or no or wrong reply, -2 the gateway's mode differs or it
// refuses the frame in its current mode). The program gives the real library; tests give a
// scripted stand-in. (Attribute and live I/O requests go through DeviceLink.)
#pragma once

#include "druvon/link/link_selection.h"
#include "records/gateway_settings.h"
#include "records/scan_list_records.h"

#include <string>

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
    // A call that runs on a worker thread (while its window waits) stops waiting for the gateway's
    // reply and fails. Called from the window's thread; nothing when no call runs.
    virtual void AbandonWait() {}
};

// The calls of a property window given no link for the gateway's configuration (the program
// always gives it one): no link is ever open; every call fails at once and the closes succeed, as
// the library's calls do without a link.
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
};
