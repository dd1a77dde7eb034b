// The TCP exchange and the UDP query against the simulated gateway on loopback, inside a network
// namespace of the test's own (netns_run.sh --lo).
#include "gateway/dcp_steps.h"
#include "gateway/device_query.h"
#include "gateway/gateway_link.h"
#include "halvex/gateway/block_records.h"
#include "support/simgw_process.h"
#include "support/hang_guard.h"

#include <gtest/gtest.h>

using gw::Bytes;

namespace {

// The parse's outcome is not checked, since the text is a fixed loopback literal.
plat::Ipv4 loopback()
{
    plat::Ipv4 a;
    plat::ParseIpv4("127.0.0.1", &a);
    return a;
}

// Each test starts the simulated gateway with its own arguments, then connects the link to it.
// Start must come first, because connect needs the simulator's TCP service to be listening. Each
// test gets its own fixture, so no simulator or connection carries over between tests.
class ServiceTest : public ::testing::Test {
protected:
    bool start(std::vector<std::string> args)
    {
        return sim.Start(args);
    }
    // A reply that must come is waited for up to kHangGuardMs: the link stops reading as soon as it
    // is whole. A test whose reply must not come whole gives a short time-out.
    bool connect(int ioTimeoutMs = kHangGuardMs)
    {
        // The connect itself waits up to kHangGuardMs in every case. Only the time-out for each
        // read and write is chosen by the caller.
        return link.Connect(loopback(), gw::kServicePort, kHangGuardMs, ioTimeoutMs) == plat::NetStatus::Ok;
    }
    SimGatewayProcess sim;
    gw::GatewayLink link;
};

}  // namespace

TEST_F(ServiceTest, HandshakeWriteAndReadBackTheWholeConfiguration)
{
    // --model 91 and --firmware-level 3 are what the two handshake readers below must return: 0x91
    // from the device-type reply and 3 from the device-info reply.
    ASSERT_TRUE(start({"--model", "91", "--firmware-level", "3"}));
    ASSERT_TRUE(connect());
    Bytes reply;
    ASSERT_EQ(link.Exchange(gw::BuildQuery(gw::GWCMD_DEVICE_TYPE), &reply), gw::LinkError::None);
    EXPECT_EQ(gw::ReadDeviceTypeReply(reply), 0x91);
    ASSERT_EQ(link.Exchange(gw::BuildQuery(gw::GWCMD_DEVICE_INFO), &reply), gw::LinkError::None);
    EXPECT_EQ(gw::ReadDeviceInfoReply(reply), 3);

    // Ethernet side with two modules, written and read back.
    gw::EthernetParamBlock block(2);
    block.setAddress(0, {10, 0, 0, 5});
    block.setModule(0, {3016, 1, 0, 0});
    block.setModule(1, {1008, 2, 16, 0});
    const Bytes write = gw::PackEthernetFrame(block, {});
    ASSERT_EQ(link.Exchange(write, &reply), gw::LinkError::None);
    // The write is acknowledged by a frame with no data: command 0x18, length 0, and a sum of 0x18
    // + 0x00 = 0x18.
    EXPECT_EQ(reply, (Bytes{0x18, 0x00, 0x18}));
    ASSERT_EQ(link.Exchange(gw::BuildQuery(gw::GWCMD_READ_ETHERNET), &reply, true), gw::LinkError::None);
    gw::EthernetParamBlock back;
    ASSERT_TRUE(gw::UnpackEthernetReply(reply, &back));
    EXPECT_EQ(back.module(1), (gw::ModuleEntry{1008, 2, 16, 0}));

    // Scanner block and one node page.
    ScannerSettings s;
    s.baudRate = "500K";
    s.nodeAddress = "9";
    s.clearHold = "Clear";
    s.commandResend = "3";
    // The scanner write's reply only has to arrive; its bytes are not checked.
    ASSERT_EQ(link.Exchange(gw::BuildScannerBlock(s, 1).frame(), &reply), gw::LinkError::None);
    CONFIG c;
    c.nodeCount = 1;
    c.nodes[0].address = "12";
    c.commandCount = 1;
    c.commands[0].nodeAddress = "12";
    c.commands[0].type = "4";
    c.commands[0].byteCount = "8";
    c.commands[0].mappingAddress = "2";
    // One node at address 12 with one command fits in the first page, and that page is the only
    // one sent.
    const auto pages = gw::BuildNodeTablePages(c);
    ASSERT_EQ(link.Exchange(pages[0].Frame(), &reply), gw::LinkError::None);
    // The node-page write's acknowledgement is five bytes long, unlike the three-byte Ethernet
    // acknowledgement above.
    EXPECT_EQ(reply.size(), 5u);

    ASSERT_EQ(link.Exchange(gw::BuildQuery(gw::GWCMD_READ_SCANNER), &reply, true), gw::LinkError::None);
    const auto sb = gw::DeviceNetParamBlock::FromReply(reply, gw::GWCMD_READ_SCANNER);
    ASSERT_TRUE(sb);
    ScannerSettings read;
    int32_t nodes = 0;
    // The scanner block read back reports one node, the one written in the page above, and the
    // node address "9" as it was written.
    EXPECT_EQ(gw::ReadScannerBlock(*sb, &read, 0, &nodes), gw::BlockReadResult::Ok);
    EXPECT_EQ(read.nodeAddress, "9");
    EXPECT_EQ(nodes, 1);
    ASSERT_EQ(link.Exchange(gw::BuildReadNodePageRequest(1, 1), &reply, true), gw::LinkError::None);
    std::vector<gw::NodeTableEntry> entries;
    ASSERT_TRUE(gw::ReadNodeTablePage(reply, &entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].address, 12);
    // The command's byte count of 8 comes back in commands[1] of the single entry at address 12.
    EXPECT_EQ(entries[0].commands[1].count, 8);

    // Every request reached the gateway with a right sum.
    EXPECT_TRUE(sim.LogLines({"proto=tcp", "sum=bad"}).empty());
    // Eight requests went out over TCP: device type, device info, Ethernet write and read, scanner
    // write, node page write, scanner read and node page read. Each one was logged with a right
    // sum, and none with a wrong one.
    EXPECT_EQ(sim.LogLines({"proto=tcp", "sum=ok"}).size(), 8u);
}

