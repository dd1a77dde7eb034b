// The view's commands that talk to the gateway, as sequences over the link calls and the prompt
// seam, without a window: Network (browse the live network), Disconnect, Upload and Download of
// the Modbus TCP gateway's configuration, and Configure (start Halvex). What they need of windows
// (the save of the document, the access-path, scan and search dialogs, the redraw, the output bar,
// Halvex itself) an OnlineHost gives.
#pragma once

#include "druvon/property_rules/gateway_calls.h"
#include "druvon/link/shell_link.h"
#include "druvon/texts.h"
#include "online_link.h"
#include "scan_session.h"

#include <QString>

#include <functional>

class CConfigNode;
class CTesvikDoc;

// Message ids of the commands.
enum OnlineText : int {
    kTextScanCompleted = druvon::texts::kScanCompleted,    // "... there are %d devices on the current network."
    kTextScanInterrupted = druvon::texts::kScanInterrupted,  // "... scans to %d devices before the interruption."
};
// Output-bar kind of the scan summaries.
inline constexpr int kOutputScanSummary = 3;

// A string-table text with its "%d" replaced by the number.
QString TextWithNumber(int textId, int number);
// The summary of a scan whose link ended before the gateway reported the end.
QString ScanLostText(int nodes);

class OnlineHost {
public:
    virtual ~OnlineHost() = default;
    // The view's Save (Save as without a path name): true when the document was written.
    virtual bool SaveDocument() = 0;
    // The access-path dialog, preset with the document's path radio and interface row; true on
    // OK, which leaves the user's choice in both.
    virtual bool RunPathDialog(int& pathRadio, int& interfaceRow) = 0;
    // The scan dialog; how the browse ended.
    virtual ScanSession::State RunScanDialog() = 0;
    // The Modbus TCP gateway search in its plain mode: true when the user picked a gateway (its
    // address is then the selection state's).
    virtual bool RunModbusSearch() = 0;
    virtual void Redraw() = 0;
    virtual void PostOutput(int kind, const QString& text) = 0;
    // Starts Halvex, waits for its end (the window only repaints meanwhile), then brings the
    // program's window to the front.
    virtual void RunHalvex() = 0;
};

struct OnlineContext {
    CTesvikDoc& document;
    LinkSelection& selection;
    GatewayCalls& calls;      // the configuration calls (Download, the upload's close)
    UploadCall& upload;
    ShellLink& browseLink;  // closes the browse link and saves the scan list by the rule
    OnlineHost& host;
};

// Network: the save question, the access path, the online state, the scan and its summary.
void NetworkCommand(OnlineContext& c);
// Disconnect: leaves the online state and closes the browse link by the rule.
void DisconnectCommand(OnlineContext& c);
// Upload: rebuilds the network from the Modbus TCP gateway picked in the UDP search.
void UploadCommand(OnlineContext& c);
// Download: sends the first selected node's configuration (the Modbus TCP gateway) to the gateway
// picked in the UDP search.
void DownloadCommand(OnlineContext& c);
// Configure: the offer to save the scan list, the question before an online network is left,
// then its standby notice and Halvex (runHalvex, as OnlineHost::RunHalvex).
void ConfigureCommand(CTesvikDoc& document, LinkSelection& selection, ShellLink& browseLink,
                      const std::function<void()>& redraw, const std::function<void()>& runHalvex);

// Upload from the node's menu and Download: the first selected node is the Modbus TCP gateway.
bool ModbusGatewaySelected(const CTesvikDoc& document);
