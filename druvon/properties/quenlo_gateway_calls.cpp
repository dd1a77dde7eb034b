/*
 * Forwards each GatewayCalls method to the link library's function of the same name and returns
 * that function's result. Only two calls adapt their arguments: EtherNetConnect2 turns the address
 * string into a C string, and EtherNetDisconnect2 passes a fixed argument of 1. AbandonWait maps
 * to QuenloAbandonWait.
 */
#include "quenlo_gateway_calls.h"

#include "quenlo/api/quenlo.h"

int QuenloGatewayCalls::EtherNetApply(tagSCANNODEINFO** entries, tagDeviceNet* deviceNet, tagPROFIBUS* profinet,
                                      int count)
{
    return ::EtherNetApply(entries, deviceNet, profinet, count);
}

int QuenloGatewayCalls::EtherNet2Apply(tagSCANNODEINFO** entries, tagDeviceNet* deviceNet, tagModbusTCP* modbusTcp,
                                       int count, tagDeviceNetSlave* slave)
{
    return ::EtherNet2Apply(entries, deviceNet, modbusTcp, count, slave);
}

int QuenloGatewayCalls::ViewModeModbus(tagDeviceNet* deviceNet, tagDeviceNetSlave* slave)
{
    return ::ViewModeModbus(deviceNet, slave);
}

int QuenloGatewayCalls::ViewModeModbus2()
{
    return ::ViewModeModbus2();
}

int QuenloGatewayCalls::SendEthernetSlavePack(tagModbusTCP* modbusTcp, tagDeviceNetSlave* slave)
{
    return ::SendEthernetSlavePack(modbusTcp, slave);
}

int QuenloGatewayCalls::SendEthernetMasterPack(tagModbusTCP* modbusTcp, tagDeviceNetSlave* slave)
{
    return ::SendEthernetMasterPack(modbusTcp, slave);
}

int QuenloGatewayCalls::RemoteReset()
{
    return ::RemoteReset();
}

int QuenloGatewayCalls::EtherNetConnect2(const std::string& ip)
{
    // The pointer from c_str stays valid for the whole library call, because ip outlives it.
    return ::EtherNetConnect2(ip.c_str());
}

int QuenloGatewayCalls::Disconnect()
{
    return ::Disconnect();
}

int QuenloGatewayCalls::EtherNetDisconnect2()
{
    // The interface's caller passes nothing, so the library's single argument is always 1 here.
    return ::EtherNetDisconnect2(1);
}

void QuenloGatewayCalls::AbandonWait()
{
    QuenloAbandonWait();
}
