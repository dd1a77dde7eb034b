/*
 * Carries out the gateway download that follows Apply, choosing its route from the link selection
 * and the gateway type. Every question and outcome goes through ApplyMessages. The PROFINET route
 * makes one EtherNetApply call. Both Modbus routes first query the gateway's mode and offer a
 * DeviceNet role switch when the answer is -2. When the roles match, a gateway with slaveMode 1
 * gets the slave pack, and any other gets the scan list.
 */
#include "apply_download.h"

#include "settings_rules.h"

#include "platform/core/texts.h"

ApplyDownload::ApplyDownload(GatewayCalls& link, ApplyMessages& messages, LinkSelection& selection,
                             int& documentOnline, CConfigManager& network)
    : m_link(link), m_messages(messages), m_selection(selection), m_documentOnline(documentOnline), m_network(network)
{
}

void ApplyDownload::Download(CConfigNode& gateway, bool modbusTcpGateway, std::vector<tagSCANNODEINFO*> entries)
{
    // Example: linkMedium 1 with modbusTcpGateway true and isOnline 0 takes the offline download,
    // because every Modbus TCP gateway is routed by isOnline whatever the medium.
    if (m_selection.linkMedium == 1 && !modbusTcpGateway)
        ProfinetApply(gateway, entries);
    else if (m_selection.isOnline)
        OnlineModbusApply(gateway, entries);
    else
        OfflineModbusDownload(gateway, entries);
}

void ApplyDownload::ProfinetApply(CConfigNode& gateway, std::vector<tagSCANNODEINFO*>& entries)
{
    // The browse link stays open whatever the result; only 0 is a download the gateway took.
    const int r = m_link.EtherNetApply(entries.data(), &gateway.deviceNet, &gateway.profinet, int(entries.size()));
    Tell(r == 0 ? kTextApplySucceeded : kTextApplyFailed);
}

bool ApplyDownload::AskRoleSwitch(const CConfigNode& gateway)
{
    // slaveMode 1 asks to switch to slave; any other value asks to switch to master.
    return Ask(gateway.deviceNetSlave.slaveMode == 1 ? kTextSwitchToSlave : kTextSwitchToMaster);
}

void ApplyDownload::LeaveOnline()
{
    // Every copy of the online state is cleared before both links close; onlineLeft is told last
    // and may be unset.
    m_documentOnline = 0;
    m_network.ClearOnlineMarks();
    m_selection.isOnline = 0;
    m_link.EtherNetDisconnect2();
    m_link.Disconnect();
    if (onlineLeft)
        onlineLeft();
}

void ApplyDownload::OnlineModbusApply(CConfigNode& gateway, std::vector<tagSCANNODEINFO*>& entries)
{
    // Declining counts as a failed application, and the link stays open.
    if (!Ask(kTextApplyQuestion)) {
        Tell(kTextApplyFailed);
        return;
    }
    const int mode = m_link.ViewModeModbus(&gateway.deviceNet, &gateway.deviceNetSlave);
    if (mode == -2) {
        // The gateway runs in the other DeviceNet role. Whatever closes the link here also leaves
        // the online state, so that the program never believes a closed link open.
        if (!AskRoleSwitch(gateway)) {
            LeaveOnline();
            Tell(kTextApplyFailed);
            return;
        }
        // slaveMode 1 sends the master pack, otherwise the slave pack. Only a failed master pack
        // leaves the online state, and its -2 gets the dial-switch message.
        if (gateway.deviceNetSlave.slaveMode == 1) {
            const int r = m_link.SendEthernetMasterPack(&gateway.modbusTcp, &gateway.deviceNetSlave);
            if (r != 0) {
                LeaveOnline();
                Tell(r == -2 ? kTextDialSwitch : kTextApplyFailed);
                return;
            }
        } else if (m_link.SendEthernetSlavePack(&gateway.modbusTcp, &gateway.deviceNetSlave) != 0) {
            Tell(kTextApplyFailed);
            return;
        }
        // The online state is left after the reset whatever the reset returned; only the message
        // tells the two results apart.
        const int reset = m_link.RemoteReset();
        LeaveOnline();
        Tell(reset == 0 ? kTextOnlineSwitched : kTextOnlineSwitchFailed);
        return;
    }
    // Any mode answer other than 0 or -2 fails with the link still open.
    if (mode != 0) {
        Tell(kTextApplyFailed);
        return;
    }
    // The roles match; a gateway that refuses the settings in its current mode (-2) has not taken
    // them either.
    const int r = gateway.deviceNetSlave.slaveMode == 1
                      ? m_link.SendEthernetSlavePack(&gateway.modbusTcp, &gateway.deviceNetSlave)
                      : m_link.EtherNet2Apply(entries.data(), &gateway.deviceNet, &gateway.modbusTcp,
                                              int(entries.size()), &gateway.deviceNetSlave);
    Tell(r == 0 ? kTextApplySucceeded : kTextApplyFailed);
}