// A mode switch written over TCP shows in the UDP mode query only after the reset: scanner mode
// before it, not scanner mode after it.
TEST_F(ServiceTest, ModeSwitchTakesEffectAfterTheRestart)
{
    ASSERT_TRUE(start({"--mode", "scanner"}));
    ASSERT_TRUE(connect());
    Bytes reply;
    ASSERT_EQ(link.Exchange(gw::BuildQuery(gw::GWCMD_READ_SCANNER), &reply), gw::LinkError::None);
    const auto block = gw::DeviceNetParamBlock::FromReply(reply, gw::GWCMD_READ_SCANNER);
    ASSERT_TRUE(block);
    ASSERT_EQ(link.Exchange(block->ModeSwitch()->frame(), &reply), gw::LinkError::None);
    gw::QueryOptions o;
    o.receiveTimeoutMs = kHangGuardMs;
    // The UDP query runs apart from the TCP link, which stays open for the reset below.
    auto mode = gw::QueryDeviceMode("127.0.0.1", o);
    EXPECT_EQ(mode.status, gw::QueryStatus::Ok);
    EXPECT_TRUE(mode.scannerMode);  // not before the restart
    // Only this reset brings the switched mode into effect.
    ASSERT_EQ(link.Exchange(gw::BuildQuery(gw::GWCMD_RESET), &reply), gw::LinkError::None);
    mode = gw::QueryDeviceMode("127.0.0.1", o);
    EXPECT_EQ(mode.status, gw::QueryStatus::Ok);
    EXPECT_FALSE(mode.scannerMode);
}

// Each fault case holds the simulator arguments that set it up, the command whose query is sent,
// and the link error that the exchange must end with.
struct FaultRow {
    const char* name;
    std::vector<std::string> args;
    uint8_t command;
    gw::LinkError error;
};
// Makes gtest print a row by its name rather than by its raw bytes.
void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

