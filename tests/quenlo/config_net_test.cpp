// The configuration transfer both ways, the mode query, the role switch frames and the remote
// reset against the simulated gateway on loopback: what the gateway stored and logged, its
// refusals, its reply forms, and the entries an upload hands over or takes back.
#include "quenlo_sim_fixture.h"
#include "quenlo_test_records.h"
#include "support/full_listener.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

using namespace quenlotest;

namespace {

const char kLoopback[] = "127.0.0.1";

// The valve block and the drive of the golden network as scan-list entries.
struct Entries {
    Entries(int n)
    {
        for (int i = 0; i < n; ++i) {
            tagSCANNODEINFO e;
            e.macId = i == 0 ? 3 : i == 1 ? 7 : 10 + i;
            e.connections[kPollInput].length = 4;
            e.connections[kPollInput].start = 0x10;
            e.connections[kPollOutput].length = 2;
            e.connections[kPollOutput].start = 0x20;
            e.connections[kCosOutput].byteExchange = 2;
            list.push_back(e);
        }
        for (auto& e : list)
            pointers.push_back(&e);
    }
    tagSCANNODEINFO** data() { return pointers.data(); }
    std::vector<tagSCANNODEINFO> list;
    std::vector<tagSCANNODEINFO*> pointers;
};

class Config : public SimFixture {
protected:
    bool connect(std::vector<std::string> args, int dialect)
    {
        return StartSim(args, dialect) && EtherNetConnect2(kLoopback) == 0;
    }
};

TEST_F(Config, FirstDialectDownloadWritesTheBlocksAndTwoPages)
{
    ASSERT_TRUE(connect({}, 1));
    tagPROFIBUS p = ThreeBlockProfinet();
    tagDeviceNet d = ScannerSettings();
    Entries e(17);
    EXPECT_EQ(EtherNetApply(e.data(), &d, &p, 17), 0);
    EXPECT_FALSE(Log({"cmd=18", "len=60", "sum=ok"}).empty());
    EXPECT_FALSE(Log({"store=ethernet modules=3"}).empty());
    // Scanner settings: 500k, 5, 15, 20, node 0, mode byte 0, 17 nodes, input hold.
    EXPECT_FALSE(Log({"cmd=1B", "sum=ok", "bytes=1B0802050F14000011005E"}).empty());
    EXPECT_FALSE(Log({"store=page page=1"}).empty());
    EXPECT_FALSE(Log({"store=page page=2"}).empty());
    EXPECT_EQ(sim.LogLines({"cmd=1A", "len=230", "sum=ok"}).size(), 2u);
}

// The write replies are judged by their first byte: bare command bytes, a page reply of three
// bytes, or replies without a sum all do.
TEST_F(Config, FirstDialectDownloadTakesEachReplyForm)
{
    const std::vector<std::string> forms[] = {{"--reply-form", "bare"}, {"--reply-sum", "none"},
                                              {"--reply-sum", "length-zeroed"}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form[1]);
        ASSERT_TRUE(connect(form, 1));
        tagPROFIBUS p = ThreeBlockProfinet();
        tagDeviceNet d = ScannerSettings();
        Entries e(17);
        EXPECT_EQ(EtherNetApply(e.data(), &d, &p, 17), 0);
        EXPECT_EQ(sim.LogLines({"cmd=1A", "len=230", "sum=ok"}).size(), 2u);
        Disconnect();
    }
}

TEST_F(Config, FirstDialectDownloadRefusals)
{
    ASSERT_TRUE(connect({"--fault", "wrong-cmd:1B"}, 1));
    tagPROFIBUS p;
    tagDeviceNet d = ScannerSettings();
    EXPECT_EQ(EtherNetApply(nullptr, &d, &p, 0), -1);  // the scanner settings' reply is another command
    EXPECT_TRUE(Log({"cmd=1A"}, 0).empty());
    // A block with more data blocks than the frame can count goes nowhere.
    p.blocks.nSlotCount = 300;
    EXPECT_EQ(EtherNetApply(nullptr, &d, &p, 0), -1);
    EXPECT_EQ(sim.LogLines({"cmd=18"}).size(), 1u);
    // Entries missing where the count says there are some.
    Entries e(2);
    e.pointers[1] = nullptr;
    p.blocks.nSlotCount = 1;
    EXPECT_EQ(EtherNetApply(e.data(), &d, &p, 2), -1);
    EXPECT_EQ(sim.LogLines({"cmd=18"}).size(), 1u);
    Disconnect();
    EXPECT_EQ(EtherNetApply(nullptr, &d, &p, 0), -1);  // no link
}

