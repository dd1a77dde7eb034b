// The download that the property window's Apply starts once the pages are checked, the scan list
// committed and the pages stored: the PROFINET-side gateway in one call on the browse link; the
// Modbus TCP gateway online on its browse link, or offline on a plain connection to the gateway
// picked in the UDP search, each with the mode query, the offer to switch the gateway's DeviceNet
// role, the download and the offer to restart it. Every outcome ends with its message.
#pragma once

#include "gateway_calls.h"

#include "druvon/model/config_manager.h"
#include "druvon/texts.h"
#include "platform/core/prompt_types.h"

#include <functional>
#include <vector>

// How the download asks and tells: a string-table text with its buttons; returns the answer
// (plat::IDOK or plat::IDCANCEL).
class ApplyMessages {
public:
    virtual ~ApplyMessages() = default;
    virtual int Show(int textId, plat::Buttons buttons) = 0;
};

// Message ids of the download.
enum ApplyText : int {
    kTextApplyFailed = druvon::texts::kApplyFailed,          // "Application failure"
    kTextApplySucceeded = druvon::texts::kApplySucceeded,       // "Successful application"
    kTextDownloadFailed = druvon::texts::kDownloadFailed,       // "Download failed!"
    kTextDownloadSucceeded = druvon::texts::kDownloadSucceeded,    // "Download successfully!"
    kTextSwitchToSlave = druvon::texts::kSwitchToSlaveQuestion,        // the gateway is master; switch it to slave?
    kTextSwitchToMaster = druvon::texts::kSwitchToMasterQuestion,       // the gateway is slave; switch it to master?
    kTextOfflineSwitchFailed = druvon::texts::kOfflineSwitchFailed,  // "Mode switch is failed!"
    kTextOfflineSwitched = druvon::texts::kOfflineSwitched,      // "... please download again!"
    kTextRestartQuestion = druvon::texts::kRestartQuestion,
    kTextRestartFailed = druvon::texts::kRestartFailed,
    kTextRestarted = druvon::texts::kRestarted,
    kTextDialSwitch = druvon::texts::kDialSwitchOffline,           // the current mode does not support offline download
    kTextDownloadQuestion = druvon::texts::kDownloadQuestion,
    kTextApplyQuestion = druvon::texts::kApplyQuestion,
    kTextOnlineSwitchFailed = druvon::texts::kOnlineSwitchFailed,   // "Mode switch is failed!"
    kTextOnlineSwitched = druvon::texts::kOnlineSwitched,       // "... please click "Apply" again!"
    kTextDefaultIpQuestion = druvon::texts::kDefaultIpQuestion,
    kTextOpen = druvon::texts::kOpenUnitId,                 // "open", the unit-id check of the default settings
};

class ApplyDownload {
public:
    // documentOnline: the document's online flag, which leaving the online state clears together
    // with the network's online marks and the selection state's copy.
    ApplyDownload(GatewayCalls& link, ApplyMessages& messages, LinkSelection& selection, int& documentOnline,
                  CConfigManager& network);

    // Offline Modbus TCP download: runs the UDP gateway search; true when the user picked a
    // gateway (its address is then in the selection state).
    std::function<bool()> runGatewaySearch;
    // Called after the online state was left, so that the program shows it.
    std::function<void()> onlineLeft;

    // Sends the node's configuration with these entries, by the road the node and the link
    // selection state choose.
    void Download(CConfigNode& gateway, bool modbusTcpGateway, std::vector<tagSCANNODEINFO*> entries);

private:
    void ProfinetApply(CConfigNode& gateway, std::vector<tagSCANNODEINFO*>& entries);
    void OnlineModbusApply(CConfigNode& gateway, std::vector<tagSCANNODEINFO*>& entries);
    void OfflineModbusDownload(CConfigNode& gateway, std::vector<tagSCANNODEINFO*>& entries);
    // The question before a role switch; true on OK.
    bool AskRoleSwitch(const CConfigNode& gateway);
    // Offline: asks to restart the gateway after a successful download, restarts it on OK.
    void OfferRestart();
    // Closes the browse link and leaves the online state.
    void LeaveOnline();
    int Tell(int textId) { return m_messages.Show(textId, plat::Buttons::Ok); }
    bool Ask(int textId) { return m_messages.Show(textId, plat::Buttons::OkCancel) == plat::IDOK; }

    GatewayCalls& m_link;
    ApplyMessages& m_messages;
    LinkSelection& m_selection;
    int& m_documentOnline;
    CConfigManager& m_network;
};
