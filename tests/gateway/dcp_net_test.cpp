// DCP across a veth pair (netns_run.sh --veth): this side searches and assigns, the simulated
// gateway answers in the peer namespace.
#include "gateway/dcp_search.h"
#include "support/simgw_process.h"
#include "support/hang_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

const char kDevA[] = "mac=02:00:00:00:0a:01,name=gw-a,ip=10.77.0.20,mask=255.255.255.0,gw=10.77.0.1,device=0x0001";
const char kDevB[] =
    "mac=02:00:00:00:0b:02,name=plc-gateway-b,ip=10.77.0.21,mask=255.255.0.0,gw=10.77.0.254,device=0x0002,tagged=1,delay=300";
const char kForeign[] = "mac=02:00:00:00:0c:03,name=other,ip=10.77.0.22,mask=255.255.255.0,gw=10.77.0.1,vendor=0x1234";

class DcpNet : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (SimGatewayProcess::Env("HX_NETNS_PEER").empty())
            GTEST_SKIP() << "needs the veth harness";
        std::string error;
        ASSERT_TRUE(plat::ListEthernetAdapters(&adapters, &error)) << error;
    }

    const plat::NetAdapter* local() const
    {
        for (const auto& a : adapters) {
            if (a.name == SimGatewayProcess::Env("HX_LOCAL_IF"))
                return &a;
        }
        return nullptr;
    }

    bool startGateway(std::vector<std::string> devices)
    {
        std::vector<std::string> args = {"--bind", SimGatewayProcess::Env("HX_PEER_IP"), "--iface",
                                         SimGatewayProcess::Env("HX_PEER_IF"), "--expect-src",
                                         SimGatewayProcess::Env("HX_LOCAL_MAC")};
        for (const auto& d : devices)
            args.insert(args.end(), {"--device", d});
        return sim.Start(args, true);
    }

    // A search that runs until the expected devices are listed (at most kHangGuardMs).
    std::vector<dcp::FoundDevice> search(size_t expect)
    {
        dcp::DcpSearch s([](const dcp::IdentifyResponse& r) { return dcp::AcceptedByHalvex(r, gw::GatewayIdentity{}); });
        EXPECT_EQ(s.Start({*local()}), 1);
        const auto end = Clock::now() + std::chrono::milliseconds(kHangGuardMs);
        while (Clock::now() < end && s.Devices().size() < expect)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        s.Stop();
        return s.Devices();
    }

    std::vector<plat::NetAdapter> adapters;
    SimGatewayProcess sim;
};

const dcp::FoundDevice* byName(const std::vector<dcp::FoundDevice>& v, const char* name)
{
    for (const auto& d : v) {
        if (d.response.stationName == name)
            return &d;
    }
    return nullptr;
}

}  // namespace

TEST_F(DcpNet, AdapterListHoldsTheVethEndWithItsAddresses)
{
    const plat::NetAdapter* a = local();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(plat::FormatMac(a->mac), [] {
        std::string m = SimGatewayProcess::Env("HX_LOCAL_MAC");
        std::replace(m.begin(), m.end(), ':', '-');
        std::transform(m.begin(), m.end(), m.begin(), ::toupper);
        return m;
    }());
    ASSERT_TRUE(a->hasIpv4);
    plat::Ipv4 ip{a->ipv4};
    EXPECT_EQ(plat::FormatIpv4(ip), SimGatewayProcess::Env("HX_LOCAL_IP"));
    // Neither the loopback nor the pseudo-devices are listed.
    for (const auto& x : adapters)
        EXPECT_TRUE(x.name != "lo" && x.name != "any") << x.name;
}

