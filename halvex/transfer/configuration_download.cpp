/*
 * OnDownload drives one attempt under a RunGuard and returns a DownloadOutcome for each way it
 * ends. Failures after the query go through Fail with one of the FailedStep constants below, which
 * name the restore to run and whether each message comes before or after it. After the firmware
 * decision, either switchMode or transfer runs. Both may finish with restartGateway, which closes
 * the link in every case.
 */
#include "configuration_download.h"

#include "halvex/gateway/block_records.h"
#include "halvex/texts.h"
#include "transfer_rules.h"

namespace gw {
namespace {

using Tell = FailedStep::Tell;
using Restore = FailedStep::Restore;

// The endings of the download's failed steps.
// Before the transfer started.
const FailedStep kNoConnection{Restore::NameAndIp, halvex::texts::kDownloadConnectFailed, Tell::BeforeRestore, halvex::texts::kDownloadFailed, Tell::AfterRestore, false};
// A failed handshake and a model mismatch differ only in their first message; both show it after
// the restore.
const FailedStep kHandshakeFailed{Restore::NameAndIp, halvex::texts::kDownloadFailed, Tell::AfterRestore, halvex::texts::kDownloadFailed, Tell::AfterRestore};
const FailedStep kOtherModel{Restore::NameAndIp, halvex::texts::kDownloadDeviceTypeMismatch, Tell::AfterRestore, halvex::texts::kDownloadFailed, Tell::AfterRestore};
// The status lines stay as they are.
const FailedStep kEthernetFailed{Restore::NameAndIp, halvex::texts::kDownloadFailed, Tell::BeforeRestore, 0, Tell::BeforeRestore};
// DeviceNet failures, including a failed node-table page, show both messages before the restore,
// while an Ethernet failure has no second message.
const FailedStep kDeviceNetFailed{Restore::NameAndIp, halvex::texts::kDownloadFailed, Tell::BeforeRestore, halvex::texts::kDownloadFailed, Tell::BeforeRestore};

}  // namespace

ConfigurationDownload::ConfigurationDownload(TransferScreen& screen, DeviceSteps& device, DownloadSource source,
                                             TransferTarget target, TransferOptions options)
    : TransferSession(screen, device, std::move(target), options), m_source(std::move(source))
{
}

DownloadOutcome ConfigurationDownload::OnDownload()
{
    // The guard is taken before the checks, so even the checks and the warning cannot run twice at
    // once.
    RunGuard guard(*this);
    if (!guard.entered())
        return DownloadOutcome::Busy;

    // checksAndWarning returns a value only when the download must stop.
    if (const auto refused = checksAndWarning())
        return *refused;

    // Preparation.
    for (int place : {kCheckEthernet, kCheckDeviceNet, kCheckSlaves})
        m_screen.ShowCheck(place, false);
    // Every check mark is cleared and each status line shows its waiting text before the device is
    // touched.
    SetLine(kLineResult, halvex::texts::kDownloadWait);
    SetLine(kLineEthernet, halvex::texts::kDownloadEthernetWaiting);
    SetLine(kLineDeviceNet, halvex::texts::kDownloadDeviceNetWaiting);
    SetLine(kLineSlaves, halvex::texts::kDownloadSlavesWaiting);
    SetLine(kLineHeadline, 0);

    // The result of the temporary name is not tested; the query that follows decides whether to go
    // on.
    m_device.AssignTemporaryStationName();
    m_screen.EnableStartButton(false);  // one attempt per opening of the dialog
    Pace(1000);
    if (!QueryDevice()) {
        // The query has reported its failure; without the gateway's mode nothing can be decided.
        FullRestore();
        return DownloadOutcome::QueryFailed;
    }

    if (!Connect()) {
        // The attempt is over: the wait line gives way to the result.
        return Fail(kNoConnection, DownloadOutcome::ConnectFailed);
    }
    Pace(2000);
    m_bTransferStarted = true;

    // Handshake.
    Bytes reply;
    if (m_link.Exchange(BuildQuery(GWCMD_DEVICE_TYPE), &reply) != LinkError::None)
        return Fail(kHandshakeFailed, DownloadOutcome::Failed);
    const int code = ReadDeviceTypeReply(reply);
    if (code < 0)
        return Fail(kHandshakeFailed, DownloadOutcome::Failed);
    // The gateway counts as model 100 exactly when the code equals m_options.modelCode100, and
    // that must agree with the source's deviceModel being 1. For example, a code other than
    // modelCode100 with deviceModel 1 ends in ModelMismatch.
    const bool gateway100 = code == m_options.modelCode100;
    if (gateway100 != (m_source.deviceModel == 1))
        return Fail(kOtherModel, DownloadOutcome::ModelMismatch);
    if (m_link.Exchange(BuildQuery(GWCMD_DEVICE_INFO), &reply) != LinkError::None)
        return Fail(kHandshakeFailed, DownloadOutcome::Failed);
    // The level is taken as read and passed to the mode rules, together with the queried firmware
    // major, the configuration's role and the gateway's present scanner mode.
    const int level = ReadDeviceInfoReply(reply);

    // Firmware level and DeviceNet mode.
    const bool scannerRole = IsScannerRole(m_source.live->config.role);
    switch (DecideDeviceNetMode(m_query.firmwareMajor, level, scannerRole, m_query.scannerMode)) {
    case ModeDecision::Refuse:
        // The link stays open and the flag set: closing the dialog restores the gateway.
        m_screen.Message(halvex::texts::kFirmwareWithoutAdapterMode, {}, plat::Buttons::Ok);
        return DownloadOutcome::FirmwareRefused;
    case ModeDecision::OfferSwitch:
        // Declining closes the link and nothing is written. Accepting rewrites the mode instead of
        // downloading, so the configuration must be downloaded again after the restart.
        if (m_screen.Message(halvex::texts::kDownloadModeMismatchSwitch, {}, plat::Buttons::OkCancel) != plat::IDOK) {
            m_link.Close();
            return DownloadOutcome::ModeSwitchDeclined;
        }
        return switchMode();
    case ModeDecision::Proceed:
        break;
    }
    return transfer();
}

std::optional<DownloadOutcome> ConfigurationDownload::checksAndWarning()
{
    const DownloadCheck check
        = CheckDownloadConfiguration(m_source.live->config, m_source.deviceModel, m_source.recalculate);
    // A check of 0 means every check passed. A failed check shows its own text when it has one,
    // otherwise its message id, and it may also disable the start button.
    if (check.check != 0) {
        if (check.disablesButton)
            m_screen.EnableStartButton(false);
        if (check.text.isEmpty())
            m_screen.Message(check.messageId, {}, plat::Buttons::Ok);
        else
            m_screen.Message(0, check.text, plat::Buttons::Ok);
        return DownloadOutcome::CheckRefused;
    }
    // Only Yes goes on; any other answer gives Declined.
    if (m_screen.Message(halvex::texts::kDownloadMayDisconnectPlc, {}, plat::Buttons::YesNo) != plat::IDYES)
        return DownloadOutcome::Declined;
    return std::nullopt;
}

DownloadOutcome ConfigurationDownload::switchMode()
{
    // The block of the gateway's present role goes back with only its mode byte changed.
    const uint8_t read = m_query.scannerMode ? GWCMD_READ_SCANNER : GWCMD_READ_ADAPTER;
    // Every failure of the switch shows the same message and ends in ModeSwitchFailed.
    auto failed = [this] {
        m_screen.Message(halvex::texts::kModeSwitchFailed, {}, plat::Buttons::Ok);  // the link stays open
        return DownloadOutcome::ModeSwitchFailed;
    };
    Bytes reply;
    // Each command is sent, then a pause, then its reply is read with the reply rule of that same
    // command. The read command follows the gateway's present mode.
    if (m_link.Send(BuildQuery(read), SentWithDontRoute(read)) != LinkError::None)
        return failed();
    Pace(500);
    if (m_link.ReadReply(ReplyRuleFor(read), &reply) != LinkError::None)
        return failed();
    // No block, or no switch that can be built from it, counts as a failure like a failed read.
    const auto block = DeviceNetParamBlock::FromReply(reply, read);
    const auto rewrite = block ? block->ModeSwitch() : std::nullopt;
    if (!rewrite)
        return failed();
    // The write command comes from the rewritten block, so the reply rule matches the frame
    // actually sent.
    const uint8_t write = rewrite->command();
    if (m_link.Send(rewrite->frame(), SentWithDontRoute(write)) != LinkError::None)
        return failed();
    Pace(500);
    if (m_link.ReadReply(ReplyRuleFor(write), &reply) != LinkError::None)
        return failed();

    // When the reset cannot be sent, the link is already closed and the status lines stay as they
    // are. Otherwise a message says whether the gateway answered, and the lines are reset with the
    // result line asking for a new download.
    switch (restartGateway()) {
    case Restart::SendFailed: return DownloadOutcome::ModeSwitched;
    case Restart::Answered: m_screen.Message(halvex::texts::kRestarted, {}, plat::Buttons::Ok); break;
    case Restart::NotAnswered: m_screen.Message(halvex::texts::kModeSwitchRestartFailed, {}, plat::Buttons::Ok); break;
    }
    SetLine(kLineHeadline, 0);
    m_screen.SetLine(kLineResult, QString::fromLatin1(kDownloadAgainText));
    SetLine(kLineEthernet, 0);
    SetLine(kLineDeviceNet, 0);
    SetLine(kLineSlaves, 0);
    return DownloadOutcome::ModeSwitched;
}

ConfigurationDownload::Restart ConfigurationDownload::restartGateway()
{
    // At most two reset requests go out. A send failure stops at once, because the link is then
    // closed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_link.Send(BuildQuery(GWCMD_RESET), SentWithDontRoute(GWCMD_RESET)) != LinkError::None) {
            m_link.Close();
            return Restart::SendFailed;
        }
        Pace(1000);
        Bytes reply;
        if (m_link.ReadReply(ReplyRuleFor(GWCMD_RESET), &reply) == LinkError::None) {
            m_link.Close();
            return Restart::Answered;
        }
        // What is left of a refused answer must not be read as the answer to the resend.
        m_link.DiscardPending(kReplyQuietMs);
    }
    m_link.Close();
    return Restart::NotAnswered;
}