class ServiceFaults : public ServiceTest, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(ServiceFaults, ReplyIsReadAsOneFrameOrRefused)
{
    ASSERT_TRUE(start(GetParam().args));
    // Every row ends with its outcome: what the gateway sent decides it, and only a reply that does
    // not come whole waits for the time-out (NoReply), which is short for those rows alone.
    ASSERT_TRUE(connect(GetParam().error == gw::LinkError::NoReply ? 500 : kHangGuardMs));
    Bytes reply;
    // The only check on the reply is the link error; a None row passes once the frame has been
    // read whole.
    EXPECT_EQ(link.Exchange(gw::BuildQuery(GetParam().command), &reply, true), GetParam().error);
}

// Each instance is named after its row's name field, so the names must stay unique and valid as
// test names. The 0x14 rows get an Ethernet module so their reply has content to split or lie
// about. Short replies and replies with a lying length never complete, so they end as NoReply; a
// wrong sum or no sum still ends as None.
INSTANTIATE_TEST_SUITE_P(
    Faults, ServiceFaults,
    ::testing::Values(
        FaultRow{"SplitReplyIsJoined", {"--fault", "split:14", "--eth-module", "1:1001:0:0"}, 0x14, gw::LinkError::None},
        FaultRow{"SplitShortReplyIsJoined", {"--fault", "split:02"}, 0x02, gw::LinkError::None},
        FaultRow{"NoReply", {"--fault", "no-reply:02"}, 0x02, gw::LinkError::NoReply},
        FaultRow{"ShortReply", {"--fault", "short:17"}, 0x17, gw::LinkError::NoReply},
        FaultRow{"LengthLies", {"--fault", "lie-length:14"}, 0x14, gw::LinkError::NoReply},
        // A reply is not judged by its sum.
        FaultRow{"WrongSum", {"--fault", "bad-sum:19"}, 0x19, gw::LinkError::None},
        FaultRow{"UnsummedFramedReply", {"--reply-sum", "none"}, 0x17, gw::LinkError::None},
        FaultRow{"UnsummedOpenReply", {"--reply-sum", "none"}, 0x02, gw::LinkError::None},
        FaultRow{"EthernetSummedOverItsLength", {"--reply-sum", "all", "--eth-module", "1:1001:0:0"}, 0x14,
                 gw::LinkError::None},
        FaultRow{"BareAcknowledgement", {"--reply-form", "bare"}, 0x50, gw::LinkError::None},
        FaultRow{"UnframedDeviceInformation", {"--reply-form", "bare"}, 0x05, gw::LinkError::None},
        FaultRow{"WrongCommand", {"--fault", "wrong-cmd:02"}, 0x02, gw::LinkError::WrongCommand},
        FaultRow{"DroppedAtTheFirstRequest", {"--drop-at", "1"}, 0x05, gw::LinkError::Closed}),
    [](const auto& info) { return std::string(info.param.name); });

// This row is a reply that arrives as a whole frame but whose content contradicts itself, paired
// with the block error that the unpack must report.
struct LyingBlockRow {
    const char* name;
    const char* fault;
    gw::EthernetBlockError error;
};
void PrintTo(const LyingBlockRow& row, std::ostream* os) { *os << row.name; }

class LyingEthernet : public ServiceTest, public ::testing::WithParamInterface<LyingBlockRow> {};