// A slot of no kind goes to the gateway as a record of zeros; a browse of the gateway that
// holds that table gives the table back, every block in its slot.
TEST_F(Config, ADownloadedTableComesBackWithTheBrowse)
{
    ASSERT_TRUE(connect({"--model", "92"}, 1));
    tagPROFIBUS p = ThreeBlockProfinet();
    ProfinetBlockTable& t = p.blocks;
    // Slots 1 (8 in and out), 2 (no kind), 3 (4 in at 8), 4 (16 out at 8).
    t.nSlotCount = 5;
    t.SlotModuleType[2] = 0;
    t.SlotModuleType[3] = kSlotInput;
    t.SlotModuleType[4] = kSlotOutput;
    tagDeviceNet d = ScannerSettings();
    ASSERT_EQ(EtherNetApply(nullptr, &d, &p, 0), 0);
    EXPECT_FALSE(Log({"store=ethernet modules=4"}).empty());
    Disconnect();

    BrowseRecorder r;
    ASSERT_EQ(EtherNetBrowse(1, &r.sink, kLoopback, 0, 2, 1), 0);
    ASSERT_TRUE(r.WaitDone());
    const BrowseNodeRecord* gw = r.Node(0);
    ASSERT_NE(gw, nullptr);
    const ProfinetBlockTable& back = gw->profinet.blocks;
    EXPECT_EQ(back.nSlotCount, 5);
    EXPECT_EQ((std::vector<int>(back.SlotModuleType.begin(), back.SlotModuleType.begin() + 6)),
              (std::vector<int>{0, kSlotInputOutput, 0, kSlotInput, kSlotOutput, 0}));
    EXPECT_EQ(back.nInputBlockCount, 2);
    EXPECT_EQ(back.nOutputBlockCount, 2);
    EXPECT_EQ(back.InputBlockBytes, t.InputBlockBytes);
    EXPECT_EQ(back.InputBlockBase, t.InputBlockBase);
    EXPECT_EQ(back.OutputBlockBytes, t.OutputBlockBytes);
    EXPECT_EQ(back.OutputBlockBase, t.OutputBlockBase);
    EXPECT_EQ(gw->profinet.ipAddress, "192.168.0.20");
}

TEST_F(Config, SecondDialectDownloadAsTheGoldenFrames)
{
    ASSERT_TRUE(connect({}, 2));
    tagDeviceNet d = ScannerSettings();
    tagModbusTCP m = ModbusTcpSettings();
    Entries e(2);
    EXPECT_EQ(EtherNet2Apply(e.data(), &d, &m, 2, nullptr), 0);
    EXPECT_FALSE(Log({"cmd=28", "len=54", "form=ok", "sum=zero"}).empty());
    EXPECT_FALSE(Log({"store=modbus-tcp role=0 ip=192.168.1.20"}).empty());
    EXPECT_FALSE(Log({"cmd=1B", "len=12", "form=ok", "sum=ok", "bytes=1B000902050F14000002" "0050"}).empty());
    EXPECT_FALSE(Log({"cmd=1A", "len=230", "form=ok", "sum=ok"}).empty());
    EXPECT_FALSE(Log({"store=page page=1"}).empty());
}

TEST_F(Config, SecondDialectRefusalsAndReplyForms)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int expected;
        const char* lastCommand;  // the last request the gateway saw
    } cases[] = {
        {"Modbus TCP settings refused", {"--refuse", "28"}, -2, "cmd=28"},
        {"scanner settings refused", {"--refuse", "1B"}, -2, "cmd=1B"},
        {"status replies with a sum", {"--status-tail", "sum"}, 0, "cmd=1A"},
        {"status replies of four bytes", {"--status-tail", "none"}, 0, "cmd=1A"},
        // 16 bytes whose length field counts only the status: the rest is no reply to what follows.
        {"a settings reply of 16 bytes", {"--settings-reply", "16"}, 0, "cmd=1A"},
        {"a settings reply of 16 bytes with its sum", {"--settings-reply", "16", "--status-tail", "sum"}, 0, "cmd=1A"},
        {"the settings reply of another command", {"--dn-fault", "wrong-cmd:plain-28"}, -1, "cmd=28"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(connect(c.args, 2));
        tagDeviceNet d = ScannerSettings();
        tagModbusTCP m = ModbusTcpSettings();
        Entries e(1);
        EXPECT_EQ(EtherNet2Apply(e.data(), &d, &m, 1, nullptr), c.expected);
        const auto lines = Log({"proto=tcp dialect=2", "cmd="});
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find(c.lastCommand), std::string::npos) << lines.back();
        Disconnect();
    }
}

