// The download and the upload against the simulated gateway on loopback, inside a network
// namespace of the test's own (netns_run.sh --lo). The DCP steps are a recording stand-in; the
// UDP query and the TCP service are real. Pauses are scaled to zero.
#include "transfer_fixture.h"

#include "blocks/block_table_ops.h"
#include "halvex/texts.h"
#include "halvex/transfer/transfer_rules.h"
#include "platform/core/pause.h"

#include <gtest/gtest.h>

#include <chrono>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace transfer_test;
using gw::DownloadOutcome;
using gw::UploadOutcome;

namespace {

constexpr int kIoMs = 300;  // silence costs this much per row

gw::TransferOptions FastOptions()
{
    gw::TransferOptions o;
    o.ioTimeoutMs = kIoMs;
    o.connectTimeoutMs = 1000;
    return o;
}

class TransferNet : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadHalvexTexts();
        plat::SetPauseScale(0);
        device.query.receiveTimeoutMs = kIoMs;
    }
    bool start(std::vector<std::string> args) { return sim.Start(args); }

    DownloadOutcome download(Configuration& c)
    {
        gw::ConfigurationDownload d(screen, device, c.source(), LoopbackTarget(), FastOptions());
        const DownloadOutcome o = d.OnDownload();
        flagAfter = d.transferStarted();
        linkOpenAfter = d.linkOpen();
        pacedMs = d.pacedMs();
        callsBeforeClose = device.calls;
        EXPECT_TRUE(d.OnClose());
        return o;
    }

    UploadOutcome upload()
    {
        gw::UploadTarget sink;
        sink.currentBlocks = &current.blocks;
        sink.replace = [this](gw::UploadedConfiguration& up) {
            uploaded = std::move(up);
            replaced = true;
        };
        gw::TransferOptions o = FastOptions();
        gw::ConfigurationUpload u(screen, device, sink, LoopbackTarget(), o);
        const UploadOutcome r = u.OnUpload();
        flagAfter = u.transferStarted();
        callsBeforeClose = device.calls;
        EXPECT_TRUE(u.OnClose());
        return r;
    }

    std::vector<std::string> restoresBeforeClose() const { return Restores(callsBeforeClose); }
    // What closing the dialog restored.
    std::vector<std::string> restoresOnClose() const
    {
        return std::vector<std::string>(device.calls.begin() + long(callsBeforeClose.size()), device.calls.end());
    }

    SimGatewayProcess sim;
    RecordingScreen screen;
    LoopbackDevice device;
    Configuration current;  // the configuration on screen during an upload
    gw::UploadedConfiguration uploaded;
    bool replaced = false;
    bool flagAfter = false;
    bool linkOpenAfter = false;
    long long pacedMs = 0;
    std::vector<std::string> callsBeforeClose;
};

// ---- golden frames in the logged request sequence ----

std::vector<uint8_t> EthernetFrameOfSmallConfig()
{
    return {
        0x18,                                // GWCMD_WRITE_ETHERNET
        0x00, 0x20,                          // payload length 32 + 8 * 0 modules
        0xC0, 0xA8, 0x01, 0x32,              // IP address 192.168.1.50
        0xFF, 0xFF, 0xFF, 0x00,              // subnet mask
        0xC0, 0xA8, 0x01, 0x01,              // gateway 192.168.1.1
        0x00, 0x00, 0x00, 0x00,              // DNS1
        0x00, 0x00, 0x00, 0x00,              // DNS2
        0x00, 0x08,                          // PROFINET input byte total
        0x00, 0x08,                          // PROFINET output byte total
        0x00, 0x1B, 0x1E, 0x00, 0x00, 0x07,  // MAC of the device picked by Browse
        0x00,                                // IP assignment: manual
        0x00,                                // no modules
        0x6A,                                // sum, taken with the length still zero
    };
}

std::vector<uint8_t> ScannerBlockOfSmallConfig()
{
    return {
        0x1B,  // GWCMD_WRITE_SCANNER
        0x08,  // payload length
        0x02,  // 500 kbit/s
        0x07,  // I/O scan time period
        0x28,  // explicit packet timeout 40
        0x1E,  // network input timeout clear time 30
        0x05,  // the gateway's own node address
        0x4D,  // 'M': run as scanner
        0x01,  // one slave node
        0x02,  // command resend (Clear)
        0xC7,  // sum
    };
}

std::vector<uint8_t> NodePageOfSmallConfig()
{
    std::vector<uint8_t> f = {
        0x1A,              // GWCMD_WRITE_NODE_PAGE
        0x00, 0xE2,        // payload length 226
        0x04,              // fixed
        0x01,              // page 1
        0x07,              // node address 7
        0x04, 0x00, 0x00,  // poll input: 4 bytes at 0
        0x02, 0x00, 0x00,  // poll output: 2 bytes at 0
        0x00, 0x00, 0x00,  // no COS input
        0x00, 0x00, 0x00,  // no COS output
        0x40,              // swap bits: poll input two-byte swap
    };
    f.insert(f.end(), 15 * 14, 0x00);  // the 15 unused entries
    f.push_back(0x4E);                 // sum over the whole page, length included
    return f;
}

std::vector<uint8_t> AdapterBlockOfSmallConfig()
{
    return {
        0x1C,  // GWCMD_WRITE_ADAPTER
        0x08,  // payload length
        0x01,  // 500 kbit/s in the adapter coding
        0x09,  // DeviceNet address
        0x10,  // DeviceNet input bytes 16
        0x08,  // DeviceNet output bytes 8
        0x01,  // two-byte swap
        0x53,  // 'S': run as adapter
        0x01,  // input data: clear
        0x00,  // zero
        0x9B,  // sum
    };
}