TEST_F(DcpNet, IdentifyFindsTheGatewaysWithNameIpAndMac)
{
    ASSERT_TRUE(startGateway({kDevA, kDevB, kForeign}));
    const auto found = search(2);
    ASSERT_EQ(found.size(), 2u);
    const auto* a = byName(found, "gw-a");
    const auto* b = byName(found, "plc-gateway-b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->response.macText(), "02-00-00-00-0A-01");
    EXPECT_EQ(a->response.ip, "10.77.0.20");
    EXPECT_EQ(a->response.mask, "255.255.255.0");
    EXPECT_EQ(a->response.gateway, "10.77.0.1");
    EXPECT_EQ(b->response.ip, "10.77.0.21");
    EXPECT_TRUE(b->response.tagged);
    EXPECT_EQ(a->adapter, SimGatewayProcess::Env("HX_LOCAL_IF"));
    // The request left from the adapter's own address.
    EXPECT_TRUE(sim.WaitForLog({"service=identify", "src-ok=1"}));
    EXPECT_TRUE(sim.LogLines({"proto=dcp", "src-ok=0"}).empty());
}

TEST_F(DcpNet, FastAnswersAreNotLost)
{
    // No delay at all: the answer comes while the request is barely out.
    ASSERT_TRUE(startGateway({kDevA}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(search(1).size(), 1u) << "round " << i;
}

TEST_F(DcpNet, ASecondAnswerFromAListedMacAddsNothing)
{
    // The same device answers twice, the second time under another address.
    const char kAgain[] = "mac=02:00:00:00:0a:01,name=gw-a,ip=10.77.0.77,mask=255.255.255.0,gw=10.77.0.1,delay=200";
    ASSERT_TRUE(startGateway({kDevA, kAgain}));
    // A second capture counts what came on the wire.
    plat::RawLink watch;
    ASSERT_TRUE(watch.Open(local()->name));
    ASSERT_TRUE(watch.SetFilter(dcp::kCaptureFilter));
    std::vector<std::string> answers;
    const auto collect = [&](const uint8_t* d, size_t n) {
        dcp::IdentifyResponse r;
        if (dcp::ReadIdentifyResponse(d, n, &r))
            answers.push_back(r.ip);
    };
    dcp::DcpSearch s([](const dcp::IdentifyResponse& r) { return dcp::AcceptedByHalvex(r, gw::GatewayIdentity{}); });
    ASSERT_EQ(s.Start({*local()}), 1);
    // The search runs until both answers have come on the wire, and a moment more, in which no
    // further answer may come and the search takes the second one (adding nothing).
    const auto end = Clock::now() + std::chrono::milliseconds(kHangGuardMs);
    while (answers.size() < 2 && Clock::now() < end)
        watch.Poll(50, collect);
    for (int i = 0; i < 5; ++i)
        watch.Poll(50, collect);
    s.Stop();
    const auto found = s.Devices();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].response.ip, "10.77.0.20");
    EXPECT_EQ(answers, (std::vector<std::string>{"10.77.0.20", "10.77.0.77"}));
}

TEST_F(DcpNet, StopEndsACaptureOnAQuietLink)
{
    // Nobody answers on the peer side.
    dcp::DcpSearch s(nullptr);
    ASSERT_EQ(s.Start({*local()}), 1);
    // Time passes on purpose: nothing arrives, and the worker sits in its poll when the stop comes.
    // (Its own request is not seen on the link, so no state shows that moment.)
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(s.Running());
    // Stop joins the worker, which on a quiet link leaves its loop only when stopped.
    s.Stop();
    EXPECT_FALSE(s.Running());
}

TEST_F(DcpNet, AStopSetBeforeTheWorkerRunsStillStopsIt)
{
    auto link = std::make_unique<plat::RawLink>();
    ASSERT_TRUE(link->Open(local()->name));
    auto stop = plat::MakeStopToken();
    stop->store(true);
    plat::CaptureWorker w;
    w.Start(std::move(link), stop, [](const uint8_t*, size_t) {});
    // The join returns only once the worker has left its loop, which a stop it missed never ends.
    w.Join();
    EXPECT_TRUE(w.Finished());
}

TEST_F(DcpNet, SetIpAndSetNameChangeTheDevice)
{
    ASSERT_TRUE(startGateway({kDevA}));
    const plat::NetAdapter* a = local();
    const dcp::MacAddress dev{0x02, 0x00, 0x00, 0x00, 0x0A, 0x01};
    plat::Ipv4 ip, mask, gwAddr;
    plat::ParseIpv4("10.77.0.99", &ip);
    plat::ParseIpv4("255.255.0.0", &mask);
    plat::ParseIpv4("10.77.0.254", &gwAddr);

    // Each Set is preceded by a unicast Identify, as the programs do; Get first.
    for (const dcp::Frame& f : {dcp::BuildGet(dev, a->mac), dcp::BuildIdentifyAll(dev, a->mac),
                                dcp::BuildSetIp(dev, a->mac, ip, mask, gwAddr), dcp::BuildIdentifyAll(dev, a->mac),
                                dcp::BuildSetName(dev, a->mac, "renamed-gw")})
        ASSERT_TRUE(plat::SendRawFrame(a->name, f.data(), f.size()));
    ASSERT_TRUE(sim.WaitForLog({"action=set-name", "name=renamed-gw", "qualifier=1"}));
    EXPECT_EQ(sim.LogLines({"action=set-ip", "ip=10.77.0.99", "mask=255.255.0.0", "gw=10.77.0.254", "qualifier=1"}).size(), 1u);
    EXPECT_EQ(sim.LogLines({"action=end-of-transaction"}).size(), 1u);
    EXPECT_TRUE(sim.LogLines({"proto=dcp", "src-ok=0"}).empty());

    // A new search sees the new name and address.
    const auto found = search(1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].response.stationName, "renamed-gw");
    EXPECT_EQ(found[0].response.ip, "10.77.0.99");
    EXPECT_EQ(found[0].response.mask, "255.255.0.0");
}

TEST_F(DcpNet, SetResponseConfirmsTheAssignment)
{
    ASSERT_TRUE(startGateway({kDevA}));
    const plat::NetAdapter* a = local();
    const dcp::MacAddress dev{0x02, 0x00, 0x00, 0x00, 0x0A, 0x01};
    auto link = std::make_unique<plat::RawLink>();
    ASSERT_TRUE(link->Open(a->name));
    ASSERT_TRUE(link->SetFilter(dcp::kCaptureFilter));
    // An odd name: the control block follows the name without a pad byte.
    const dcp::Frame set = dcp::BuildSetName(dev, a->mac, "gw-ab");
    ASSERT_TRUE(link->Send(set.data(), set.size()));
    dcp::SetResponse response;
    bool got = false;
    const auto end = Clock::now() + std::chrono::milliseconds(kHangGuardMs);
    while (!got && Clock::now() < end)
        link->Poll(100, [&](const uint8_t* d, size_t n) { got = got || dcp::ReadSetResponse(d, n, &response); });
    ASSERT_TRUE(got);
    EXPECT_TRUE(response.allOk);
    EXPECT_EQ(response.blocks, 2);  // name and control block acknowledged
    EXPECT_EQ(response.source, dev);
    EXPECT_EQ(response.xid, 0x01000001u);
    EXPECT_TRUE(sim.WaitForLog({"action=set-name", "name=gw-ab"}));
    EXPECT_EQ(sim.LogLines({"block=2/2", "pad=0"}).size(), 1u);
    EXPECT_EQ(sim.LogLines({"action=end-of-transaction"}).size(), 1u);
}