DownloadOutcome ConfigurationDownload::transfer()
{
    const CONFIG& config = m_source.live->config;

    // Ethernet side.
    EthernetParamBlock block;
    // A negative build result, an empty packed frame, a failed send and a failed reply all end
    // alike with kEthernetFailed.
    if (BuildEthernetParamBlock(m_source.live->fieldbus, *m_source.blocks, &block) < 0)
        return Fail(kEthernetFailed, DownloadOutcome::Failed);
    // The frame carries the MAC of the device last picked through Browse.
    const Bytes frame = PackEthernetFrame(block, m_target.browsedMac);
    if (frame.empty() || m_link.Send(frame, SentWithDontRoute(GWCMD_WRITE_ETHERNET)) != LinkError::None)
        return Fail(kEthernetFailed, DownloadOutcome::Failed);
    Pace(500);
    Bytes reply;
    if (m_link.ReadReply(ReplyRuleFor(GWCMD_WRITE_ETHERNET), &reply) != LinkError::None)
        return Fail(kEthernetFailed, DownloadOutcome::Failed);
    // The Ethernet check is shown only after the write reply has been read.
    m_screen.ShowCheck(kCheckEthernet, true);
    SetLine(kLineEthernet, halvex::texts::kDownloadEthernetDone);

    // DeviceNet side.
    if (m_link.Exchange(BuildDeviceNetBlock(config).frame(), &reply) != LinkError::None)
        return Fail(kDeviceNetFailed, DownloadOutcome::Failed);
    m_screen.ShowCheck(kCheckDeviceNet, true);
    SetLine(kLineDeviceNet, halvex::texts::kDownloadDeviceNetDone);

    // Node table.
    if (IsScannerRole(config.role)) {
        // Only a scanner role has a node table, sent one exchange per page, and the first failed
        // page stops the download. For an adapter role the node-table check is set without sending
        // anything.
        for (const NodeTablePage& page : BuildNodeTablePages(config)) {
            if (m_link.Exchange(page.Frame(), &reply) != LinkError::None)
                return Fail(kDeviceNetFailed, DownloadOutcome::Failed);
        }
    }
    m_screen.ShowCheck(kCheckSlaves, true);
    SetLine(kLineSlaves, halvex::texts::kDownloadSlavesDone);
    ShowResult(halvex::texts::kDownloadCompleted);

    // Restart question; the gateway is restored at once either way (and again on closing).
    if (m_screen.Message(halvex::texts::kDownloadRestartQuestion, {}, plat::Buttons::OkCancel) != plat::IDOK) {
        // On Cancel the link is closed before the restore and no reset goes out.
        m_link.Close();
        FullRestore();
        return DownloadOutcome::Completed;
    }
    // On OK the restore runs while the link is still open, then the reset follows. A reset that
    // cannot be sent is passed over without a message and still counts as Completed.
    FullRestore();
    switch (restartGateway()) {
    case Restart::SendFailed: break;
    case Restart::Answered: m_screen.Message(halvex::texts::kRestarted, {}, plat::Buttons::Ok); break;
    case Restart::NotAnswered: m_screen.Message(halvex::texts::kRestartFailed, {}, plat::Buttons::Ok); break;
    }
    return DownloadOutcome::Completed;
}

}  // namespace gw
