// A download's frames, built from the gateway library's wire structures alone (no program's
// records), sent over the first-dialect link to the simulated gateway on loopback inside a network
// namespace of the test's own (netns_run.sh --lo), and read back.
#include "gateway/devicenet_param_block.h"
#include "gateway/ethernet_param_block.h"
#include "gateway/gateway_link.h"
#include "gateway/node_table_page.h"
#include "support/simgw_process.h"
#include "support/hang_guard.h"

#include <gtest/gtest.h>

#include <cstdio>

using gw::Bytes;
using gw::LinkError;

namespace {

const Bytes kEthernetFrame = {
    0x18,                                // GWCMD_WRITE_ETHERNET
    0x00, 0x30,                          // payload length 32 + 8 * 2
    0x0A, 0x00, 0x00, 0x05,              // IP address 10.0.0.5
    0xFF, 0xFF, 0xFF, 0x00,              // subnet mask
    0x0A, 0x00, 0x00, 0x01,              // gateway 10.0.0.1
    0x00, 0x00, 0x00, 0x00,              // DNS1
    0x00, 0x00, 0x00, 0x00,              // DNS2
    0x00, 0x18,                          // input byte total 24
    0x00, 0x10,                          // output byte total 16
    0x02, 0x11, 0x22, 0x33, 0x44, 0x55,  // MAC of the browsed device
    0x00,                                // IP assignment: manual
    0x02,                                // two modules
    0x00, 0x01, 0x0B, 0xC8, 0x00, 0x00, 0x00, 0x00,  // slot 1, id 3016 (in/out 16), bases 0 and 0
    0x00, 0x02, 0x03, 0xF0, 0x00, 0x10, 0x00, 0x00,  // slot 2, id 1008 (in 8), input base 16
    0x33,                                // sum, taken with the length still zero
};

const Bytes kScannerFrame = {
    0x1B,  // GWCMD_WRITE_SCANNER
    0x08,  // payload length
    0x02,  // 500 kbit/s
    0x05,  // I/O scan period
    0x28,  // explicit packet timeout 40
    0x1E,  // input timeout clear 30
    0x09,  // the gateway's node address
    0x4D,  // 'M': scanner role
    0x01,  // one slave node
    0x03,  // command resend
    0xCA,  // sum
};

Bytes pageFrame()
{
    Bytes f = {
        0x1A,              // GWCMD_WRITE_NODE_PAGE
        0x00, 0xE2,        // payload length 226
        0x04,              // as the gateway expects
        0x01,              // page 1
        0x0C,              // entry 0: node 12
        0x00, 0x00, 0x00,  // poll input: none
        0x08, 0x00, 0x02,  // poll output: 8 bytes at 2
        0x00, 0x00, 0x00,  // COS input: none
        0x00, 0x00, 0x00,  // COS output: none
        0x00,              // no swap
    };
    f.resize(229, 0x00);  // entries 1-15 zero
    f.push_back(0x17);    // sum of bytes 0-228
    return f;
}

gw::EthernetParamBlock ethernetBlock()
{
    gw::EthernetParamBlock b(2);
    b.setAddress(0, {10, 0, 0, 5});
    b.setAddress(1, {255, 255, 255, 0});
    b.setAddress(2, {10, 0, 0, 1});
    b.setInputTotal(24);
    b.setOutputTotal(16);
    b.setModule(0, {3016, 1, 0, 0});
    b.setModule(1, {1008, 2, 16, 0});
    b.setDownloadHeader();
    return b;
}

gw::ScannerParams scannerParams()
{
    return {.baudRate = 2, .scanPeriod = 5, .explicitTimeout = 40, .inputTimeoutClear = 30, .nodeAddress = 9,
            .nodeCount = 1, .commandResend = 3};
}

gw::NodeTablePage nodePage()
{
    gw::NodeTablePage page;
    page.entries[0].address = 12;
    page.entries[0].commands[gw::NodeTableEntry::kPollOutput] = {8, 2};
    return page;
}

std::string hex(const Bytes& bytes)
{
    std::string s;
    for (uint8_t b : bytes) {
        char h[3];
        std::snprintf(h, sizeof h, "%02X", b);
        s += h;
    }
    return s;
}

// The requests the simulated gateway received, as hex text, in order.
std::vector<std::string> requests(const SimGatewayProcess& sim)
{
    std::vector<std::string> out;
    for (const std::string& line : sim.LogLines({"proto=tcp", "bytes="})) {
        const size_t at = line.find("bytes=") + 6;
        out.push_back(line.substr(at, line.find(' ', at) - at));
    }
    return out;
}

}  // namespace

