// The configuration download: checks, warning, temporary station name, UDP query, connection,
// device-type and firmware handshake, the firmware and mode rules with the offered mode switch
// and restart, the Ethernet block, the scanner or adapter block, the node table in pages of 16,
// the restart question, and the restores at their moments.
#pragma once

#include "halvex/config/live_config.h"
#include "halvex/transfer/transfer_session.h"

#include <functional>
#include <optional>

namespace gw {

enum class DownloadOutcome {
    Busy,               // a download of this session was already running
    CheckRefused,       // checks 1 to 5
    Declined,           // the warning was answered No
    QueryFailed,        // the UDP query failed: restored; the dialog closes
    ConnectFailed,      // no connection within the bound (61530)
    ModelMismatch,      // 61532
    Failed,             // a failed handshake, Ethernet, DeviceNet or node-table step (61531)
    FirmwareRefused,    // 61769
    ModeSwitchDeclined,
    ModeSwitchFailed,   // 61752
    ModeSwitched,       // switched and restart sent: "Please download the configuration again"
    Completed,          // written; the restart question was asked
};

// What is downloaded: the live configuration, the block table and the model flag. recalculate
// rewrites the mapped addresses (as the editor does) and says whether they fit their areas.
struct DownloadSource {
    LiveConfiguration* live = nullptr;
    const ProfinetBlockTable* blocks = nullptr;
    int32_t deviceModel = 1;
    std::function<bool()> recalculate;
};

// The line 132 text after a mode switch (a literal text of the dialog).
inline constexpr char kDownloadAgainText[] = "Please download the configuration again";

class ConfigurationDownload : public TransferSession {
public:
    ConfigurationDownload(TransferScreen& screen, DeviceSteps& device, DownloadSource source, TransferTarget target,
                          TransferOptions options = {});

    // The Download button: the whole download. The button is disabled from the temporary name on.
    DownloadOutcome OnDownload();

private:
    enum class Restart { SendFailed, Answered, NotAnswered };

    // The outcome when a check fails or the warning is declined; nothing when the download may go on.
    std::optional<DownloadOutcome> checksAndWarning();
    DownloadOutcome switchMode();
    DownloadOutcome transfer();
    // GWCMD_RESET, once more when the first is not answered; closes the link in every case.
    Restart restartGateway();

    DownloadSource m_source;
};

}  // namespace gw
