// The browse against the simulated gateway on loopback: each dialect and device type, the reply
// forms a gateway may use, damaged and split reports, a gateway that closes, cancel and disconnect
// while the reports still come.
#include "quenlo_sim_fixture.h"
#include "quenlo_test_records.h"

using namespace quenlotest;

namespace {

const char kLoopback[] = "127.0.0.1";
// The link's receive time-out: a browse with nothing more to read ends after it.
constexpr int kReceiveTimeoutMs = 10000;

class Browse : public SimFixture {
protected:
    // Browses with a model that places no limit on the first dialect (device type 0x92).
    void browseAll(std::vector<std::string> args, int dialect, const std::string& expected)
    {
        if (dialect == 1)
            args.insert(args.end(), {"--model", "92"});
        ASSERT_TRUE(StartSim(args, dialect));
        BrowseRecorder r;
        const int status = dialect == 1 ? EtherNetBrowse(1, &r.sink, kLoopback, 0, 2, 1)
                                        : EtherNetBrowse2(1, &r.sink, kLoopback, 0, 2, 4);
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(r.WaitDone());
        EXPECT_EQ(r.Trace(), expected);
        EXPECT_EQ(r.endStatus(), 0);  // the gateway's end report came
    }
};

TEST_F(Browse, FirstDialectAllNodesWithTheirRecords)
{
    ASSERT_TRUE(StartSim({"--model", "92"}));
    BrowseRecorder r;
    ASSERT_EQ(EtherNetBrowse(1, &r.sink, kLoopback, 0, 2, 1), 0);
    ASSERT_TRUE(r.WaitDone());
    EXPECT_EQ(r.Trace(), GoldenBrowseTrace());
    // The request as the gateway read it: scanner 0, 500 kbit/s, after the device type and run mode.
    EXPECT_FALSE(Log({"proto=sec", "dialect=1", "cmd=01", "len=ok", "sum=ok", "cipher=ok", "plain=010002"}).empty());

    const BrowseNodeRecord* gw = r.Node(0);
    ASSERT_NE(gw, nullptr);
    EXPECT_EQ(gw->isGateway, 1);
    EXPECT_EQ(gw->identity.vendorId, MakerDeviceNetIdentity::kVendorId);
    EXPECT_EQ(gw->identity.productCode, MakerDeviceNetIdentity::kGatewayProductCode);
    EXPECT_EQ(gw->deviceNet.valid, 1);
    EXPECT_EQ(gw->deviceNet.protocol, "DeviceNet");
    EXPECT_EQ(gw->deviceNet.nodeAddress, "0");
    EXPECT_EQ(gw->profinet.valid, 1);
    EXPECT_EQ(gw->profinet.ipAddress, "192.168.0.10");
    EXPECT_EQ(gw->profinet.subnetMask, "255.255.255.0");
    EXPECT_EQ(gw->profinet.blocks.nSlotCount, 1);

    const BrowseNodeRecord* valve = r.Node(3);
    ASSERT_NE(valve, nullptr);
    EXPECT_EQ(valve->isGateway, 0);
    EXPECT_EQ(valve->ownerMaster, 0);
    EXPECT_EQ(valve->identity.vendorId, 0x31);
    EXPECT_EQ(valve->identity.productCode, 0x102);
    EXPECT_EQ(valve->identity.majorRevision, 2);
    EXPECT_EQ(valve->identity.minorRevision, 5);
    EXPECT_EQ(valve->scanEntry.macId, 3);
    EXPECT_EQ(valve->scanEntry.connections[kPollInput].length, 4);
    EXPECT_EQ(valve->scanEntry.connections[kPollInput].byteExchange, 2);  // E4: poll input code 3
    EXPECT_EQ(valve->scanEntry.connections[kPollOutput].byteExchange, 2);
    EXPECT_EQ(valve->scanEntry.connections[kCosInput].byteExchange, 1);
    EXPECT_EQ(valve->scanEntry.pollAllowed, 1);
    EXPECT_EQ(valve->scanEntry.heartbeatRate, 250);

    const BrowseNodeRecord* unlisted = r.Node(9);
    ASSERT_NE(unlisted, nullptr);
    EXPECT_EQ(unlisted->ownerMaster, 255);
    EXPECT_EQ(unlisted->scanEntry.macId, 0);  // no entry reported
}

TEST_F(Browse, The100SeriesReportsOnlyItsFirstSlave)
{
    ASSERT_TRUE(StartSim({}));  // device type 0x91
    BrowseRecorder r;
    ASSERT_EQ(EtherNetBrowse(1, &r.sink, kLoopback, 0, 2, 2), 0);
    ASSERT_TRUE(r.WaitDone());
    EXPECT_EQ(r.Trace(), "N0 E1 E2 N3 D");
}

TEST_F(Browse, SecondDialectGatewayAddressesAndItsEightSlaveLimit)
{
    std::vector<std::string> args;
    for (int mac = 10; mac < 20; ++mac)
        args.insert(args.end(), {"--dn-node", "mac=" + std::to_string(mac)});
    ASSERT_TRUE(StartSim(args, 2));
    BrowseRecorder r;
    ASSERT_EQ(EtherNetBrowse2(1, &r.sink, kLoopback, 0, 2, 4), 0);
    ASSERT_TRUE(r.WaitDone());
    // Slaves 3, 5, 9 and 10-14 are the eight; every report after the eighth is dropped.
    EXPECT_EQ(r.Macs(BrowseEvent::Node), (std::vector<int>{0, 3, 5, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(r.Count(BrowseEvent::Empty), 6);  // 1, 2, 4, 6, 7, 8
    EXPECT_TRUE(r.done());
    const BrowseNodeRecord* gw = r.Node(0);
    ASSERT_NE(gw, nullptr);
    EXPECT_EQ(gw->isGateway, 1);
    EXPECT_EQ(gw->identity.productCode, MakerDeviceNetIdentity::kModbusTcpProductCode);
    EXPECT_EQ(gw->modbusTcp.ipAddress, "192.168.0.10");
    EXPECT_EQ(gw->modbusTcp.gateway, "192.168.0.1");
    EXPECT_EQ(gw->deviceNet.commandResends, "3");
    EXPECT_EQ(gw->profinet.valid, 0);  // the second dialect carries no PROFINET side
}

TEST_F(Browse, StartRefusals)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int dialect;
        int model;
        int expected;
    } cases[] = {
        {"100-series gateway, another model chosen", {}, 1, 1, -2},
        {"another gateway, the 100-series model chosen", {"--model", "92"}, 1, 2, -2},
        {"first dialect in run mode", {"--run-mode"}, 1, 2, -3},
        {"second dialect in run mode", {"--run-mode"}, 2, 4, -3},
        {"device-type reply of another command", {"--fault", "wrong-cmd:02"}, 1, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(StartSim(c.args, c.dialect));
        BrowseRecorder r;
        const int status = c.dialect == 1 ? EtherNetBrowse(1, &r.sink, kLoopback, 0, 2, c.model)
                                          : EtherNetBrowse2(1, &r.sink, kLoopback, 0, 2, c.model);
        EXPECT_EQ(status, c.expected);
        BrowseRecorder::Drain(20);
        EXPECT_TRUE(r.events.empty());
        EXPECT_TRUE(Log({"cmd=01", "proto=sec"}, 0).empty());  // no browse request went out
        Disconnect();
    }
    // Nothing listens: the connect fails.
    sim.Stop();
    BrowseRecorder r;
    EXPECT_EQ(EtherNetBrowse(1, &r.sink, kLoopback, 0, 2, 2), -1);
    EXPECT_EQ(EtherNetBrowse2(1, &r.sink, "not an address", 0, 2, 4), -1);
}

TEST_F(Browse, EveryReplyFormOfTheGateway)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int dialect;
    } cases[] = {
        // The second dialect checks no sum: any form of it does.
        {"sum over the ciphertext only, second dialect", {"--sec-sum", "cipher"}, 2},
        {"sum zero, second dialect", {"--sec-sum", "zero"}, 2},
        {"LEN with the second dialect's form", {"--sec-len", "cipher+1"}, 1},
        {"LEN with the first dialect's form", {"--sec-len", "cipher"}, 2},
        {"empty reports padded to full length", {"--report-form", "full"}, 1},
        {"empty reports padded, second dialect", {"--report-form", "full"}, 2},
        {"connection closed after the end", {"--after-end", "close"}, 1},
        {"stray bytes before each report", {"--dn-fault", "noise:sec-*"}, 1},
        {"every report in pieces of two bytes", {"--dn-fault", "split:sec-*", "--split-gap", "1"}, 2},
        {"a wrong sum in the second dialect, which has none to check", {"--dn-fault", "bad-sum:sec-01:5"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        browseAll(c.args, c.dialect, GoldenBrowseTrace());
        Disconnect();
    }
}

TEST_F(Browse, DamagedReportsAreDroppedAndTheRestStillCome)
{
    std::string without5 = GoldenBrowseTrace();
    without5.replace(without5.find(" N5 "), 4, " ");
    std::string without2 = GoldenBrowseTrace();
    without2.replace(without2.find(" E2 "), 4, " ");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int dialect;
        std::string expected;
    } cases[] = {
        {"a wrong sum (first dialect)", {"--dn-fault", "bad-sum:sec-01:5"}, 1, without5},
        {"a damaged first block", {"--dn-fault", "bad-cipher:sec-01:5"}, 1, without5},
        {"PL beyond the ciphertext", {"--dn-fault", "lie-pl:sec-01:2"}, 2, without2},
        {"another command", {"--dn-fault", "wrong-cmd:sec-01:2"}, 2, without2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        browseAll(c.args, c.dialect, c.expected);
        Disconnect();
    }
}

// The first dialect's reports carry their sum over the header and the ciphertext: a report whose
// sum is any other value is dropped, whatever that value, 00 and a sum over the ciphertext alone
// included. Every report but the end has its sum made wrong; a report keeps it only where the
// wrong value asked for happens to be the right one (the gateway's log says so).
TEST_F(Browse, AFirstDialectReportWithAWrongSumIsDroppedWhateverTheSum)
{
    const char* const forms[] = {"+1", "+2", "+127", "+128", "+254", "+255", "cipher", "zero", "invert"};
    for (const char* form : forms) {
        SCOPED_TRACE(form);
        ASSERT_TRUE(StartSim({"--model", "92", "--dn-fault", "bad-sum:sec-01", "--bad-sum", form}));
        BrowseRecorder r;
        ASSERT_EQ(EtherNetBrowse(1, &r.sink, kLoopback, 0, 2, 1), 0);
        ASSERT_TRUE(r.WaitDone());
        EXPECT_EQ(r.endStatus(), 0);
        // What the golden network's reports say at the MAC ids whose sum stayed right.
        std::string kept;
        for (const std::string& line : sim.LogLines({"proto=sec report=", "sum=right"})) {
            const std::string mac = std::to_string(std::stoi(line.substr(line.find("report=") + 7)));
            const std::string golden = " " + GoldenBrowseTrace() + " ";
            const bool node = golden.find(" N" + mac + " ") != std::string::npos;
            kept += (kept.empty() ? "" : " ") + std::string(node ? "N" : "E") + mac;
        }
        EXPECT_EQ(sim.LogLines({"proto=sec report=", "fault=bad-sum"}).size(), 64u);
        EXPECT_EQ(r.Trace(), kept.empty() ? "D" : kept + " D");
        Disconnect();
    }
}

TEST_F(Browse, ALyingLengthCostsReportsButTheBrowseEnds)
{
    ASSERT_TRUE(StartSim({"--model", "92", "--dn-fault", "lie-length:sec-01:5"}));
    BrowseRecorder r;
    ASSERT_EQ(EtherNetBrowse(1, &r.sink, kLoopback, 0, 2, 1), 0);
    ASSERT_TRUE(r.WaitDone(kReceiveTimeoutMs + kHangGuardMs));
    // Reports before the damaged one all came; what the lie swallowed is lost, not invented.
    EXPECT_EQ(r.Trace().substr(0, 12), "N0 E1 E2 N3 ");
    EXPECT_LT(r.events.size(), 65u);
}

TEST_F(Browse, AGatewayThatClosesEndsTheBrowse)
{
    ASSERT_TRUE(StartSim({"--model", "92", "--dn-fault", "close:sec-01:7"}));
    BrowseRecorder r;
    ASSERT_EQ(EtherNetBrowse(1, &r.sink, kLoopback, 0, 2, 1), 0);
    ASSERT_TRUE(r.WaitDone());
    EXPECT_EQ(r.Trace(), "N0 E1 E2 N3 E4 N5 E6 D");
    // (How soon the end comes, against the receive time-out, is measured by quenlo_bench_net_test.)
    // An end without the gateway's end report: the rest of the addresses were never reported.
    EXPECT_EQ(r.endStatus(), -1);
}

TEST_F(Browse, CancelStopsTheDeliveriesAndARequestSkipsTheRest)
{
    ASSERT_TRUE(StartSim({"--model", "92", "--browse-delay", "15"}));
    BrowseRecorder r;
    ASSERT_EQ(EtherNetBrowse(1, &r.sink, kLoopback, 0, 2, 1), 0);
    ASSERT_TRUE(r.WaitEvents(4));
    EXPECT_EQ(CancelNetBrowse(1), 0);
    const size_t seen = r.events.size();
    // The next request takes the link; a gateway that answers it only after its last report gets
    // its reply read all the same (the left-over reports are not taken for it).
    int values[QUENLO_MAX_IO_BYTES] = {};
    unsigned count = 0;
    EXPECT_EQ(EtherNetGetPollInput(1, 5, values, &count), 0);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(values[0], 0x0A);
    BrowseRecorder::Drain(50);
    EXPECT_EQ(r.events.size(), seen);
    EXPECT_FALSE(r.done());
    // A cancel with no browse running leaves nothing behind.
    EXPECT_EQ(CancelNetBrowse(1), 0);
    EXPECT_EQ(EtherNetGetPollInput(1, 5, values, &count), 0);
}

// A request after a cancel does not wait for the rest of the browse: a gateway that answers
// between its reports has the reply read while its reports still go out.
TEST_F(Browse, ARequestAfterACancelDoesNotWaitForTheRestOfTheBrowse)
{
    for (int dialect : {1, 2}) {
        SCOPED_TRACE(dialect);
        ASSERT_TRUE(StartSim({"--model", "92", "--browse-delay", "150", "--browse-replies", "between"}, dialect));
        BrowseRecorder r;
        ASSERT_EQ(dialect == 1 ? EtherNetBrowse(1, &r.sink, kLoopback, 0, 2, 1) : EtherNetBrowse2(1, &r.sink, kLoopback, 0, 2, 4),
                  0);
        ASSERT_TRUE(r.WaitEvents(2));
        EXPECT_EQ(CancelNetBrowse(1), 0);
        int values[QUENLO_MAX_IO_BYTES] = {};
        unsigned count = 0;
        const int result = dialect == 1 ? EtherNetGetPollInput(1, 5, values, &count) : EtherNetGetPollInput2(1, 5, values, &count);
        // The gateway's last report has not gone out yet.
        EXPECT_TRUE(sim.LogLines({"sent=browse-end"}).empty());
        EXPECT_EQ(result, 0);
        EXPECT_EQ(count, 3u);
        EXPECT_EQ(values[0], 0x0A);
        // The next request, with more left-over reports come meanwhile, is answered too.
        BrowseRecorder::Drain(300);
        count = 0;
        EXPECT_EQ(dialect == 1 ? EtherNetGetCosInput(1, 5, values, &count) : EtherNetGetCosInput2(1, 5, values, &count), 0);
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(r.Count(BrowseEvent::Done), 0);
        Disconnect();
    }
}

// Once the browse has delivered its end, the link takes a request at once: even one made from the
// end's own delivery, while the worker that sent it may not have returned yet.
TEST_F(Browse, ARequestMadeAsTheEndIsDeliveredIsTaken)
{
    ASSERT_TRUE(StartSim({"--model", "92"}));
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        struct Context {
            int result = 99;
            unsigned count = 0;
        } c;
        QuenloBrowseSink sink{};
        sink.context = &c;
        sink.done = [](void* context, int) {
            auto* c = static_cast<Context*>(context);
            int values[QUENLO_MAX_IO_BYTES] = {};
            c->result = EtherNetGetPollInput(1, 5, values, &c->count);
        };
        ASSERT_EQ(EtherNetBrowse(1, &sink, kLoopback, 0, 2, 1), 0);
        ASSERT_TRUE(BrowseRecorder::RunUntil([&c] { return c.result != 99; }, kHangGuardMs));
        EXPECT_EQ(c.result, 0);
        EXPECT_EQ(c.count, 3u);
    }
}

TEST_F(Browse, DisconnectDuringABrowseEndsItWithoutAnotherDelivery)
{
    ASSERT_TRUE(StartSim({"--model", "92", "--browse-delay", "20"}));
    BrowseRecorder r;
    ASSERT_EQ(EtherNetBrowse(1, &r.sink, kLoopback, 0, 2, 1), 0);
    ASSERT_TRUE(r.WaitEvents(3));
    // A request beside a live browse is refused: the link is the worker's.
    int values[QUENLO_MAX_IO_BYTES] = {};
    unsigned count = 0;
    EXPECT_EQ(EtherNetGetPollInput(1, 5, values, &count), -1);
    EXPECT_EQ(EtherNetDisconnect(1), 1);
    const size_t seen = r.events.size();
    BrowseRecorder::Drain(100);
    EXPECT_EQ(r.events.size(), seen);
    EXPECT_FALSE(Log({"action=goodbye"}).empty());
}

TEST_F(Browse, TheCipherPairIsASetting)
{
    // A pair of the settings that the gateway shares.
    ASSERT_TRUE(StartSim({"--model", "92", "--aes-key", "hex:00112233445566778899AABBCCDDEEFF", "--aes-iv",
                          "0123456789ABCDEF0123456789ABCDEF"}));
    SetLinkSetting("Link/CipherKey", QStringLiteral("00112233445566778899aabbccddeeff"));
    SetLinkSetting("Link/CipherIv", QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
    BrowseRecorder r;
    ASSERT_EQ(EtherNetBrowse(1, &r.sink, kLoopback, 0, 2, 1), 0);
    ASSERT_TRUE(r.WaitDone());
    EXPECT_EQ(r.Trace(), GoldenBrowseTrace());
    EXPECT_FALSE(Log({"proto=sec", "cmd=01", "cipher=ok"}).empty());
    Disconnect();

    // A malformed key: no link at all, and a message that names the setting, not the value.
    SetLinkSetting("Link/CipherKey", QStringLiteral("not-a-key-value"));
    BrowseRecorder none;
    EXPECT_EQ(EtherNetBrowse(1, &none.sink, kLoopback, 0, 2, 1), -1);
    EXPECT_EQ(EtherNetConnect2(kLoopback), -1);
    char text[300] = {};
    ASSERT_GT(QuenloSettingsError(text, sizeof text), 0);
    EXPECT_NE(std::string(text).find("Link/CipherKey"), std::string::npos);
    EXPECT_EQ(std::string(text).find("not-a-key-value"), std::string::npos);
    EXPECT_EQ(sim.LogLines({"proto=sec", "cmd="}).size(), 1u);  // only the first browse's request
}

// A key or vector setting that holds anything but a well-formed text refuses every link, and the
// message names the setting, never the value: another type, a list (a comma without quotes, the
// space after it lost), an empty text. The same text in quotes is a key like any other.
TEST_F(Browse, ACipherSettingOfAnyOtherFormGivesNoLink)
{
    ASSERT_TRUE(StartSim({"--model", "92", "--aes-key", "Kelvar,tekBrevan"}));
    struct Case {
        const char* name;
        QByteArray lines;
        const char* setting;  // the setting the message names; nullptr: the link opens
    } cases[] = {
        {"the key as no value", "CipherKey=@Invalid()", "Link/CipherKey"},
        {"the vector as no value", "CipherIv=@Invalid()", "Link/CipherIv"},
        {"the key as another type", "CipherKey=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x10)", "Link/CipherKey"},
        {"the key as a list", "CipherKey=Kelvar, tekBrevan", "Link/CipherKey"},
        {"the key empty", "CipherKey=", "Link/CipherKey"},
        {"the key with its comma in quotes", "CipherKey=\"Kelvar,tekBrevan\"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteLinkSettingsFile(c.lines);
        char text[400] = {};
        const int length = QuenloSettingsError(text, sizeof text);
        if (!c.setting) {
            EXPECT_EQ(length, 0) << text;
            BrowseRecorder r;
            ASSERT_EQ(EtherNetBrowse(1, &r.sink, kLoopback, 0, 2, 1), 0);
            ASSERT_TRUE(r.WaitDone());
            EXPECT_EQ(r.Trace(), GoldenBrowseTrace());
            Disconnect();
            continue;
        }
        EXPECT_EQ(EtherNetConnect2(kLoopback), -1);
        BrowseRecorder none;
        EXPECT_EQ(EtherNetBrowse(1, &none.sink, kLoopback, 0, 2, 1), -1);
        ASSERT_GT(length, 0);
        EXPECT_NE(std::string(text).find(c.setting), std::string::npos) << text;
        EXPECT_EQ(std::string(text).find("tekBrevan"), std::string::npos) << text;
        EXPECT_EQ(std::string(text).find("Kelvar"), std::string::npos) << text;
    }
    // Nothing reached the gateway but the one browse with the quoted key.
    EXPECT_EQ(sim.LogLines({"proto=sec", "cmd="}).size(), 1u);
    ClearLinkSettings();
}

TEST_F(Browse, ANewBrowseReplacesTheLink)
{
    ASSERT_TRUE(StartSim({"--model", "92"}));
    BrowseRecorder first, second;
    ASSERT_EQ(EtherNetBrowse(1, &first.sink, kLoopback, 0, 2, 1), 0);
    ASSERT_EQ(EtherNetBrowse(1, &second.sink, kLoopback, 0, 2, 1), 0);
    ASSERT_TRUE(second.WaitDone());
    EXPECT_EQ(second.Trace(), GoldenBrowseTrace());
    EXPECT_FALSE(first.done());
}

}  // namespace
