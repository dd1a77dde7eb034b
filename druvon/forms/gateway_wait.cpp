/*
 * Wraps each configuration call of GatewayCalls in a modal wait over a window, so the call runs
 * while the window shows the waiting text. A question from the link library during such a wait
 * reaches the user as a message box. Cancelling the wait calls AbandonWait on the wrapped calls.
 */
#include "gateway_wait.h"

#include "platform/ui/prompt.h"

QString GatewayWaitText()
{
    return QStringLiteral("Waiting for the gateway to answer...");
}

int AskDuringGatewayWait(const QString& text, plat::Buttons buttons)
{
    // The box is raised on the windows' thread, and IDCANCEL is the answer given instead when the
    // wait has been given up.
    return plat::AskOnWindowThread([&text, buttons] { return plat::MessageBox(text, buttons); }, plat::IDCANCEL);
}

// Cancel is bound to the wrapped calls' own AbandonWait, so cancelling gives up the request in the
// link library, not only the wait.
WaitingGatewayCalls::WaitingGatewayCalls(GatewayCalls& calls, QWidget* window)
    : m_calls(calls), m_wait(window, GatewayWaitText(), [&calls] { calls.AbandonWait(); })
{
}

int WaitingGatewayCalls::EtherNetApply(tagSCANNODEINFO** entries, tagDeviceNet* deviceNet, tagPROFIBUS* profinet,
                                       int count)
{
    // The wrapped call's result comes back unchanged through the wait, and every method below
    // follows this same pattern.
    return m_wait.Call([&] { return m_calls.EtherNetApply(entries, deviceNet, profinet, count); });
}

int WaitingGatewayCalls::EtherNet2Apply(tagSCANNODEINFO** entries, tagDeviceNet* deviceNet, tagModbusTCP* modbusTcp,
                                        int count, tagDeviceNetSlave* slave)
{
    return m_wait.Call([&] { return m_calls.EtherNet2Apply(entries, deviceNet, modbusTcp, count, slave); });
}

int WaitingGatewayCalls::ViewModeModbus(tagDeviceNet* deviceNet, tagDeviceNetSlave* slave)
{
    return m_wait.Call([&] { return m_calls.ViewModeModbus(deviceNet, slave); });
}

int WaitingGatewayCalls::ViewModeModbus2()
{
    return m_wait.Call([&] { return m_calls.ViewModeModbus2(); });
}

int WaitingGatewayCalls::SendEthernetSlavePack(tagModbusTCP* modbusTcp, tagDeviceNetSlave* slave)
{
    return m_wait.Call([&] { return m_calls.SendEthernetSlavePack(modbusTcp, slave); });
}

int WaitingGatewayCalls::SendEthernetMasterPack(tagModbusTCP* modbusTcp, tagDeviceNetSlave* slave)
{
    return m_wait.Call([&] { return m_calls.SendEthernetMasterPack(modbusTcp, slave); });
}

int WaitingGatewayCalls::RemoteReset()
{
    return m_wait.Call([&] { return m_calls.RemoteReset(); });
}

int WaitingGatewayCalls::EtherNetConnect2(const std::string& ip)
{
    return m_wait.Call([&] { return m_calls.EtherNetConnect2(ip); });
}

int WaitingGatewayCalls::Disconnect()
{
    return m_wait.Call([&] { return m_calls.Disconnect(); });
}

int WaitingGatewayCalls::EtherNetDisconnect2()
{
    return m_wait.Call([&] { return m_calls.EtherNetDisconnect2(); });
}