TEST(DownloadFrames, TheGatewayTakesThemAndGivesThemBack)
{
    SimGatewayProcess sim;
    ASSERT_TRUE(sim.Start({"--model", "91", "--firmware-level", "3"}));
    plat::Ipv4 loopback;
    ASSERT_TRUE(plat::ParseIpv4("127.0.0.1", &loopback));
    gw::GatewayLink link;
    // Every reply here must come: each is waited for up to kHangGuardMs, and read once it is whole.
    ASSERT_EQ(link.Connect(loopback, gw::kServicePort, kHangGuardMs, kHangGuardMs), plat::NetStatus::Ok);

    // The download's order: handshake, Ethernet side, DeviceNet side, node table, restart.
    const Bytes frames[] = {
        gw::BuildQuery(gw::GWCMD_DEVICE_TYPE),
        gw::BuildQuery(gw::GWCMD_DEVICE_INFO),
        gw::PackEthernetFrame(ethernetBlock(), {0x02, 0x11, 0x22, 0x33, 0x44, 0x55}),
        gw::DeviceNetParamBlock::Scanner(scannerParams()).frame(),
        nodePage().Frame(),
        gw::BuildQuery(gw::GWCMD_RESET),
    };
    EXPECT_EQ(frames[2], kEthernetFrame);
    EXPECT_EQ(frames[3], kScannerFrame);
    EXPECT_EQ(frames[4], pageFrame());
    Bytes reply;
    for (const Bytes& f : frames)
        ASSERT_EQ(link.Exchange(f, &reply), LinkError::None) << hex(f);
    EXPECT_EQ(reply, (Bytes{0x50, 0x00, 0x50}));

    std::vector<std::string> sent;
    for (const Bytes& f : frames)
        sent.push_back(hex(f));
    EXPECT_EQ(requests(sim), sent);
    EXPECT_TRUE(sim.LogLines({"proto=tcp", "sum=bad"}).empty());

    // Read back as an upload reads.
    ASSERT_EQ(link.Exchange(gw::BuildQuery(gw::GWCMD_READ_ETHERNET), &reply, true), LinkError::None);
    gw::EthernetParamBlock ethernet;
    ASSERT_TRUE(gw::UnpackEthernetReply(reply, &ethernet));
    ASSERT_EQ(ethernet.moduleCount(), 2);
    EXPECT_EQ(ethernet.module(1), (gw::ModuleEntry{1008, 2, 16, 0}));
    EXPECT_EQ(ethernet.address(0), (std::array<uint8_t, 4>{10, 0, 0, 5}));
    EXPECT_EQ(ethernet.inputTotal(), 24);

    ASSERT_EQ(link.Exchange(gw::BuildQuery(gw::GWCMD_READ_SCANNER), &reply, true), LinkError::None);
    const auto scanner = gw::DeviceNetParamBlock::FromReply(reply, gw::GWCMD_READ_SCANNER);
    ASSERT_TRUE(scanner);
    EXPECT_EQ(scanner->scanner(), scannerParams());

    ASSERT_EQ(link.Exchange(gw::BuildReadNodePageRequest(1, 1), &reply, true), LinkError::None);
    std::vector<gw::NodeTableEntry> entries;
    ASSERT_TRUE(gw::ReadNodeTablePage(reply, &entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], nodePage().entries[0]);
}