TEST_F(Config, ModeQueries)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int slaveMode;
        int viewMode;       // ViewModeModbus
        int normalised;     // the slave mode afterwards
        int viewMode2;      // ViewModeModbus2
    } cases[] = {
        {"scanner, configured as scanner", {}, 0, 0, 0, 0},
        {"scanner, any other value counts as scanner", {}, 5, 0, 0, 0},
        {"scanner, configured as slave", {}, 1, -2, 1, 0},
        {"slave", {"--mode", "adapter"}, 1, 0, 1, 1},
        {"slave with role byte FF", {"--mode", "adapter", "--slave-role-byte", "FF"}, 1, 0, 1, 0},
        {"mode reply without its sum", {"--mode-reply-tail", "zero"}, 0, 0, 0, 0},
        // Bytes 1-3 of the mode reply are no length field every gateway fills.
        {"mode reply head 00 00 00, scanner", {"--mode-reply-head", "zero"}, 1, -2, 1, 0},
        {"mode reply head 00 00 00, slave", {"--mode", "adapter", "--mode-reply-head", "zero"}, 1, 0, 1, 1},
        {"mode reply head 00 02 00, slave", {"--mode", "adapter", "--mode-reply-head", "status"}, 0, -2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(connect(c.args, 2));
        tagDeviceNetSlave s;
        s.slaveMode = c.slaveMode;
        EXPECT_EQ(ViewModeModbus(nullptr, &s), c.viewMode);
        EXPECT_EQ(s.slaveMode, c.normalised);
        EXPECT_EQ(ViewModeModbus2(), c.viewMode2);
        EXPECT_EQ(Log({"cmd=33", "len=4", "form=ok"}).size(), 2u);
        Disconnect();
    }
    EXPECT_EQ(ViewModeModbus2(), -1);  // no link
}

TEST_F(Config, RoleSwitchFrames)
{
    ASSERT_TRUE(connect({}, 2));
    tagModbusTCP m = ModbusTcpSettings();
    tagDeviceNetSlave s;
    s.slaveMode = 1;
    s.baudRate = "250k";
    s.nodeAddress = "12";
    s.inputBytes = "16";
    s.outputBytes = "8";
    EXPECT_EQ(SendEthernetSlavePack(&m, &s), 0);
    EXPECT_FALSE(Log({"cmd=34", "len=64", "form=ok", "sum=ok"}).empty());
    EXPECT_FALSE(Log({"store=slave-mode role=1 baud=2 address=12 in=16 out=8 tail=00"}).empty());
    s.slaveMode = 0;
    EXPECT_EQ(SendEthernetMasterPack(&m, &s), 0);
    EXPECT_EQ(s.slaveMode, 1);
    EXPECT_FALSE(Log({"cmd=28", "len=54", "form=ok", "sum=ok"}).empty());
    EXPECT_FALSE(Log({"store=modbus-tcp role=1"}).empty());

    ASSERT_TRUE(connect({"--refuse", "28", "--refuse", "34"}, 2));
    EXPECT_EQ(SendEthernetMasterPack(&m, &s), -2);
    EXPECT_EQ(SendEthernetSlavePack(&m, &s), -1);  // its refusal is not told apart
}

TEST_F(Config, RemoteResetAndTheUsersAnswers)
{
    ASSERT_TRUE(connect({}, 2));
    {
        ScriptedAnswers user;
        EXPECT_EQ(RemoteReset(), 0);
        EXPECT_TRUE(user.asked.empty());
        EXPECT_FALSE(Log({"action=reset"}).empty());
    }
    // Refused once; the user turns the switch and says OK: one question, a second attempt.
    ASSERT_TRUE(connect({"--refuse", "35:1"}, 2));
    {
        ScriptedAnswers user;
        user.answers = {QUENLO_ANSWER_OK};
        EXPECT_EQ(RemoteReset(), 0);
        ASSERT_EQ(user.asked.size(), 1u);
        EXPECT_EQ(user.asked[0].first,
                  "The current mode cannot restart the device remotely, please turn the dial switch to 1 (off), 2 "
                  "(off) and restart the device again!");
        EXPECT_EQ(user.asked[0].second, QUENLO_PROMPT_OK_CANCEL);
        EXPECT_EQ(sim.LogLines({"cmd=35", "form=ok"}).size(), 2u);
    }
    // Refused; the user gives up: two boxes, and the gateway was not restarted.
    ASSERT_TRUE(connect({"--refuse", "35"}, 2));
    {
        ScriptedAnswers user;
        user.answers = {QUENLO_ANSWER_CANCEL, QUENLO_ANSWER_OK};
        EXPECT_EQ(RemoteReset(), -1);
        ASSERT_EQ(user.asked.size(), 2u);
        EXPECT_EQ(user.asked[1].first,
                  "The current device has not been restarted. Please restart the device manually if you want the "
                  "configuration to take effect!");
        EXPECT_EQ(user.asked[1].second, QUENLO_PROMPT_OK);
        EXPECT_EQ(sim.LogLines({"cmd=35", "form=ok"}).size(), 1u);
    }
    Disconnect();
    ScriptedAnswers user;
    EXPECT_EQ(RemoteReset(), -1);
    EXPECT_TRUE(user.asked.empty());
}

