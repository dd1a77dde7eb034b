// The gateway's configuration calls through the link library (libquenlo.so). The remote restart's
// questions, which the library asks itself, go through the handler the application gives it.
#pragma once

#include "druvon/property_rules/gateway_calls.h"

class QuenloGatewayCalls : public GatewayCalls {
public:
    int EtherNetApply(tagSCANNODEINFO** entries, tagDeviceNet* deviceNet, tagPROFIBUS* profinet, int count) override;
    int EtherNet2Apply(tagSCANNODEINFO** entries, tagDeviceNet* deviceNet, tagModbusTCP* modbusTcp, int count,
                       tagDeviceNetSlave* slave) override;
    int ViewModeModbus(tagDeviceNet* deviceNet, tagDeviceNetSlave* slave) override;
    int ViewModeModbus2() override;
    int SendEthernetSlavePack(tagModbusTCP* modbusTcp, tagDeviceNetSlave* slave) override;
    int SendEthernetMasterPack(tagModbusTCP* modbusTcp, tagDeviceNetSlave* slave) override;
    int RemoteReset() override;
    int EtherNetConnect2(const std::string& ip) override;
    int Disconnect() override;
    int EtherNetDisconnect2() override;
    void AbandonWait() override;
};
