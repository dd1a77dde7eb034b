// The gateway's configuration calls through the link library's table (druvon/link/link_calls.h).
// The remote restart's questions, which the library asks itself, go through the handler the
// application gives it.
#pragma once

#include "druvon/link/link_calls.h"
#include "druvon/property_rules/gateway_calls.h"

// Each override hands its arguments to the entry of the same name in the QuenloCalls table and
// returns that entry's status unchanged, so the codes GatewayCalls documents come straight from
// the library.
class QuenloGatewayCalls : public GatewayCalls {
public:
    explicit QuenloGatewayCalls(const QuenloCalls& calls = LinkedQuenloCalls()) : m_calls(calls) {}
    int EtherNetApply(tagSCANNODEINFO** entries, tagDeviceNet* deviceNet, tagPROFIBUS* profinet, int count) override
    {
        return m_calls.EtherNetApply(entries, deviceNet, profinet, count);
    }
    int EtherNet2Apply(tagSCANNODEINFO** entries, tagDeviceNet* deviceNet, tagModbusTCP* modbusTcp, int count,
                       tagDeviceNetSlave* slave) override
    {
        return m_calls.EtherNet2Apply(entries, deviceNet, modbusTcp, count, slave);
    }
    int ViewModeModbus(tagDeviceNet* deviceNet, tagDeviceNetSlave* slave) override
    {
        return m_calls.ViewModeModbus(deviceNet, slave);
    }
    int ViewModeModbus2() override { return m_calls.ViewModeModbus2(); }
    int SendEthernetSlavePack(tagModbusTCP* modbusTcp, tagDeviceNetSlave* slave) override
    {
        return m_calls.SendEthernetSlavePack(modbusTcp, slave);
    }
    int SendEthernetMasterPack(tagModbusTCP* modbusTcp, tagDeviceNetSlave* slave) override
    {
        return m_calls.SendEthernetMasterPack(modbusTcp, slave);
    }
    int RemoteReset() override { return m_calls.RemoteReset(); }
    // The library entry takes a NUL-terminated C string, so the address is passed as ip.c_str().
    int EtherNetConnect2(const std::string& ip) override { return m_calls.EtherNetConnect2(ip.c_str()); }
    int Disconnect() override { return m_calls.Disconnect(); }
    // The library's close takes an argument, and this call always passes 1.
    int EtherNetDisconnect2() override { return m_calls.EtherNetDisconnect2(1); }
    void AbandonWait() override { m_calls.QuenloAbandonWait(); }

private:
    // m_calls is a reference, so the table given to the constructor must stay alive as long as
    // this object.
    const QuenloCalls& m_calls;
};