TEST_F(Config, UploadOfAScannerHandsOverItsEntries)
{
    ASSERT_TRUE(StartSim({}, 2));
    tagSCANNODEINFO* entries[64] = {};
    tagDeviceNet d;
    tagModbusTCP m;
    tagDeviceNetSlave s;
    s.valid = 1;
    ASSERT_EQ(EtherNeUpload(entries, &d, &m, 0, &s, kLoopback, nullptr), 2);
    for (tagSCANNODEINFO* e : entries)
        ASSERT_NE(e, nullptr);
    const tagSCANNODEINFO& valve = *entries[0];
    EXPECT_EQ(valve.macId, 3);
    EXPECT_EQ(valve.identity.vendorId, MakerDeviceNetIdentity::kVendorId);
    EXPECT_EQ(valve.identity.productCode, MakerDeviceNetIdentity::kGenericSlaveProductCode);
    EXPECT_EQ(valve.connections[kPollInput].length, 4);
    EXPECT_EQ(valve.connections[kPollInput].mapped, 1);
    EXPECT_EQ(valve.connections[kPollInput].byteExchange, 0);  // code 3 leaves 0
    EXPECT_EQ(valve.connections[kPollOutput].byteExchange, 2);
    EXPECT_EQ(valve.connections[kCosInput].byteExchange, 1);
    EXPECT_EQ(valve.connections[kStrobeInput].table, 1);
    EXPECT_EQ(valve.pollAllowed, 1);
    EXPECT_EQ(valve.cosAllowed, 0);
    EXPECT_EQ(valve.heartbeatRate, 250);
    const tagSCANNODEINFO& drive = *entries[1];
    EXPECT_EQ(drive.macId, 5);
    EXPECT_EQ(drive.connections[kCosInput].length, 2);
    EXPECT_EQ(drive.connections[kCosInput].start, 8);
    EXPECT_EQ(drive.cosAllowed, 1);
    EXPECT_EQ(entries[2]->macId, 0);  // allocated, not filled
    EXPECT_EQ(d.valid, 1);
    EXPECT_EQ(d.baudRate, 1);
    EXPECT_EQ(d.scanPeriod, "10");
    EXPECT_EQ(d.nodeAddress, "0");
    EXPECT_EQ(d.inputHold, 0);
    EXPECT_EQ(d.commandResends, "3");
    EXPECT_EQ(m.ipAddress, "192.168.0.10");
    EXPECT_EQ(m.gateway, "192.168.0.1");
    EXPECT_EQ(s.valid, 0);
    EXPECT_EQ(sim.LogLines({"cmd=33", "len=3"}).size(), 1u);
    for (tagSCANNODEINFO* e : entries)
        QuenloFreeScanEntry(e);
}

// The mode and settings replies whose bytes 1-3 hold no length: read whole all the same.
TEST_F(Config, UploadTakesEveryHeadOfTheModeReply)
{
    for (const char* head : {"zero", "status"}) {
        SCOPED_TRACE(head);
        ASSERT_TRUE(StartSim({"--mode-reply-head", head}, 2));
        tagSCANNODEINFO* entries[64] = {};
        tagDeviceNet d;
        tagModbusTCP m;
        tagDeviceNetSlave s;
        EXPECT_EQ(EtherNeUpload(entries, &d, &m, 0, &s, kLoopback, nullptr), 2);
        EXPECT_EQ(m.ipAddress, "192.168.0.10");
        EXPECT_EQ(m.subnetMask, "255.255.255.0");
        EXPECT_EQ(sim.LogLines({"cmd=16"}).size(), 1u);
        for (tagSCANNODEINFO* e : entries)
            QuenloFreeScanEntry(e);
        ASSERT_TRUE(StartSim({"--mode", "adapter", "--mode-reply-head", head}, 2));
        EXPECT_EQ(EtherNeUpload(entries, &d, &m, 0, &s, kLoopback, nullptr), 0);
        EXPECT_EQ(s.slaveMode, 1);
        EXPECT_EQ(s.inputBytes, "8");
        EXPECT_EQ(s.outputBytes, "8");
    }
}

