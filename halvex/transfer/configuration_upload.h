// The configuration upload: warning, temporary station name, UDP query, connection, then the
// reads of device type, device information, the Ethernet side, the DeviceNet block of the
// gateway's present role and, in the scanner role, the node table page by page. Everything is
// read into records of its own; the configuration being edited (and the model flag) is replaced
// only when the whole upload succeeded.
#pragma once

#include "halvex/config/live_config.h"
#include "halvex/transfer/transfer_session.h"

#include <functional>
#include <vector>

namespace gw {

enum class UploadOutcome {
    Busy,
    Declined,       // the warning was answered No
    QueryFailed,    // the UDP query failed: restored; the dialog closes
    ConnectFailed,  // no connection within the bound (kUploadConnectFailed)
    SendFailed,     // the device-information request could not be sent: restored, no message
    ReadFailed,     // a read failed or went unanswered: kUploadFailed in the result line only
    WrongReply,     // a wrong DeviceNet block or node page: kUploadFailed also in a message box
    NodeTableOutOfRange,  // the block's node count or a node address is out of range
                          // (kUploadConfigurationUnreadable, kUploadFirmwareDataError)
    Completed,
};

// What an upload brings: a whole configuration, its block table and the model flag.
struct UploadedConfiguration {
    LiveConfiguration live;
    ProfinetBlockTable blocks;
    int32_t deviceModel = 1;
};

struct UploadTarget {
    // The block table now in use: an upload keeps its edit positions.
    const ProfinetBlockTable* currentBlocks = nullptr;
    // Takes the uploaded configuration in place of the one being edited; called only after the
    // whole upload succeeded.
    std::function<void(UploadedConfiguration&)> replace;
};

class ConfigurationUpload : public TransferSession {
public:
    ConfigurationUpload(TransferScreen& screen, DeviceSteps& device, UploadTarget sink, TransferTarget target,
                        TransferOptions options = uploadOptions());

    static TransferOptions uploadOptions()
    {
        TransferOptions o;
        o.ioTimeoutMs = 10000;
        return o;
    }

    // The Upload button: the whole upload.
    UploadOutcome OnUpload();

private:
    // Sends a request after the pacing wait; true when sent.
    bool send(const Bytes& request);
    // Reads the reply to the last request after the pacing wait.
    LinkError read(uint8_t request, Bytes* reply, bool paced = true);
    // The scanner's node table into the records; false (with the outcome set) on a failure.
    bool readNodeTable(UploadedConfiguration& up, int nodeCount, UploadOutcome* failed);

    UploadTarget m_sink;
};

}  // namespace gw