TEST_F(TransferNet, ScannerDownloadSendsTheseFramesInThisOrder)
{
    ASSERT_TRUE(start({"--model", "20", "--mode", "scanner"}));
    Configuration c = SmallScanner();
    EXPECT_EQ(download(c), DownloadOutcome::Completed);
    EXPECT_EQ(Requests(sim), (std::vector<std::string>{
                                 "020002",  // device type
                                 "050005",  // device information
                                 Hex(EthernetFrameOfSmallConfig()),
                                 Hex(ScannerBlockOfSmallConfig()),
                                 Hex(NodePageOfSmallConfig()),
                                 "500050",  // restart
                             }));
    EXPECT_EQ(screen.messages, (std::vector<int>{halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadRestartQuestion, halvex::texts::kRestarted}));
    EXPECT_EQ(callsBeforeClose, (std::vector<std::string>{"assign", "query", "restore-name", "restore-ip"}));
    // The flag stays set after a completed download: closing restores once more.
    EXPECT_EQ(restoresOnClose(), NameAndIp());
    EXPECT_EQ(screen.lines[gw::kLineResult], "Download completed!");
    EXPECT_EQ(screen.lines[gw::kLineSlaves], "Download DeviceNet Slave Parameter Configuration Complete");
    EXPECT_EQ(screen.checks, (std::set<int>{101, 102, 103}));
    EXPECT_FALSE(screen.startEnabled);
    // The pacing waits the gateway needs: 1000 ms before the query, 2000 after the connection,
    // 500 before the Ethernet reply, 1000 before the restart reply.
    EXPECT_EQ(pacedMs, 4500);
    EXPECT_TRUE(sim.LogLines({"proto=tcp", "sum=bad"}).empty());
}

TEST_F(TransferNet, AdapterDownloadWritesNoNodeTable)
{
    ASSERT_TRUE(start({"--model", "20", "--mode", "adapter"}));
    Configuration c = SmallAdapter();
    EXPECT_EQ(download(c), DownloadOutcome::Completed);
    EXPECT_EQ(Requests(sim), (std::vector<std::string>{"020002", "050005", Hex(EthernetFrameOfSmallConfig()),
                                                       Hex(AdapterBlockOfSmallConfig()), "500050"}));
    // The slave-node step is reported done in the adapter role too.
    EXPECT_EQ(screen.checks, (std::set<int>{101, 102, 103}));
    EXPECT_EQ(screen.lines[gw::kLineSlaves], "Download DeviceNet Slave Parameter Configuration Complete");
}

// A scanner without slave nodes: no node-table page, yet the slave step is reported done.
TEST_F(TransferNet, ScannerWithoutNodesSendsNoPage)
{
    ASSERT_TRUE(start({"--model", "20", "--mode", "scanner"}));
    Configuration c = SmallScanner();
    c.live.config.nodeCount = 0;
    c.live.config.commandCount = 0;
    EXPECT_EQ(download(c), DownloadOutcome::Completed);
    EXPECT_EQ(Commands(sim), (std::vector<std::string>{"02", "05", "18", "1B", "50"}));
    EXPECT_EQ(screen.checks, (std::set<int>{101, 102, 103}));
    EXPECT_EQ(screen.lines[gw::kLineSlaves], "Download DeviceNet Slave Parameter Configuration Complete");
}

// ---- every ending of a download ----

struct DownloadRow {
    const char* name;
    std::vector<std::string> args;   // simulated gateway, on top of --model 20
    bool adapter;                    // the configuration's role
    std::vector<int> answers;
    DownloadOutcome outcome;
    std::vector<int> messages;
    std::vector<std::string> restores;  // before the dialog closes
    const char* resultLine;
    bool flag;                       // transfer-started flag afterwards: closing restores again
    std::vector<std::string> commands;
};

void PrintTo(const DownloadRow& r, std::ostream* os)
{
    *os << r.name;
}

class DownloadEndings : public TransferNet, public ::testing::WithParamInterface<DownloadRow> {};