// A reply whose length field claims more than it carries is refused, whatever the call: the mode
// query, each reply of the upload, the settings and role frames, the reset, the browse start's
// run-mode query. (A reply may lack only its sum: see the status replies of four bytes.)
TEST_F(Config, AReplyThatClaimsMoreThanItCarriesIsRefused)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::function<int()> call;
    } cases[] = {
        {"mode query, 20 more", {"--dn-fault", "lie-length:plain-33"}, [] { return ViewModeModbus2(); }},
        {"mode query, FFFF", {"--dn-fault", "lie-length:plain-33", "--lie-length-to", "FFFF"},
         [] { return ViewModeModbus2(); }},
        {"mode check, FFFF", {"--dn-fault", "lie-length:plain-33", "--lie-length-to", "FFFF"},
         [] {
             tagDeviceNetSlave s;
             return ViewModeModbus(nullptr, &s);
         }},
        {"Modbus TCP settings", {"--dn-fault", "lie-length:plain-28"},
         [] {
             tagDeviceNet d = ScannerSettings();
             tagModbusTCP m = ModbusTcpSettings();
             return EtherNet2Apply(nullptr, &d, &m, 0, nullptr);
         }},
        {"slave-mode frame", {"--dn-fault", "lie-length:plain-34"},
         [] {
             tagModbusTCP m = ModbusTcpSettings();
             tagDeviceNetSlave s;
             return SendEthernetSlavePack(&m, &s);
         }},
        {"remote reset", {"--dn-fault", "lie-length:plain-35", "--lie-length-to", "0100"}, [] { return RemoteReset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(connect(c.args, 2));
        EXPECT_EQ(c.call(), -1);
        EXPECT_FALSE(Log({"fault=lie-length"}).empty());
        Disconnect();
    }
    // The upload: the mode reply, the scanner settings, the Modbus TCP settings or the page.
    for (const char* command : {"plain-33", "plain-17", "plain-24", "plain-16"}) {
        for (const char* to : {"", "FFFF"}) {
            SCOPED_TRACE(std::string(command) + " " + to);
            std::vector<std::string> args{"--dn-fault", std::string("lie-length:") + command};
            if (*to)
                args.insert(args.end(), {"--lie-length-to", to});
            ASSERT_TRUE(StartSim(args, 2));
            tagSCANNODEINFO* entries[64] = {};
            tagDeviceNet d;
            tagModbusTCP m;
            tagDeviceNetSlave s;
            EXPECT_EQ(EtherNeUpload(entries, &d, &m, 0, &s, kLoopback, nullptr), -1);
            for (tagSCANNODEINFO* e : entries)
                EXPECT_EQ(e, nullptr);
            EXPECT_EQ(d.valid, 0);
            Disconnect();
        }
    }
    // The second dialect's browse start.
    ASSERT_TRUE(StartSim({"--dn-fault", "lie-length:plain-06"}, 2));
    BrowseRecorder r;
    EXPECT_EQ(EtherNetBrowse2(1, &r.sink, kLoopback, 0, 2, 4), -1);
    EXPECT_TRUE(Log({"proto=sec", "cmd=01"}, 0).empty());
}

// A gateway that trickles its reply a byte at a time holds a call no longer than its deadline:
// the reply must be whole within the receive time-out, and the call fails. Each byte comes well
// within the time-out, so a call that waited for the whole reply would get it, and succeed.
TEST_F(Config, ATricklingReplyEndsTheCallAtItsDeadline)
{
    ASSERT_TRUE(connect({"--dn-fault", "trickle:plain-33", "--trickle-gap", "300"}, 2));
    EXPECT_EQ(ViewModeModbus2(), -1);  // 63 bytes, 19 s of trickle
    Disconnect();

    // The first page trickles for some 30 s: longer than a page's own 10 s time-out, well within
    // the 55.5 s the whole upload may take. An upload that held the page only to the whole
    // upload's deadline would take it whole and succeed; the page's own time-out fails it. (A
    // machine too busy to send the page within the upload's deadline fails it too.)
    ASSERT_TRUE(StartSim({"--dn-fault", "trickle:plain-16:1", "--trickle-gap", "130"}, 2));
    tagSCANNODEINFO* entries[64] = {};
    tagDeviceNet d;
    tagModbusTCP m;
    tagDeviceNetSlave s;
    EXPECT_EQ(EtherNeUpload(entries, &d, &m, 0, &s, kLoopback, nullptr), -1);
    for (tagSCANNODEINFO* e : entries)
        EXPECT_EQ(e, nullptr);
}

// A gateway address that drops the connect's request: a connect given up from the caller's thread
// fails, the plain connect's and the upload's alike (how soon after the give-up,
// quenlo_bench_net_test measures).
TEST_F(Config, AConnectGivenUpEndsAtOnce)
{
    FullListener silent(18801);
    ASSERT_EQ(silent.port, 18801);
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"connect", [] { return EtherNetConnect2(kLoopback); }},
        {"upload",
         [] {
             tagSCANNODEINFO* entries[64] = {};
             tagDeviceNet d;
             tagModbusTCP m;
             tagDeviceNetSlave s;
             return EtherNeUpload(entries, &d, &m, 0, &s, kLoopback, nullptr);
         }},
    };
    for (const auto& named : calls) {
        const char* name = named.first;
        const std::function<int()>& call = named.second;
        std::atomic<int> result{1};
        std::thread request([&result, &call] { result = call(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(result.load(), 1) << name << ": the connect did not wait";
        QuenloAbandonWait();
        request.join();
        EXPECT_EQ(result.load(), -1) << name;
    }
}

TEST_F(Config, UploadOfASlaveAllocatesNothing)
{
    ASSERT_TRUE(StartSim({"--mode", "adapter"}, 2));
    tagSCANNODEINFO* entries[64] = {};
    tagDeviceNet d;
    tagModbusTCP m;
    tagDeviceNetSlave s;
    EXPECT_EQ(EtherNeUpload(entries, &d, &m, 0, &s, kLoopback, nullptr), 0);
    for (tagSCANNODEINFO* e : entries)
        EXPECT_EQ(e, nullptr);
    EXPECT_EQ(s.valid, 1);
    EXPECT_EQ(s.slaveMode, 1);
    EXPECT_EQ(s.baudRate, "500k");
    EXPECT_EQ(s.inputBytes, "8");
    EXPECT_EQ(d.protocol, "DeviceNet");
    EXPECT_EQ(d.explicitPacketTimeout, "250");
    EXPECT_EQ(m.valid, 1);
    EXPECT_TRUE(sim.LogLines({"cmd=17"}).empty());
}

TEST_F(Config, UploadCountsAndFailures)
{
    // The scanner settings claim 12 nodes: one page is read, 8 entries filled.
    ASSERT_TRUE(StartSim({"--dn-fault", "lie-count:plain-17"}, 2));
    tagSCANNODEINFO* entries[64] = {};
    tagDeviceNet d;
    tagModbusTCP m;
    tagDeviceNetSlave s;
    EXPECT_EQ(EtherNeUpload(entries, &d, &m, 0, &s, kLoopback, nullptr), 8);
    EXPECT_EQ(sim.LogLines({"cmd=16"}).size(), 1u);
    for (tagSCANNODEINFO*& e : entries) {
        QuenloFreeScanEntry(e);
        e = nullptr;
    }
    struct Case {
        const char* name;
        const char* fault;
    } cases[] = {
        {"no page reply", "close:plain-16"},
        {"a page reply of another command", "wrong-cmd:plain-16"},
        {"no scanner settings", "wrong-cmd:plain-17"},
        {"Modbus TCP settings cut short", "short:plain-24"},
        {"a mode reply of another command", "wrong-cmd:plain-33"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(StartSim({"--dn-fault", c.fault}, 2));
        tagDeviceNet before;
        before.scanPeriod = "unchanged";
        tagDeviceNet dn = before;
        EXPECT_EQ(EtherNeUpload(entries, &dn, &m, 0, &s, kLoopback, nullptr), -1);
        for (tagSCANNODEINFO* e : entries)
            EXPECT_EQ(e, nullptr);  // released again, or never allocated
        EXPECT_EQ(dn.scanPeriod, "unchanged");
    }
    EXPECT_EQ(EtherNeUpload(entries, &d, &m, 0, &s, "999.1.1.1", nullptr), -1);
}

}  // namespace