TEST_P(LyingEthernet, WholeFrameButLyingContentIsRefused)
{
    // Two modules are configured so that the count fault has entries to miscount.
    ASSERT_TRUE(start({"--fault", GetParam().fault, "--eth-module", "1:1001:0:0", "--eth-module", "2:2002:0:0"}));
    ASSERT_TRUE(connect());
    Bytes reply;
    ASSERT_EQ(link.Exchange(gw::BuildQuery(gw::GWCMD_READ_ETHERNET), &reply, true), gw::LinkError::None);
    gw::EthernetParamBlock block;
    gw::EthernetBlockError error = gw::EthernetBlockError::None;
    // The link already accepted the frame by its length, so the refusal comes from the unpack
    // alone. The unpack returns false and puts the reason in its third argument.
    EXPECT_FALSE(gw::UnpackEthernetReply(reply, &block, &error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Faults, LyingEthernet,
                         ::testing::Values(LyingBlockRow{"ModuleCount", "lie-count:14", gw::EthernetBlockError::ShortReply}),
                         [](const auto& info) { return std::string(info.param.name); });

// Modules may come in any order and leave slots free: each is taken with the slot it carries.
TEST_F(ServiceTest, ModulesOutOfOrderOrBeyondTheirCountKeepTheirSlots)
{
    // Both cases serve modules 1 and 2 with a fault on the 0x14 reply. args[1] names the fault and
    // picks the slots to expect.
    const std::vector<std::vector<std::string>> cases = {
        {"--fault", "reverse-modules:14", "--eth-module", "1:1001:0:0", "--eth-module", "2:2002:0:0"},
        {"--fault", "bad-slot:14", "--eth-module", "1:1001:0:0", "--eth-module", "2:2002:0:0"},
    };
    for (const auto& args : cases) {
        // Each case needs a fresh simulator; on the first pass none has been started yet.
        sim.Stop();
        ASSERT_TRUE(start(args));
        ASSERT_TRUE(connect());
        Bytes reply;
        ASSERT_EQ(link.Exchange(gw::BuildQuery(gw::GWCMD_READ_ETHERNET), &reply, true), gw::LinkError::None);
        gw::EthernetParamBlock block;
        ASSERT_TRUE(gw::UnpackEthernetReply(reply, &block)) << args[1];
        std::vector<uint32_t> carried;
        for (int i = 0; i < block.moduleCount(); ++i)
            carried.push_back(block.module(i).slot);
        // reverse-modules sends the two modules in reverse order, so their slots read 2 then 1.
        // The bad-slot case expects 3 then 2.
        const std::vector<uint32_t> expected = args[1] == "reverse-modules:14" ? std::vector<uint32_t>{2, 1}
                                                                               : std::vector<uint32_t>{3, 2};
        EXPECT_EQ(carried, expected) << args[1];
        // The link is closed so that the next case's connect opens a new connection to the new
        // simulator.
        link.Close();
    }
}

TEST_F(ServiceTest, DropAtAStepClosesTheConnection)
{
    // --drop-at 2 lets the first request through and closes the connection at the second.
    ASSERT_TRUE(start({"--drop-at", "2"}));
    ASSERT_TRUE(connect());
    Bytes reply;
    EXPECT_EQ(link.Exchange(gw::BuildQuery(gw::GWCMD_DEVICE_TYPE), &reply), gw::LinkError::None);
    EXPECT_EQ(link.Exchange(gw::BuildQuery(gw::GWCMD_DEVICE_INFO), &reply), gw::LinkError::Closed);
    // A send to the closed connection fails without killing the process (no SIGPIPE): the first
    // may still leave before the reset arrives, and then finds the connection closed.
    for (int i = 0; i < 3; ++i) {
        const gw::LinkError e = link.Exchange(gw::BuildQuery(gw::GWCMD_RESET), &reply);
        EXPECT_TRUE(e == gw::LinkError::SendFailed || e == gw::LinkError::Closed) << i << ": " << int(e);
        // A failed exchange leaves the reply empty.
        EXPECT_TRUE(reply.empty()) << i;
    }
}

TEST_F(ServiceTest, NoGatewayListeningFailsAtConnect)
{
    // No simulator is started, so nothing listens on the service port, and both time-outs are kept
    // short.
    EXPECT_NE(link.Connect(loopback(), gw::kServicePort, 500, 500), plat::NetStatus::Ok);
    Bytes reply;
    // After the failed connect the link is not connected, and Exchange reports NotConnected.
    EXPECT_EQ(link.Exchange(gw::BuildQuery(gw::GWCMD_DEVICE_TYPE), &reply), gw::LinkError::NotConnected);
}

// ---- UDP ----

struct UdpRow {
    // Each UDP case holds the simulator arguments, the query status to expect, and the selection's
    // fields expected after the query.
    const char* name;
    std::vector<std::string> args;
    gw::QueryStatus status;
    int scannerMode;     // the selection's mode afterwards
    int firmwareMajor;   // the selection's firmware number afterwards
};
void PrintTo(const UdpRow& row, std::ostream* os) { *os << row.name; }

class UdpQuery : public ServiceTest, public ::testing::WithParamInterface<UdpRow> {};

TEST_P(UdpQuery, ReadsModeAndFirmwareOnlyFromTheRealReply)
{
    gw::DeviceSelection selection;
    selection.deviceScannerMode = 7;  // marks: a failed query changes nothing
    selection.firmwareMajor = 77;
    selection.deviceIp = "127.0.0.1";
    ASSERT_TRUE(start(GetParam().args));
    // A reply that must come is waited for up to kHangGuardMs (the query ends when it comes); a row
    // without a usable reply keeps a short time-out.
    gw::QueryOptions o;
    o.receiveTimeoutMs = GetParam().status == gw::QueryStatus::Ok ? kHangGuardMs : 400;
    // The query writes the mode and firmware into the selection only on a usable reply; on every
    // other row the marks 7 and 77 stay.
    const auto r = gw::QueryPickedDevice(selection, o);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(selection.deviceScannerMode, GetParam().scannerMode);
    EXPECT_EQ(selection.firmwareMajor, GetParam().firmwareMajor);
    if (r.status == gw::QueryStatus::Ok) {
        // Every Ok row runs the simulator with --canopen 1, and the reply must carry it as the
        // role 1.
        EXPECT_EQ(r.canopenRole, 1);
    }
}

// On the Ok rows, scanner mode is expected as 1 and adapter mode as 0. The rows without a usable
// reply (short, another marker, silence, no UDP service) all end as NoReply with the marks
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Replies, UdpQuery,
    ::testing::Values(
        UdpRow{"AdapterFirmware258", {"--mode", "adapter", "--udp-fw", "258.0", "--canopen", "1"}, gw::QueryStatus::Ok, 0, 2},
        UdpRow{"Scanner", {"--mode", "scanner", "--udp-fw", "2.10", "--canopen", "1"}, gw::QueryStatus::Ok, 1, 2},
        // The reply is taken from the queried address whatever its source port, and may be longer.
        UdpRow{"FromAnotherPort",
               {"--mode", "scanner", "--udp-fw", "3.1", "--canopen", "1", "--udp-fault", "from-other-port"},
               gw::QueryStatus::Ok, 1, 3},
        UdpRow{"LongerThan68Bytes",
               {"--mode", "adapter", "--udp-fw", "4.0", "--canopen", "1", "--udp-fault", "long"},
               gw::QueryStatus::Ok, 0, 4},
        UdpRow{"ShortIsNoReply", {"--udp-fault", "short"}, gw::QueryStatus::NoReply, 7, 77},
        UdpRow{"OtherMarkerIsNoReply", {"--udp-fault", "bad-marker"}, gw::QueryStatus::NoReply, 7, 77},
        UdpRow{"Silence", {"--udp-fault", "no-reply"}, gw::QueryStatus::NoReply, 7, 77},
        UdpRow{"NobodyThere", {"--no-udp"}, gw::QueryStatus::NoReply, 7, 77}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServiceTest, DeviceInfoTriesAgainUntilItGetsAReply)
{
    // Against a silent simulator, three tries of 100 ms with 10 ms between them fail. Then a
    // simulator that answers is started, and the same options get a reply.
    ASSERT_TRUE(start({"--udp-fault", "no-reply"}));
    gw::QueryOptions o;
    o.tries = 3;
    o.pauseMs = 10;
    o.receiveTimeoutMs = 100;
    EXPECT_FALSE(gw::QueryDeviceInfo("127.0.0.1", o));
    // The simulator's log must show one UDP query per try, three in all.
    EXPECT_EQ(sim.WaitForLogLines({"proto=udp", "query=1"}, 3), 3u);
    sim.Stop();
    ASSERT_TRUE(start({"--udp-fw", "2.10", "--udp-ip", "10.1.2.3"}));
    o.receiveTimeoutMs = kHangGuardMs;  // the reply comes now
    const auto r = gw::QueryDeviceInfo("127.0.0.1", o);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->firmwareMinor, 10);
    // The minor number 10 and the address come from --udp-fw 2.10 and --udp-ip 10.1.2.3.
    EXPECT_EQ(r->ip, (std::array<uint8_t, 4>{10, 1, 2, 3}));
}
