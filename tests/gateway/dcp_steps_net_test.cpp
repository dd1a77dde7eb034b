// The steps on the picked gateway without any window: the device selection filled by a search, the
// steps run with a recording host, against the simulated gateway in the peer namespace of a veth
// pair (netns_run.sh --veth). Only the gateway library and platform/ are linked.
#include "gateway/dcp_search.h"
#include "gateway/dcp_steps.h"
#include "gateway/device_selection.h"
#include "platform/core/pause.h"
#include "platform/net/raw_ethernet.h"
#include "support/simgw_process.h"
#include "support/recording_step_host.h"
#include "support/hang_guard.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

using gw::SetOutcome;
using gw::StepMessage;

namespace {

const char kA[] = "mac=02:00:00:00:0a:01,name=gw-a,ip=10.77.0.20,mask=255.255.255.0,gw=10.77.0.1";
const char kB[] = "mac=02:00:00:00:0b:02,name=gw-b,ip=10.77.0.21,mask=255.255.255.0,gw=10.77.0.1";
const plat::MacAddress kMacA{0x02, 0x00, 0x00, 0x00, 0x0A, 0x01};

class StepsNet : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (SimGatewayProcess::Env("HX_NETNS_PEER").empty())
            GTEST_SKIP() << "needs the veth harness";
        plat::SetPauseScale(0.05);
        options.temporaryNameBase = "tmp";
        // A Set's response must come: the wait for it ends when it does.
        options.setWaitMs = kHangGuardMs;
        // An address another device holds must be answered within the probe's wait, which ends at
        // that answer; a free address costs the whole wait, once in these tests.
        options.arpWaitMs = 5000;
    }

    bool startGateway(const std::vector<std::string>& devices)
    {
        std::vector<std::string> args = {"--bind", SimGatewayProcess::Env("HX_PEER_IP"), "--no-tcp", "--iface",
                                         SimGatewayProcess::Env("HX_PEER_IF")};
        for (const auto& d : devices)
            args.insert(args.end(), {"--device", d});
        return sim.Start(args, true);
    }

    // The search as a search dialog runs it: every answer recorded in the selection.
    void search(size_t expect)
    {
        std::vector<plat::NetAdapter> adapters;
        std::string error;
        ASSERT_TRUE(selection.LoadAdapters(&adapters, &error)) << error;
        selection.BeginDeviceTable();
        dcp::DcpSearch s([](const dcp::IdentifyResponse& r) { return dcp::AcceptedByHalvex(r, gw::GatewayIdentity{}); });
        ASSERT_GE(s.Start(adapters), 1);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangGuardMs);
        while (s.Devices().size() < expect && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        s.Stop();
        for (const dcp::FoundDevice& d : s.Devices())
            selection.RecordFoundDevice(d);
        ASSERT_EQ(selection.foundDevices, int(expect));
    }

    int rowOf(const std::string& name) const
    {
        for (int r = 0; r < selection.foundDevices; ++r) {
            if (selection.stationNames[size_t(r)] == name)
                return r;
        }
        return -1;
    }

    // The pick a transfer makes (return mode), and the target a Browse sets (plain mode).
    void pick(const std::string& name)
    {
        const int r = rowOf(name);
        ASSERT_GE(r, 0) << name;
        const gw::ListedDevice& d = selection.listed[size_t(r)];
        selection.selectedDevice = selection.returnRow = r;
        selection.deviceIp = d.ip;
        selection.deviceMask = d.mask;
        selection.deviceGateway = d.gateway;
        selection.sendAdapter = d.adapter;
        selection.targetMac = d.mac;
    }

    gw::DeviceSelection selection;
    RecordingStepHost host;
    gw::StepOptions options;
    SimGatewayProcess sim;
};

}  // namespace

TEST_F(StepsNet, ATemporaryNameAndItsRestoresReachTheDeviceThatWasPicked)
{
    ASSERT_TRUE(startGateway({kA, kB}));
    search(2);
    pick("gw-a");
    ASSERT_TRUE(gw::AssignTemporaryStationName(selection, host, options));
    const gw::TemporaryNameRecord record = selection.temporaryName;
    EXPECT_TRUE(record.active && record.nameChanged);
    EXPECT_EQ(record.mac, kMacA);
    EXPECT_EQ(record.originalName, "gw-a");
    EXPECT_EQ(record.temporaryName.substr(0, 4), "gw--");
    EXPECT_EQ(record.ip, "10.77.0.20");
    EXPECT_EQ(selection.originalStationName, "gw-a");
    EXPECT_EQ(sim.LogLines({"action=set-name", "mac=02-00-00-00-0A-01", "name=" + record.temporaryName}).size(), 1u);

    // Another pick before the restores: they still go to the device renamed.
    pick("gw-b");
    EXPECT_TRUE(gw::RestoreStationName(selection, host, options));
    EXPECT_TRUE(gw::RestoreIpParameters(selection, host, options));
    EXPECT_TRUE(host.told.empty());
    EXPECT_EQ(sim.LogLines({"action=set-name", "mac=02-00-00-00-0A-01", "name=gw-a"}).size(), 1u);
    EXPECT_EQ(sim.LogLines({"action=set-ip", "mac=02-00-00-00-0A-01", "ip=10.77.0.20"}).size(), 1u);
    EXPECT_TRUE(sim.LogLines({"action=set", "mac=02-00-00-00-0B-02"}).empty());
}

