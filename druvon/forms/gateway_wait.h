// The windows' waits for the gateway (plat::ModalWait): the attribute and I/O requests of a node's
// dialogs, and the configuration calls of Apply, Upload, Download and the gateway's information,
// each run on a worker while its window keeps painting, says that it waits and offers Cancel,
// which abandons the request in the link library (it then fails as a silent gateway's would).
#pragma once

#include "druvon/params/device_link.h"
#include "druvon/property_rules/gateway_calls.h"

#include "platform/core/prompt_types.h"
#include "platform/ui/modal_wait.h"

#include <QString>

class QWidget;

// What the wait's window says.
QString GatewayWaitText();

// A question the link library asks while a window waits for its request (SetLinkQuestions): a
// message box on the windows' thread, which the wait's window leaves alone; a wait given up
// answers it as its Cancel.
int AskDuringGatewayWait(const QString& text, plat::Buttons buttons);

// A wait over the window for a request on the link; Cancel abandons it.
inline plat::ModalWait LinkWait(QWidget* window, DeviceLink& link)
{
    return plat::ModalWait(window, GatewayWaitText(), [&link] { link.AbandonWait(); });
}

// The configuration calls, each one waited for over the window. Its own AbandonWait gives up the
// call under way, as the wait's Cancel does.
class WaitingGatewayCalls : public GatewayCalls {
public:
    WaitingGatewayCalls(GatewayCalls& calls, QWidget* window);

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
    void AbandonWait() override { m_wait.Cancel(); }

private:
    GatewayCalls& m_calls;
    plat::ModalWait m_wait;
};
