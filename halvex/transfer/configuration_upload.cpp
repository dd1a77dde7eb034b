/*
 * Runs a whole configuration upload from the gateway as one blocking sequence. After a Yes to the
 * warning it assigns a temporary station name, queries the mode, connects, and then reads the
 * device type, device information, the Ethernet block, the DeviceNet block of the present role
 * and, for a scanner, the node table. Everything read goes into a local UploadedConfiguration, and
 * the sink's replace sees it only at the very end. Each failure returns through Fail with a
 * FailedStep that decides which restores run and where the message box and result line come. send
 * and read wrap the link with the pacing the gateway needs.
 */
#include "configuration_upload.h"

#include "halvex/gateway/block_records.h"
#include "halvex/gateway/gateway_texts.h"
#include "halvex/texts.h"
#include "transfer_rules.h"
#include "platform/core/texts.h"

#include <algorithm>

namespace gw {
namespace {

using Tell = FailedStep::Tell;
using Restore = FailedStep::Restore;

// The endings of the upload's failed steps.
// Before the transfer started.
const FailedStep kNoConnection{Restore::NameAndIp, halvex::texts::kUploadConnectFailed, Tell::BeforeRestore, halvex::texts::kUploadFailed, Tell::AfterRestore, false};
// Restores name and IP parameters with neither a message box nor a result line; as a step of a
// started transfer it clears the started flag.
const FailedStep kNotSent{Restore::NameAndIp};
// Restores only the station name, shows no message box (id 0) and puts kUploadFailed in the result
// line after the restore.
const FailedStep kReadFailed{Restore::Name, 0, Tell::AfterRestore, halvex::texts::kUploadFailed, Tell::AfterRestore};
// Like kReadFailed, but kUploadFailed also appears in a message box, both after the name restore.
const FailedStep kWrongReply{Restore::Name, halvex::texts::kUploadFailed, Tell::AfterRestore, halvex::texts::kUploadFailed, Tell::AfterRestore};
// The status lines stay as they are.
FailedStep outOfRange(int messageId)
{
    // A message box with the given text after the name restore; resultId stays 0, so the wait line
    // is not replaced.
    return {Restore::Name, messageId, Tell::AfterRestore};
}

}  // namespace

ConfigurationUpload::ConfigurationUpload(TransferScreen& screen, DeviceSteps& device, UploadTarget sink,
                                         TransferTarget target, TransferOptions options)
    : TransferSession(screen, device, std::move(target), options), m_sink(std::move(sink))
{
}

// Every send is preceded by a 500 ms pace; request[0] is passed to SentWithDontRoute, so the
// request must hold at least one byte.
bool ConfigurationUpload::send(const Bytes& request)
{
    Pace(500);
    return m_link.Send(request, SentWithDontRoute(request[0], true)) == LinkError::None;
}

// With paced false the reply is read straight after the send's own pace, as for the device type;
// otherwise a second 500 ms wait comes first.
LinkError ConfigurationUpload::read(uint8_t request, Bytes* reply, bool paced)
{
    if (paced)
        Pace(500);
    return m_link.ReadReply(ReplyRuleFor(request, true), reply);
}

UploadOutcome ConfigurationUpload::OnUpload()
{
    // The guard marks the session running until it leaves scope; a call while one runs gets Busy
    // without touching the screen.
    RunGuard guard(*this);
    if (!guard.entered())
        return UploadOutcome::Busy;

    // Preparation.
    for (int place : {kCheckEthernet, kCheckDeviceNet, kCheckSlaves})
        m_screen.ShowCheck(place, false);
    SetLine(kLineHeadline, 0);
    SetLine(kLineResult, halvex::texts::kUploadWait);
    SetLine(kLineEthernet, halvex::texts::kUploadEthernetWaiting);
    SetLine(kLineDeviceNet, halvex::texts::kUploadDeviceNetWaiting);
    SetLine(kLineSlaves, halvex::texts::kUploadSlavesWaiting);
    // Declining returns before any device step, so nothing has to be restored.
    if (m_screen.Message(halvex::texts::kUploadMayDisconnectPlc, {}, plat::Buttons::YesNo) != plat::IDYES)
        return UploadOutcome::Declined;

    m_device.AssignTemporaryStationName();
    m_screen.EnableStartButton(false);  // one attempt per opening of the dialog
    Pace(1000);
    if (!QueryDevice()) {
        // Without the gateway's mode the role and the block to read are unknown: stop, as the
        // download does.
        FullRestore();
        return UploadOutcome::QueryFailed;
    }
    // The queried mode, not anything read over TCP, picks the DeviceNet block and whether the node
    // table is read.
    const bool scanner = m_query.scannerMode;

    if (!Connect()) {
        // The attempt is over: the wait line gives way to the result.
        return Fail(kNoConnection, UploadOutcome::ConnectFailed);
    }
    // OnClose restores the gateway only while this flag holds; every Fail below clears it again.
    m_bTransferStarted = true;
    Pace(2000);

    // Everything is read into records of the upload's own.
    UploadedConfiguration up;
    // Starting from the table in use keeps its edit positions; without one, up.blocks stays
    // default-constructed.
    if (m_sink.currentBlocks)
        up.blocks = *m_sink.currentBlocks;
    ResetToDefaults(up.live, up.blocks);
    Bytes reply;

    // Device type: the model flag of the uploaded configuration.
    if (!send(BuildQuery(GWCMD_DEVICE_TYPE)) || read(GWCMD_DEVICE_TYPE, &reply, false) != LinkError::None)
        return Fail(kReadFailed, UploadOutcome::ReadFailed);
    const int code = ReadDeviceTypeReply(reply);
    if (code < 0)
        return Fail(kReadFailed, UploadOutcome::ReadFailed);
    // Model flag 1 when the reported code equals modelCode100, 0 otherwise; a 1 makes the download
    // check refuse more than one slave node.
    up.deviceModel = code == m_options.modelCode100 ? 1 : 0;

    // Device information: asked for, its content not used.
    if (!send(BuildQuery(GWCMD_DEVICE_INFO)))
        return Fail(kNotSent, UploadOutcome::SendFailed);
    if (read(GWCMD_DEVICE_INFO, &reply) != LinkError::None)
        return Fail(kReadFailed, UploadOutcome::ReadFailed);
    SetLine(kLineEthernet, halvex::texts::kUploadEthernetRunning);

    // Ethernet side.
    if (!send(BuildQuery(GWCMD_READ_ETHERNET)) || read(GWCMD_READ_ETHERNET, &reply) != LinkError::None)
        return Fail(kReadFailed, UploadOutcome::ReadFailed);
    EthernetParamBlock block;
    EthernetBlockError blockError = EthernetBlockError::None;
    SlotProblem slotProblem;
    if (!UnpackEthernetReply(reply, &block, &blockError, &slotProblem)) {
        // Modules that cannot be filed are refused with the reason, not with a status line alone.
        if (blockError == EthernetBlockError::BadSlot)
            m_screen.Message(0, SlotProblemText(slotProblem), plat::Buttons::Ok);
        return Fail(kReadFailed, UploadOutcome::ReadFailed);
    }
    if (!ApplyEthernetParamBlock(block, m_target.picked, &up.live.fieldbus, &up.blocks))
        return Fail(kReadFailed, UploadOutcome::ReadFailed);
    m_screen.ShowCheck(kCheckEthernet, true);
    SetLine(kLineEthernet, halvex::texts::kUploadEthernetDone);
    SetLine(kLineDeviceNet, halvex::texts::kUploadDeviceNetRunning);

    // The DeviceNet block of the gateway's present role decides the role.
    CONFIG& config = up.live.config;
    config.role = plat::TextBytes(scanner ? halvex::texts::kDeviceNetScanner : halvex::texts::kDeviceNetAdapter);
    const uint8_t request = scanner ? GWCMD_READ_SCANNER : GWCMD_READ_ADAPTER;
    if (!send(BuildQuery(request)))
        return Fail(kReadFailed, UploadOutcome::ReadFailed);
    // A failed send counts as a failed read, while a failed reply counts as a wrong reply with a
    // message box.
    if (read(request, &reply) != LinkError::None)
        return Fail(kWrongReply, UploadOutcome::WrongReply);
    const auto dn = DeviceNetParamBlock::FromReply(reply, request);
    if (!dn)
        return Fail(kWrongReply, UploadOutcome::WrongReply);
    int32_t nodeCount = 0;
    if (scanner) {
        // Only the scanner block reports the node count by which readNodeTable bounds its pages
        // and entries.
        if (ReadScannerBlock(*dn, &config.scanner, up.deviceModel, &nodeCount) != BlockReadResult::Ok)
            return Fail(outOfRange(halvex::texts::kUploadConfigurationUnreadable), UploadOutcome::NodeTableOutOfRange);
    } else if (ReadAdapterBlock(*dn, &config.adapter) != BlockReadResult::Ok) {
        return Fail(outOfRange(halvex::texts::kUploadFirmwareDataError), UploadOutcome::NodeTableOutOfRange);
    }
    m_screen.ShowCheck(kCheckDeviceNet, true);
    SetLine(kLineDeviceNet, halvex::texts::kUploadDeviceNetDone);
    SetLine(kLineSlaves, halvex::texts::kUploadSlavesRunning);

    if (scanner) {
        UploadOutcome failed = UploadOutcome::ReadFailed;
        if (!readNodeTable(up, nodeCount, &failed))
            return failed;
        // Cleared so that the dialog's Close no longer closes the link or restores the gateway
        // after this finished scanner upload.
        m_bTransferStarted = false;
    }
    m_screen.ShowCheck(kCheckSlaves, true);
    SetLine(kLineSlaves, halvex::texts::kUploadSlavesDone);
    ShowResult(halvex::texts::kUploadCompleted);

    // A completed upload restores only the station name, as the read failures do.
    m_link.Close();
    NameRestore();
    // The only point where the edited configuration and model flag change; any earlier return
    // leaves them untouched.
    if (m_sink.replace)
        m_sink.replace(up);
    return UploadOutcome::Completed;
}

bool ConfigurationUpload::readNodeTable(UploadedConfiguration& up, int nodeCount, UploadOutcome* failed)
{
    CONFIG& config = up.live.config;
    std::vector<int> addresses;
    int nodes = 0;
    int commands = 0;
    // Rounds up: if a page held 8 entries, a count of 17 would give (17 + 7) / 8 = 3 pages; a
    // count of 0 gives no page and an empty table.
    const int pages = (nodeCount + NodeTablePage::kEntries - 1) / NodeTablePage::kEntries;
    const Text nameFormat = plat::TextBytes(halvex::texts::kUploadedNodeNameFormat);  // "Node -%d"
    for (int p = 1; p <= pages; ++p) {
        Bytes reply;
        if (!send(BuildReadNodePageRequest(pages, p))) {
            *failed = Fail(kReadFailed, UploadOutcome::ReadFailed);
            return false;
        }
        std::vector<NodeTableEntry> entries;
        if (read(GWCMD_READ_NODE_PAGE, &reply) != LinkError::None || !ReadNodeTablePage(reply, &entries)) {
            *failed = Fail(kWrongReply, UploadOutcome::WrongReply);
            return false;
        }
        for (const NodeTableEntry& e : entries) {
            // The gateway holds as many nodes as its block reports (one on the 100-series model);
            // entries beyond them are not part of its configuration.
            if (nodes >= nodeCount || nodes >= CONFIG::kMaxNodes)
                break;
            NodeEntry& node = config.nodes[size_t(nodes++)];
            node.address = Text::number(e.address);
            node.name = Text(nameFormat).replace("%d", node.address);
            // Entries sharing an address get one 1-based index, which every command of the entry
            // carries.
            const int index = FindOrAddNodeAddress(addresses, e.address);
            for (INSTRUCTION& cmd : CommandsOfEntry(e)) {
                // Once kMaxCommands is reached, further commands are dropped, but nodes are still
                // filed.
                if (commands >= CONFIG::kMaxCommands)
                    break;
                cmd.nodeIndex = index;
                config.commands[size_t(commands++)] = std::move(cmd);
            }
        }
    }
    // The counts are those of what was read.
    config.nodeCount = nodes;
    config.commandCount = commands;
    return true;
}

}  // namespace gw