TEST_F(StepsNet, ARefusedNameIsReportedAndNotRestored)
{
    ASSERT_TRUE(startGateway({std::string(kA) + ",set=refuse"}));
    search(1);
    pick("gw-a");
    EXPECT_FALSE(gw::AssignTemporaryStationName(selection, host, options));
    EXPECT_EQ(host.told, (std::vector<RecordingStepHost::Told>{{StepMessage::NameNotSet, {SetOutcome::Refused}}}));
    EXPECT_TRUE(selection.temporaryName.active);
    EXPECT_FALSE(selection.temporaryName.nameChanged);
    host.told.clear();
    EXPECT_TRUE(gw::RestoreStationName(selection, host, options));  // nothing to put back
    EXPECT_TRUE(host.told.empty());
}

TEST_F(StepsNet, AnAssignmentMovesOnFromAnAddressAnotherDeviceHolds)
{
    ASSERT_TRUE(startGateway({kA, kB}));
    search(2);
    pick("gw-a");
    const gw::AssignmentOutcome out = gw::AssignIpAndName(
        selection, host, {"02-00-00-00-0A-01", {"10.77.0.21", "255.255.255.0", "10.77.0.1"}, "press-2"}, options);
    EXPECT_TRUE(out.reported);
    EXPECT_EQ(out.ip, "10.77.0.22");
    EXPECT_EQ(out.ipSet.outcome, SetOutcome::Confirmed);
    EXPECT_EQ(out.nameSet.outcome, SetOutcome::Confirmed);
    EXPECT_EQ(host.asked, std::vector<StepMessage>{StepMessage::AddressTaken});
    EXPECT_EQ(host.addresses, std::vector<std::string>{"10.77.0.22"});
    EXPECT_EQ(host.taken, std::vector<std::string>{"10.77.0.22 255.255.255.0 10.77.0.1"});
    EXPECT_EQ(host.told, (std::vector<RecordingStepHost::Told>{
                             {StepMessage::AssignedBoth, {SetOutcome::Confirmed, SetOutcome::Confirmed}}}));
    EXPECT_EQ(sim.LogLines({"action=set-ip", "mac=02-00-00-00-0A-01", "ip=10.77.0.22"}).size(), 1u);
    EXPECT_EQ(sim.LogLines({"action=set-name", "mac=02-00-00-00-0A-01", "name=press-2"}).size(), 1u);

    // Declined: nothing is set.
    RecordingStepHost declining;
    declining.answers = {false};
    EXPECT_FALSE(gw::AssignIpAndName(selection, declining, {"", {"10.77.0.21", "255.255.255.0", "10.77.0.1"}, "x"}, options)
                     .reported);
    EXPECT_TRUE(declining.told.empty());
    EXPECT_EQ(sim.LogLines({"action=set-ip"}).size(), 1u);
}

// The device leaves the first Set unanswered and answers the next; the test's timer sends that
// next Set on its third tick. So the wait for the response ends only if the timer's events are
// served again and again while it waits: a wait that held the thread would never end.
TEST_F(StepsNet, TheWindowsKeepWorkingWhileASetWaitsForItsResponse)
{
    ASSERT_TRUE(startGateway({std::string(kA) + ",set=silent-once"}));
    search(1);
    pick("gw-a");
    plat::NetAdapter local;
    ASSERT_TRUE(gw::LocalAddressOf(selection.sendAdapter, &local));
    const dcp::Frame set = dcp::BuildSetName(kMacA, local.mac, "gw-x");
    bool waiting = false;
    int ticksWhileWaiting = 0;
    bool repeated = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (waiting && ++ticksWhileWaiting == 3)
            repeated = plat::SendRawFrame(local.name, set.data(), set.size());
    });
    timer.start(10);
    waiting = true;
    const gw::SetResult r = gw::SendSetConfirmed(local.name, set, kMacA, kHangGuardMs);
    waiting = false;
    ASSERT_TRUE(repeated);
    EXPECT_EQ(r.outcome, SetOutcome::Confirmed);
    EXPECT_GE(ticksWhileWaiting, 3);
    EXPECT_EQ(sim.LogLines({"action=set-ignored", "mac=02-00-00-00-0A-01"}).size(), 1u);
    EXPECT_EQ(sim.LogLines({"action=set-name", "mac=02-00-00-00-0A-01", "name=gw-x"}).size(), 1u);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