TEST_P(DownloadEndings, EndWithTheRightMessageAndRestores)
{
    const DownloadRow& r = GetParam();
    std::vector<std::string> args = {"--model", "20"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    ASSERT_TRUE(start(args));
    Configuration c = r.adapter ? SmallAdapter() : SmallScanner();
    screen.answers.assign(r.answers.begin(), r.answers.end());
    EXPECT_EQ(download(c), r.outcome);
    EXPECT_EQ(screen.messages, r.messages);
    EXPECT_EQ(restoresBeforeClose(), r.restores);
    EXPECT_EQ(screen.lines[gw::kLineResult].toStdString(), std::string(r.resultLine));
    EXPECT_EQ(flagAfter, r.flag);
    EXPECT_EQ(restoresOnClose(), r.flag ? NameAndIp() : std::vector<std::string>{});
    EXPECT_EQ(Commands(sim), r.commands);
}

const std::vector<std::string> kAll = {"02", "05", "18", "1B", "1A", "50"};
const std::vector<std::string> kNameIp = {"restore-name", "restore-ip"};
const char kFailed[] = "Download failed!";
const char kWaiting[] = "Please wait for about 10 seconds...";
const char kDone[] = "Download completed!";
using Cmds = std::vector<std::string>;
using Ids = std::vector<int>;
constexpr int YES = plat::IDYES, NO = plat::IDNO, OK = plat::IDOK, CANCEL = plat::IDCANCEL;

INSTANTIATE_TEST_SUITE_P(
    Table, DownloadEndings,
    ::testing::Values(
        DownloadRow{"SilenceOnDeviceType", {"--fault", "no-reply:02"}, false, {}, DownloadOutcome::Failed,
                    {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadFailed}, kNameIp, kFailed, false, {"02"}},
        DownloadRow{"WrongFirstByteOnDeviceInfo", {"--fault", "wrong-cmd:05"}, false, {}, DownloadOutcome::Failed,
                    {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadFailed}, kNameIp, kFailed, false, {"02", "05"}},
        DownloadRow{"SplitReplies", {"--fault", "split:02", "--fault", "split:18", "--fault", "split:1A"}, false, {},
                    DownloadOutcome::Completed, {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadRestartQuestion, halvex::texts::kRestarted}, kNameIp, kDone, true, kAll},
        DownloadRow{"DroppedAtDeviceType", {"--drop-at", "1"}, false, {}, DownloadOutcome::Failed, {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadFailed},
                    kNameIp, kFailed, false, {"02"}},
        DownloadRow{"DroppedAtDeviceInfo", {"--drop-at", "2"}, false, {}, DownloadOutcome::Failed, {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadFailed},
                    kNameIp, kFailed, false, {"02", "05"}},
        // A failed Ethernet side leaves the status lines as they were.
        DownloadRow{"DroppedAtEthernet", {"--drop-at", "3"}, false, {}, DownloadOutcome::Failed, {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadFailed},
                    kNameIp, kWaiting, false, {"02", "05", "18"}},
        DownloadRow{"DroppedAtScannerBlock", {"--drop-at", "4"}, false, {}, DownloadOutcome::Failed, {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadFailed},
                    kNameIp, kFailed, false, {"02", "05", "18", "1B"}},
        DownloadRow{"DroppedAtNodePage", {"--drop-at", "5"}, false, {}, DownloadOutcome::Failed, {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadFailed},
                    kNameIp, kFailed, false, {"02", "05", "18", "1B", "1A"}},
        DownloadRow{"SilenceOnEthernetReply", {"--fault", "no-reply:18"}, false, {}, DownloadOutcome::Failed,
                    {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadFailed}, kNameIp, kWaiting, false, {"02", "05", "18"}},
        // Replies are not judged by their sums, and those whose form is open are taken as they come.
        DownloadRow{"OtherSumOnScannerReply", {"--fault", "bad-sum:1B"}, false, {}, DownloadOutcome::Completed,
                    {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadRestartQuestion, halvex::texts::kRestarted}, kNameIp, kDone, true, kAll},
        DownloadRow{"UnsummedReplies", {"--reply-sum", "none"}, false, {}, DownloadOutcome::Completed,
                    {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadRestartQuestion, halvex::texts::kRestarted}, kNameIp, kDone, true, kAll},
        DownloadRow{"RepliesSummedWithTheirLengthZero", {"--reply-sum", "length-zeroed"}, false, {},
                    DownloadOutcome::Completed, {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadRestartQuestion, halvex::texts::kRestarted}, kNameIp, kDone, true, kAll},
        DownloadRow{"BareReplies", {"--reply-form", "bare"}, false, {}, DownloadOutcome::Completed,
                    {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadRestartQuestion, halvex::texts::kRestarted}, kNameIp, kDone, true, kAll},
        // The unframed device information still gives its level: level 1 refuses the adapter role.
        DownloadRow{"BareDeviceInfoOfLevelOne",
                    {"--reply-form", "bare", "--firmware-level", "1", "--udp-fw", "1.0", "--mode", "adapter"}, true,
                    {}, DownloadOutcome::FirmwareRefused, {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kFirmwareWithoutAdapterMode}, {}, kWaiting, true, {"02", "05"}},
        DownloadRow{"QueryAnsweredFromAnotherPort", {"--udp-fault", "from-other-port"}, false, {},
                    DownloadOutcome::Completed, {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadRestartQuestion, halvex::texts::kRestarted}, kNameIp, kDone, true, kAll},
        DownloadRow{"QueryAnsweredAtLength", {"--udp-fault", "long"}, false, {}, DownloadOutcome::Completed,
                    {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadRestartQuestion, halvex::texts::kRestarted}, kNameIp, kDone, true, kAll},
        DownloadRow{"WrongDeviceType", {"--model", "91"}, false, {}, DownloadOutcome::ModelMismatch, {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadDeviceTypeMismatch},
                    kNameIp, kFailed, false, {"02"}},
        // Adapter role on firmware 1 by both counts: refused; the gateway is restored on closing.
        DownloadRow{"FirmwareOneAdapter", {"--firmware-level", "1", "--udp-fw", "1.0", "--mode", "adapter"}, true, {},
                    DownloadOutcome::FirmwareRefused, {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kFirmwareWithoutAdapterMode}, {}, kWaiting, true, {"02", "05"}},
        // Below level 2 the mode is not compared: the scanner goes to a gateway in adapter mode.
        DownloadRow{"FirmwareOneScanner", {"--firmware-level", "1", "--udp-fw", "1.0", "--mode", "adapter"}, false,
                    {}, DownloadOutcome::Completed, {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadRestartQuestion, halvex::texts::kRestarted}, kNameIp, kDone, true, kAll},
        DownloadRow{"FirmwareLevelOneUdpTwoAdapter", {"--firmware-level", "1", "--mode", "scanner"}, true, {},
                    DownloadOutcome::Completed, {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadRestartQuestion, halvex::texts::kRestarted}, kNameIp, kDone, true,
                    {"02", "05", "18", "1C", "50"}},
        DownloadRow{"QueryNotAnswered", {"--udp-fault", "no-reply"}, false, {}, DownloadOutcome::QueryFailed, {halvex::texts::kDownloadMayDisconnectPlc},
                    kNameIp, kWaiting, false, {}},
        // No connection: its message, and the result line no longer asks to wait.
        DownloadRow{"NoServiceOnThePort", {"--no-tcp"}, false, {}, DownloadOutcome::ConnectFailed, {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadConnectFailed},
                    kNameIp, kFailed, false, {}},
        DownloadRow{"WarningDeclined", {}, false, {NO}, DownloadOutcome::Declined, {halvex::texts::kDownloadMayDisconnectPlc}, {}, "", false, {}},
        DownloadRow{"RestartDeclined", {}, false, {YES, CANCEL}, DownloadOutcome::Completed, {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadRestartQuestion}, kNameIp,
                    kDone, true, {"02", "05", "18", "1B", "1A"}},
        DownloadRow{"RestartAnsweredOnSecondTry", {"--fault", "no-reply-once:50"}, false, {},
                    DownloadOutcome::Completed, {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadRestartQuestion, halvex::texts::kRestarted}, kNameIp, kDone, true,
                    {"02", "05", "18", "1B", "1A", "50", "50"}},
        // A wrong first answer, then the right one to the resend: the restart was answered.
        DownloadRow{"RestartAnsweredRightlyOnSecondTry", {"--fault", "wrong-once:50"}, false, {},
                    DownloadOutcome::Completed, {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadRestartQuestion, halvex::texts::kRestarted}, kNameIp, kDone, true,
                    {"02", "05", "18", "1B", "1A", "50", "50"}},
        DownloadRow{"RestartNeverAnswered", {"--fault", "no-reply:50"}, false, {}, DownloadOutcome::Completed,
                    {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadRestartQuestion, halvex::texts::kRestartFailed}, kNameIp, kDone, true, {"02", "05", "18", "1B", "1A", "50", "50"}},
        // Mode mismatch: the gateway's own block goes back with the other mode byte, then a restart.
        DownloadRow{"ModeSwitchAccepted", {"--mode", "adapter"}, false, {YES, OK}, DownloadOutcome::ModeSwitched,
                    {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadModeMismatchSwitch, halvex::texts::kRestarted}, {}, gw::kDownloadAgainText, true, {"02", "05", "19", "1C", "50"}},
        DownloadRow{"ModeSwitchToAdapter", {"--mode", "scanner"}, true, {YES, OK}, DownloadOutcome::ModeSwitched,
                    {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadModeMismatchSwitch, halvex::texts::kRestarted}, {}, gw::kDownloadAgainText, true, {"02", "05", "17", "1B", "50"}},
        DownloadRow{"ModeSwitchDeclined", {"--mode", "adapter"}, false, {YES, CANCEL},
                    DownloadOutcome::ModeSwitchDeclined, {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadModeMismatchSwitch}, {}, kWaiting, true, {"02", "05"}},
        DownloadRow{"ModeSwitchRestartOnSecondTry", {"--mode", "adapter", "--fault", "no-reply-once:50"}, false,
                    {YES, OK}, DownloadOutcome::ModeSwitched, {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadModeMismatchSwitch, halvex::texts::kRestarted}, {}, gw::kDownloadAgainText,
                    true, {"02", "05", "19", "1C", "50", "50"}},
        DownloadRow{"ModeSwitchRestartRightOnSecondTry", {"--mode", "adapter", "--fault", "wrong-once:50"}, false,
                    {YES, OK}, DownloadOutcome::ModeSwitched, {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadModeMismatchSwitch, halvex::texts::kRestarted}, {}, gw::kDownloadAgainText,
                    true, {"02", "05", "19", "1C", "50", "50"}},
        DownloadRow{"ModeSwitchRestartNeverAnswered", {"--mode", "adapter", "--fault", "no-reply:50"}, false,
                    {YES, OK}, DownloadOutcome::ModeSwitched, {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadModeMismatchSwitch, halvex::texts::kModeSwitchRestartFailed}, {}, gw::kDownloadAgainText,
                    true, {"02", "05", "19", "1C", "50", "50"}},
        DownloadRow{"ModeSwitchReadFails", {"--mode", "adapter", "--fault", "wrong-cmd:19"}, false, {YES, OK},
                    DownloadOutcome::ModeSwitchFailed, {halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadModeMismatchSwitch, halvex::texts::kModeSwitchFailed}, {}, kWaiting, true,
                    {"02", "05", "19"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A restart after a mode switch puts the gateway in the new mode: the next download goes through.
TEST_F(TransferNet, AfterTheModeSwitchTheDownloadGoesThrough)
{
    ASSERT_TRUE(start({"--model", "20", "--mode", "adapter"}));
    Configuration c = SmallScanner();
    EXPECT_EQ(download(c), DownloadOutcome::ModeSwitched);
    // The adapter block the gateway reported, written back with only the command, the mode byte
    // and the sum changed.
    const std::vector<uint8_t> rewrite = {
        0x1C,  // GWCMD_WRITE_ADAPTER
        0x08,  // payload length
        0x03,  // baud rate code as read
        0x05,  // address as read
        0x08,  // input bytes as read
        0x08,  // output bytes as read
        0x00,  // swap as read
        0x4D,  // 'M': run as scanner from the next start
        0x01,  // clear/hold as read
        0x00,  // as read
        0x8A,  // sum
    };
    EXPECT_EQ(Requests(sim)[3], Hex(rewrite));
    EXPECT_EQ(sim.LogLines({"action=reset", "mode=scanner"}).size(), 1u);

    screen = RecordingScreen();
    EXPECT_EQ(download(c), DownloadOutcome::Completed);
    EXPECT_EQ(screen.messages, (std::vector<int>{halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadRestartQuestion, halvex::texts::kRestarted}));
}

// ---- upload ----

struct UploadRow {
    const char* name;
    std::vector<std::string> args;  // on top of --model 20 --nodes 20
    std::vector<int> answers;
    UploadOutcome outcome;
    std::vector<int> messages;
    std::vector<std::string> restores;
    const char* resultLine;
    bool flag;
    std::vector<std::string> commands;
};

void PrintTo(const UploadRow& r, std::ostream* os)
{
    *os << r.name;
}

class UploadEndings : public TransferNet, public ::testing::WithParamInterface<UploadRow> {};

TEST_P(UploadEndings, EndWithTheRightMessageAndRestores)
{
    const UploadRow& r = GetParam();
    std::vector<std::string> args = {"--model", "20", "--nodes", "20"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    ASSERT_TRUE(start(args));
    screen.answers.assign(r.answers.begin(), r.answers.end());
    EXPECT_EQ(upload(), r.outcome);
    EXPECT_EQ(screen.messages, r.messages);
    EXPECT_EQ(restoresBeforeClose(), r.restores);
    EXPECT_EQ(screen.lines[gw::kLineResult].toStdString(), std::string(r.resultLine));
    EXPECT_EQ(flagAfter, r.flag);
    EXPECT_EQ(restoresOnClose(), r.flag ? NameAndIp() : std::vector<std::string>{});
    EXPECT_EQ(Commands(sim), r.commands);
    // The configuration being edited is replaced only by a whole upload.
    EXPECT_EQ(replaced, r.outcome == UploadOutcome::Completed);
}

const std::vector<std::string> kName = {"restore-name"};
const char kUpFailed[] = "Upload configuration failed!";
const char kUpWaiting[] = "Please wait for about 10 seconds...";
const char kUpDone[] = "Upload completed!";
const Cmds kUpAll = {"02", "05", "14", "17", "16", "16"};

INSTANTIATE_TEST_SUITE_P(
    Table, UploadEndings,
    ::testing::Values(
        UploadRow{"TwentyNodes", {}, {}, UploadOutcome::Completed, {halvex::texts::kUploadMayDisconnectPlc}, kName, kUpDone, false, kUpAll},
        // A scanner without slave nodes: no page is asked for.
        UploadRow{"ScannerWithoutNodes", {"--nodes", "0"}, {}, UploadOutcome::Completed, {halvex::texts::kUploadMayDisconnectPlc}, kName, kUpDone,
                  false, {"02", "05", "14", "17"}},
        UploadRow{"SplitReplies", {"--fault", "split:02", "--fault", "split:17"}, {}, UploadOutcome::Completed,
                  {halvex::texts::kUploadMayDisconnectPlc}, kName, kUpDone, false, kUpAll},
        UploadRow{"SilenceOnDeviceType", {"--fault", "no-reply:02"}, {}, UploadOutcome::ReadFailed, {halvex::texts::kUploadMayDisconnectPlc}, kName,
                  kUpFailed, false, {"02"}},
        UploadRow{"WrongFirstByteOnDeviceInfo", {"--fault", "wrong-cmd:05"}, {}, UploadOutcome::ReadFailed, {halvex::texts::kUploadMayDisconnectPlc},
                  kName, kUpFailed, false, {"02", "05"}},
        UploadRow{"WrongFirstByteOnEthernet", {"--fault", "wrong-cmd:14"}, {}, UploadOutcome::ReadFailed, {halvex::texts::kUploadMayDisconnectPlc},
                  kName, kUpFailed, false, {"02", "05", "14"}},
        UploadRow{"ModuleCountBeyondReply", {"--eth-module", "1:3016:0:0", "--fault", "lie-count:14"}, {},
                  UploadOutcome::ReadFailed, {halvex::texts::kUploadMayDisconnectPlc}, kName, kUpFailed, false, {"02", "05", "14"}},
        // Each module is filed at the slot it carries, also out of order or beyond the count.
        UploadRow{"ModuleBeyondItsCount", {"--eth-module", "1:3016:0:0", "--fault", "bad-slot:14"}, {},
                  UploadOutcome::Completed, {halvex::texts::kUploadMayDisconnectPlc}, kName, kUpDone, false, kUpAll},
        UploadRow{"ModulesInReverseOrder",
                  {"--eth-module", "1:3016:0:0", "--eth-module", "2:1008:64:0", "--fault", "reverse-modules:14"}, {},
                  UploadOutcome::Completed, {halvex::texts::kUploadMayDisconnectPlc}, kName, kUpDone, false, kUpAll},
        // Two modules in one slot: refused, and the user is told why.
        UploadRow{"TwoModulesInOneSlot", {"--eth-module", "1:3016:0:0", "--eth-module", "1:1008:64:0"}, {},
                  UploadOutcome::ReadFailed, {halvex::texts::kUploadMayDisconnectPlc, 0}, kName, kUpFailed, false, {"02", "05", "14"}},
        UploadRow{"UnsummedReplies", {"--reply-sum", "none"}, {}, UploadOutcome::Completed, {halvex::texts::kUploadMayDisconnectPlc}, kName, kUpDone,
                  false, kUpAll},
        UploadRow{"EthernetSummedOverItsLength", {"--reply-sum", "all"}, {}, UploadOutcome::Completed, {halvex::texts::kUploadMayDisconnectPlc}, kName,
                  kUpDone, false, kUpAll},
        UploadRow{"BareReplies", {"--reply-form", "bare"}, {}, UploadOutcome::Completed, {halvex::texts::kUploadMayDisconnectPlc}, kName, kUpDone,
                  false, kUpAll},
        UploadRow{"QueryAnsweredFromAnotherPort", {"--udp-fault", "from-other-port"}, {}, UploadOutcome::Completed,
                  {halvex::texts::kUploadMayDisconnectPlc}, kName, kUpDone, false, kUpAll},
        UploadRow{"QueryAnsweredAtLength", {"--udp-fault", "long"}, {}, UploadOutcome::Completed, {halvex::texts::kUploadMayDisconnectPlc}, kName,
                  kUpDone, false, kUpAll},
        UploadRow{"WrongFirstByteOnScannerBlock", {"--fault", "wrong-cmd:17"}, {}, UploadOutcome::WrongReply,
                  {halvex::texts::kUploadMayDisconnectPlc, halvex::texts::kUploadFailed}, kName, kUpFailed, false, {"02", "05", "14", "17"}},
        UploadRow{"OtherSumOnNodePage", {"--fault", "bad-sum:16"}, {}, UploadOutcome::Completed, {halvex::texts::kUploadMayDisconnectPlc}, kName,
                  kUpDone, false, kUpAll},
        UploadRow{"PageLengthBeyondReply", {"--fault", "lie-length:16"}, {}, UploadOutcome::WrongReply, {halvex::texts::kUploadMayDisconnectPlc, halvex::texts::kUploadFailed},
                  kName, kUpFailed, false, {"02", "05", "14", "17", "16"}},
        UploadRow{"DroppedAtDeviceType", {"--drop-at", "1"}, {}, UploadOutcome::ReadFailed, {halvex::texts::kUploadMayDisconnectPlc}, kName, kUpFailed,
                  false, {"02"}},
        UploadRow{"DroppedAtDeviceInfo", {"--drop-at", "2"}, {}, UploadOutcome::ReadFailed, {halvex::texts::kUploadMayDisconnectPlc}, kName, kUpFailed,
                  false, {"02", "05"}},
        UploadRow{"DroppedAtEthernet", {"--drop-at", "3"}, {}, UploadOutcome::ReadFailed, {halvex::texts::kUploadMayDisconnectPlc}, kName, kUpFailed,
                  false, {"02", "05", "14"}},
        UploadRow{"DroppedAtScannerBlock", {"--drop-at", "4"}, {}, UploadOutcome::WrongReply, {halvex::texts::kUploadMayDisconnectPlc, halvex::texts::kUploadFailed}, kName,
                  kUpFailed, false, {"02", "05", "14", "17"}},
        UploadRow{"DroppedAtSecondPage", {"--drop-at", "6"}, {}, UploadOutcome::WrongReply, {halvex::texts::kUploadMayDisconnectPlc, halvex::texts::kUploadFailed}, kName,
                  kUpFailed, false, kUpAll},
        // A node count above 63: the message alone; the status lines stay.
        UploadRow{"NodeCount64", {"--nodes", "64"}, {}, UploadOutcome::NodeTableOutOfRange, {halvex::texts::kUploadMayDisconnectPlc, halvex::texts::kUploadConfigurationUnreadable}, kName, kUpWaiting,
                  false, {"02", "05", "14", "17"}},
        // Without the gateway's mode the upload stops, as the download does.
        UploadRow{"QueryNotAnswered", {"--udp-fault", "no-reply"}, {}, UploadOutcome::QueryFailed, {halvex::texts::kUploadMayDisconnectPlc},
                  kNameIp, kUpWaiting, false, {}},
        UploadRow{"NoServiceOnThePort", {"--no-tcp"}, {}, UploadOutcome::ConnectFailed, {halvex::texts::kUploadMayDisconnectPlc, halvex::texts::kUploadConnectFailed}, kNameIp,
                  kUpFailed, false, {}},
        UploadRow{"WarningDeclined", {}, {NO}, UploadOutcome::Declined, {halvex::texts::kUploadMayDisconnectPlc}, {}, kUpWaiting, false, {}},
        // An adapter-mode gateway: no node table; the flag stays set, so closing restores again.
        UploadRow{"AdapterGateway", {"--mode", "adapter"}, {}, UploadOutcome::Completed, {halvex::texts::kUploadMayDisconnectPlc}, kName, kUpDone,
                  true, {"02", "05", "14", "19"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferNet, UploadCountsTheNodesItRead)
{
    ASSERT_TRUE(start({"--model", "20", "--nodes", "20"}));
    EXPECT_EQ(upload(), UploadOutcome::Completed);
    const CONFIG& c = uploaded.live.config;
    EXPECT_EQ(c.role, "DeviceNet Scanner");
    EXPECT_EQ(c.nodeCount, 20);
    EXPECT_EQ(c.commandCount, 40);
    EXPECT_EQ(c.nodes[19].address, "20");
    EXPECT_EQ(c.nodes[19].name, "Node -20");
    EXPECT_EQ(c.commands[39].nodeAddress, "20");
    EXPECT_EQ(c.commands[39].type, "4");
    EXPECT_EQ(c.commands[39].nodeIndex, 20);
    EXPECT_EQ(uploaded.deviceModel, 0);
    // 20 nodes: pages 1 and 2 of 2.
    EXPECT_EQ(Requests(sim)[4], "160202011B");
    EXPECT_EQ(Requests(sim)[5], "160202021C");
}

// The 100-series model holds one slave node: only the first node of the page and its commands
// come back, and the count says so.
TEST_F(TransferNet, Model100UploadReadsOnlyTheFirstNode)
{
    ASSERT_TRUE(start({"--model", "91", "--nodes", "3"}));
    EXPECT_EQ(upload(), UploadOutcome::Completed);
    const CONFIG& c = uploaded.live.config;
    EXPECT_EQ(uploaded.deviceModel, 1);
    EXPECT_EQ(c.nodeCount, 1);
    EXPECT_EQ(c.nodes[0].address, "1");
    EXPECT_EQ(c.commandCount, 2);
    EXPECT_EQ(c.commands[0].nodeAddress, "1");
    EXPECT_EQ(c.commands[1].nodeAddress, "1");
    EXPECT_EQ(Commands(sim), (Cmds{"02", "05", "14", "17", "16"}));
}

// An adapter address above 63 in the gateway's block fails the upload with its own message.
TEST_F(TransferNet, AdapterAddressAbove63FailsTheUpload)
{
    ASSERT_TRUE(start({"--model", "20", "--mode", "adapter"}));
    Configuration c = SmallAdapter();
    c.live.config.adapter.address = "64";
    ASSERT_EQ(download(c), DownloadOutcome::Completed);
    screen = RecordingScreen();
    EXPECT_EQ(upload(), UploadOutcome::NodeTableOutOfRange);
    EXPECT_EQ(screen.messages, (std::vector<int>{halvex::texts::kUploadMayDisconnectPlc, halvex::texts::kUploadFirmwareDataError}));
    EXPECT_FALSE(replaced);
}

// A node without commands goes out as an all-zero entry, which holds no node on reading: the
// nodes after it on the same page still come back, and the count is what was read.
TEST_F(TransferNet, AnEntryWithoutANodeDoesNotEndItsPage)
{
    ASSERT_TRUE(start({"--model", "20", "--mode", "scanner"}));
    Configuration c = SmallScanner();
    c.addNode(8, {});
    c.addNode(9, {{"3", 1, "No swap"}});
    ASSERT_EQ(download(c), DownloadOutcome::Completed);
    screen = RecordingScreen();
    EXPECT_EQ(upload(), UploadOutcome::Completed);
    const CONFIG& up = uploaded.live.config;
    ASSERT_EQ(up.nodeCount, 2);
    EXPECT_EQ(up.nodes[0].address, "7");
    EXPECT_EQ(up.nodes[1].address, "9");
    ASSERT_EQ(up.commandCount, 3);
    EXPECT_EQ(up.commands[2].nodeAddress, "9");
    EXPECT_EQ(up.commands[2].nodeIndex, 2);
}

// A node that the gateway holds with its address and no command comes back as such, and the
// nodes after it come back too.
TEST_F(TransferNet, ANodeWithoutCommandsComesBack)
{
    ASSERT_TRUE(start({"--model", "20", "--nodes", "3", "--node-without-commands", "2"}));
    EXPECT_EQ(upload(), UploadOutcome::Completed);
    const CONFIG& c = uploaded.live.config;
    ASSERT_EQ(c.nodeCount, 3);
    EXPECT_EQ(c.nodes[1].address, "2");
    EXPECT_EQ(c.nodes[1].name, "Node -2");
    EXPECT_EQ(c.nodes[2].address, "3");
    ASSERT_EQ(c.commandCount, 4);
    for (int j = 0; j < c.commandCount; ++j)
        EXPECT_NE(c.commands[size_t(j)].nodeIndex, 2) << j;
}

// Modules are filed at the slots they carry: listed in reverse, the table is the same; a module
// beyond the module count lands in its slot and the slot before it stays free.
TEST_F(TransferNet, UploadedModulesKeepTheirSlots)
{
    ASSERT_TRUE(start({"--model", "20", "--nodes", "0", "--eth-module", "1:3016:0:0", "--eth-module", "2:1008:64:0",
                       "--fault", "reverse-modules:14"}));
    EXPECT_EQ(upload(), UploadOutcome::Completed);
    const ProfinetBlockTable& t = uploaded.blocks;
    EXPECT_EQ(t.nSlotCount, 3);
    EXPECT_EQ(t.SlotModuleType[1], kSlotInputOutput);
    EXPECT_EQ(t.SlotModuleType[2], kSlotInput);
    EXPECT_EQ(t.InputBlockBytes[0], 16);
    EXPECT_EQ(t.InputBlockBytes[1], 8);
    EXPECT_EQ(t.InputBlockBase[1], 64);

    sim.Stop();
    ASSERT_TRUE(start({"--model", "20", "--nodes", "0", "--eth-module", "1:2032:0:0", "--eth-module", "2:1008:64:0",
                       "--fault", "bad-slot:14"}));
    screen = RecordingScreen();
    EXPECT_EQ(upload(), UploadOutcome::Completed);
    const ProfinetBlockTable& g = uploaded.blocks;
    EXPECT_EQ(g.nSlotCount, 4);
    EXPECT_EQ(g.SlotModuleType[1], 0);
    EXPECT_EQ(g.SlotModuleType[2], kSlotInput);
    EXPECT_EQ(g.SlotModuleType[3], kSlotOutput);
    EXPECT_EQ(g.OutputBlockBytes[0], 32);
    EXPECT_EQ(g.InputBlockBytes[0], 8);
}

// Two modules in one slot cannot be filed: the upload says which and fails.
TEST_F(TransferNet, TwoModulesInOneSlotAreRefusedWithTheReason)
{
    ASSERT_TRUE(start({"--model", "20", "--eth-module", "3:3016:0:0", "--eth-module", "3:1008:64:0"}));
    EXPECT_EQ(upload(), UploadOutcome::ReadFailed);
    ASSERT_EQ(screen.literals.size(), 1u);
    EXPECT_EQ(screen.literals[0].toStdString(),
              "The PROFINET modules of the gateway cannot be taken: modules 1 and 2 both lie in slot 3.");
    EXPECT_EQ(screen.lines[gw::kLineResult], "Upload configuration failed!");
    EXPECT_FALSE(replaced);
}

// The link is closed once: closing the dialog after the transfer closed it leaves a descriptor
// that has taken its number alone.
TEST_F(TransferNet, ClosingTheDialogDoesNotCloseAnotherDescriptor)
{
    ASSERT_TRUE(start({"--model", "20", "--mode", "scanner"}));
    Configuration c = SmallScanner();
    gw::ConfigurationDownload d(screen, device, c.source(), LoopbackTarget(), FastOptions());
    ASSERT_EQ(d.OnDownload(), DownloadOutcome::Completed);
    ASSERT_FALSE(d.linkOpen());
    ASSERT_TRUE(d.transferStarted());  // so closing the dialog runs its close and restores
    const int other = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(other, 0);
    EXPECT_TRUE(d.OnClose());
    EXPECT_NE(::fcntl(other, F_GETFD), -1);
    ::close(other);
}

// ---- end to end ----

// A scanner configuration with 17 nodes and commands of every type goes to the gateway and comes
// back into a new document. What cannot travel, and is therefore left out of the comparison or
// compared with what the upload must make of it:
//  - the IP address, mask and gateway: the upload keeps those under which the gateway was reached;
//  - node names: the gateway keeps none, they come back as "Node -<address>";
//  - command mnemonics: not in the node table;
//  - the order of the command list: the upload lists each node's commands together in the order
//    poll input, poll output, COS input, COS output (the list below is already in that order);
//  - the adapter settings of a scanner configuration (and the scanner reserved text): defaults;
//  - a command resend with "Hold": the gateway keeps only the Hold (resend 0 comes back);
//  - a node without any command goes out as an all-zero entry and does not come back, so none is
//    used here.
TEST_F(TransferNet, SeventeenNodesGoAndComeBack)
{
    ASSERT_TRUE(start({"--model", "20", "--mode", "scanner"}));
    Configuration out;
    FIELDBUS& f = out.live.fieldbus;
    f.ipMode = "DHCP";
    f.ipAddress = "10.1.2.3";
    f.subnetMask = "255.255.0.0";
    f.gateway = "10.1.0.1";
    f.dns1 = "10.0.0.53";
    f.dns2 = "10.0.0.54";
    ASSERT_EQ(AddBlock(out.blocks, kSlotInputOutput, 64, f.inputBytes, f.outputBytes).result,
              ProfinetBlockTable::AddResult::Added);
    ASSERT_EQ(AddBlock(out.blocks, kSlotInput, 8, f.inputBytes, f.outputBytes).result,
              ProfinetBlockTable::AddResult::Added);
    ASSERT_EQ(AddBlock(out.blocks, kSlotOutput, 16, f.inputBytes, f.outputBytes).result,
              ProfinetBlockTable::AddResult::Added);
    ScannerSettings& s = out.live.config.scanner;
    s.baudRate = "125K";
    s.scanPeriod = "9";
    s.explicitTimeout = "60";
    s.inputTimeoutClear = "25";
    s.nodeAddress = "1";
    s.clearHold = "Clear";
    s.commandResend = "4";
    const char* swaps[] = {"No swap", "Two-byte swap", "Four-byte swap"};
    for (int k = 0; k < 17; ++k) {
        const int address = 2 + 3 * k;  // 2, 5, ... 50
        std::vector<std::tuple<const char*, int, const char*>> cmds = {{"3", 1 + k % 3, swaps[k % 3]}};
        if (k % 4 != 1)
            cmds.emplace_back("4", 2, swaps[(k + 1) % 3]);
        if (k % 4 <= 1)
            cmds.emplace_back("15", 1, swaps[(k + 2) % 3]);
        if (k % 4 == 0 || k % 4 == 3)
            cmds.emplace_back("16", 1 + k % 2, swaps[k % 3]);
        out.addNode(address, cmds);
        out.live.config.nodes[size_t(k)].name = "Pump " + QByteArray::number(k);
    }
    ASSERT_EQ(download(out), DownloadOutcome::Completed);
    ASSERT_EQ(Commands(sim), (Cmds{"02", "05", "18", "1B", "1A", "1A", "50"}));

    screen = RecordingScreen();
    EXPECT_EQ(upload(), UploadOutcome::Completed);
    ASSERT_TRUE(replaced);
    EXPECT_NE(std::find(Requests(sim).begin(), Requests(sim).end(), "160202011B"), Requests(sim).end());
    EXPECT_NE(std::find(Requests(sim).begin(), Requests(sim).end(), "160202021C"), Requests(sim).end());

    const FIELDBUS& g = uploaded.live.fieldbus;
    EXPECT_EQ(g.ipMode, f.ipMode);
    EXPECT_EQ(g.ipAddress, "192.168.1.50");  // the picked device's
    EXPECT_EQ(g.subnetMask, "255.255.255.0");
    EXPECT_EQ(g.gateway, "192.168.1.1");
    EXPECT_EQ(g.dns1, f.dns1);
    EXPECT_EQ(g.dns2, f.dns2);
    EXPECT_EQ(g.inputBytes, "72");
    EXPECT_EQ(g.outputBytes, "80");
    EXPECT_EQ(g.fieldbusType, f.fieldbusType);

    const ProfinetBlockTable& b = uploaded.blocks;
    EXPECT_EQ(b.nSlotCount, out.blocks.nSlotCount);
    EXPECT_EQ(b.nInputBlockCount, out.blocks.nInputBlockCount);
    EXPECT_EQ(b.nOutputBlockCount, out.blocks.nOutputBlockCount);
    EXPECT_EQ(b.SlotModuleType, out.blocks.SlotModuleType);
    EXPECT_EQ(b.InputBlockBytes, out.blocks.InputBlockBytes);
    EXPECT_EQ(b.InputBlockBase, out.blocks.InputBlockBase);
    EXPECT_EQ(b.OutputBlockBytes, out.blocks.OutputBlockBytes);
    EXPECT_EQ(b.OutputBlockBase, out.blocks.OutputBlockBase);
    EXPECT_EQ(b.bHasBlocks, 1);

    const CONFIG& in = uploaded.live.config;
    const CONFIG& sent = out.live.config;
    EXPECT_EQ(in.role, sent.role);
    for (auto field : {&ScannerSettings::baudRate, &ScannerSettings::scanPeriod, &ScannerSettings::explicitTimeout,
                       &ScannerSettings::inputTimeoutClear, &ScannerSettings::nodeAddress,
                       &ScannerSettings::clearHold, &ScannerSettings::commandResend})
        EXPECT_EQ(in.scanner.*field, sent.scanner.*field);
    ASSERT_EQ(in.nodeCount, 17);
    for (int k = 0; k < 17; ++k) {
        EXPECT_EQ(in.nodes[size_t(k)].address, sent.nodes[size_t(k)].address);
        EXPECT_EQ(in.nodes[size_t(k)].name, "Node -" + sent.nodes[size_t(k)].address);
    }
    ASSERT_EQ(in.commandCount, sent.commandCount);
    for (int j = 0; j < sent.commandCount; ++j) {
        const INSTRUCTION& a = in.commands[size_t(j)];
        const INSTRUCTION& e = sent.commands[size_t(j)];
        EXPECT_EQ(a.nodeAddress, e.nodeAddress) << j;
        EXPECT_EQ(a.type, e.type) << j;
        EXPECT_EQ(a.byteCount, e.byteCount) << j;
        EXPECT_EQ(a.mappingAddress, e.mappingAddress) << j;  // as the download recalculated them
        EXPECT_EQ(a.byteSwap, e.byteSwap) << j;
        EXPECT_EQ(a.nodeIndex, e.nodeIndex) << j;
        EXPECT_TRUE(a.mnemonic.isEmpty()) << j;
    }
    EXPECT_EQ(uploaded.deviceModel, 0);
}

// With the pauses scaled to zero a whole download, restart included, completes; its time (well
// under a second on a quiet machine) is recorded, not checked.
TEST_F(TransferNet, UnpacedDownloadIsQuick)
{
    ASSERT_TRUE(start({"--model", "20", "--mode", "scanner"}));
    Configuration c = SmallScanner();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(download(c), DownloadOutcome::Completed);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    RecordProperty("download_ms", int(ms.count()));
}

}  // namespace