void ApplyDownload::OfferRestart()
{
    if (!Ask(kTextRestartQuestion)) {
        m_link.Disconnect();
        return;
    }
    const int reset = m_link.RemoteReset();
    m_link.Disconnect();
    Tell(reset == 0 ? kTextRestarted : kTextRestartFailed);
}

void ApplyDownload::OfflineModbusDownload(CConfigNode& gateway, std::vector<tagSCANNODEINFO*>& entries)
{
    // Without a search callback, or when the user picks no gateway, the download ends with no
    // message and nothing connected.
    if (!runGatewaySearch || !runGatewaySearch())
        return;
    // Every failure through this lambda closes the connection before showing its message.
    const auto fail = [this](int textId) {
        m_link.Disconnect();
        Tell(textId);
    };
    // An empty address on the node gets the default settings once the user agrees. The connection
    // still goes to the address the search put in the selection state.
    if (!gateway.modbusTcp.ipAddress.empty()) {
        if (!Ask(kTextDownloadQuestion))
            return fail(kTextDownloadFailed);
    } else {
        if (!Ask(kTextDefaultIpQuestion))
            return fail(kTextDownloadFailed);
        SetModbusTcpDefaults(gateway.modbusTcp, plat::TextBytes(kTextOpen).toStdString());
    }
    if (m_link.EtherNetConnect2(m_selection.modbusGatewayIp.toStdString()) != 0)
        return fail(kTextDownloadFailed);
    const int mode = m_link.ViewModeModbus(&gateway.deviceNet, &gateway.deviceNetSlave);
    if (mode == -2) {
        if (!AskRoleSwitch(gateway))
            return fail(kTextDownloadFailed);
        if (gateway.deviceNetSlave.slaveMode == 1) {
            const int r = m_link.SendEthernetMasterPack(&gateway.modbusTcp, &gateway.deviceNetSlave);
            if (r != 0)
                return fail(r == -2 ? kTextDialSwitch : kTextDownloadFailed);
        } else if (m_link.SendEthernetSlavePack(&gateway.modbusTcp, &gateway.deviceNetSlave) != 0) {
            return fail(kTextDownloadFailed);
        }
        // After a role switch, this run ends without sending the scan list and without offering a
        // restart.
        const int reset = m_link.RemoteReset();
        m_link.Disconnect();
        Tell(reset == 0 ? kTextOfflineSwitched : kTextOfflineSwitchFailed);
        return;
    }
    if (mode != 0)
        return fail(kTextDownloadFailed);
    if (gateway.deviceNetSlave.slaveMode == 1) {
        if (m_link.SendEthernetSlavePack(&gateway.modbusTcp, &gateway.deviceNetSlave) != 0)
            return fail(kTextDownloadFailed);
    } else {
        const int r = m_link.EtherNet2Apply(entries.data(), &gateway.deviceNet, &gateway.modbusTcp,
                                            int(entries.size()), &gateway.deviceNetSlave);
        // -2 here gets the dial-switch message instead of the plain failure.
        if (r != 0)
            return fail(r == -2 ? kTextDialSwitch : kTextDownloadFailed);
    }
    Tell(kTextDownloadSucceeded);
    // OfferRestart closes the connection whichever answer the user gives.
    OfferRestart();
}
