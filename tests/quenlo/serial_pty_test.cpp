// The serial line against the simulated gateway over a pseudo-terminal pair: the browse with its
// device types, reports in pieces, noise and a hang-up, cancel; every request and its outcomes on
// a line that answers, lies or stays silent; the port table of the settings; the goodbye.
#include "quenlo_test_records.h"
#include "quenlo_test_support.h"
#include "support/simgw_process.h"

#include <functional>

using namespace quenlotest;

namespace {

class Serial : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The serial members read what the line holds after their pauses: a fifth of each is
        // plenty for a gateway on a pseudo-terminal, unless a busy machine slows it (see answered).
        QuenloSetPauseScale(pauseScale);
        ClearLinkSettings();
    }
    void TearDown() override
    {
        CancelNetBrowse(1);
        NetDisconnect(1);
        BrowseRecorder::Drain(5);
    }
    // The golden network on the serial line; the port table's index 0 is its pseudo-terminal.
    bool start(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--dn-net", GOLDEN_NETWORK, "--no-tcp", "--no-udp"});
        if (!sim.StartWithSerial(args, &pty))
            return false;
        SetLinkSetting("Link/SerialPorts", QStringList{QString::fromStdString(pty)});
        return true;
    }
    // A member reads what the line holds once its pause is over, as the protocol has it: a gateway
    // slowed by a busy machine may answer only after that, and the member then sees a silent line.
    // A step whose outcome needs the answer within the pauses is therefore taken again, with pauses
    // twice as long, for as long as it does not give what it should, up to 1.6 times the library's
    // own pauses; the test then checks the outcome it came to. A normal run takes each step once.
    bool answered(const std::function<bool()>& step)
    {
        const double scale = pauseScale;
        bool ok = step();
        for (pauseScale = scale * 2; !ok && pauseScale <= 2; pauseScale *= 2) {
            QuenloSetPauseScale(pauseScale);
            ok = step();
        }
        pauseScale = scale;
        QuenloSetPauseScale(pauseScale);
        return ok;
    }
    // Starts a browse (the device type's reply must come within the start's pause) and lets it run
    // to its end (model 1 places no limit).
    bool browse(std::vector<std::string> args, BrowseRecorder& r, int model = 1)
    {
        return answered([&] { return start(args) && NetBrowse(1, &r.sink, 0, 0, 2, model) == 0; }) && r.WaitDone();
    }
    std::vector<std::string> log(const std::vector<std::string>& needles, int waitMs = kHangGuardMs)
    {
        sim.WaitForLog(needles, waitMs);
        return sim.LogLines(needles);
    }
    // The number of such lines once it has reached n, or what it is after a bounded wait.
    size_t countLines(const std::vector<std::string>& needles, size_t n)
    {
        BrowseRecorder::RunUntil([&] { return sim.LogLines(needles).size() >= n; }, kHangGuardMs);
        return sim.LogLines(needles).size();
    }

    SimGatewayProcess sim;
    std::string pty;
    double pauseScale = 0.2;
};

TEST_F(Serial, BrowseOfThe100SeriesProfibusGateway)
{
    BrowseRecorder r;
    ASSERT_TRUE(browse({"--model", "69"}, r, 3));
    EXPECT_EQ(r.Trace(), "N0 E1 E2 N3 D");
    EXPECT_EQ(r.endStatus(), 0);  // the gateway's end report
    const BrowseNodeRecord* gw = r.Node(0);
    ASSERT_NE(gw, nullptr);
    EXPECT_EQ(gw->isGateway, 1);
    const BrowseNodeRecord* valve = r.Node(3);
    ASSERT_NE(valve, nullptr);
    EXPECT_EQ(valve->isGateway, 0);
    EXPECT_EQ(valve->identity.vendorId, 0x31);
    EXPECT_EQ(valve->identity.deviceType, 7);
    EXPECT_EQ(valve->identity.productCode, 0x102);
    EXPECT_EQ(valve->ownerMaster, 255);  // the serial report carries none
    // The line as the gateway saw it: raw, 115200 8N1; the requests whole.
    EXPECT_FALSE(log({"proto=serial", "cmd=02", "sum=ok", "end=ok", "tty=raw speed=115200 frame=8N1"}).empty());
    EXPECT_FALSE(log({"proto=serial", "cmd=01", "bytes=FE010002FD"}).empty());
}

TEST_F(Serial, BrowseFormsAndFaults)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {"another gateway", {"--model", "92"}, GoldenBrowseTrace()},
        {"reports in pieces of two bytes", {"--model", "92", "--dn-fault", "split:ser-*", "--split-gap", "1"}, GoldenBrowseTrace()},
        {"stray bytes before each report", {"--model", "92", "--dn-fault", "noise:ser-01"}, GoldenBrowseTrace()},
        {"a wrong sum (not read)", {"--model", "92", "--dn-fault", "bad-sum:ser-01:3"}, GoldenBrowseTrace()},
        {"no tail byte in replies", {"--model", "92", "--serial-tail", "none"}, GoldenBrowseTrace()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowseRecorder r;
        ASSERT_TRUE(browse(c.args, r));
        EXPECT_EQ(r.Trace(), c.expected);
        NetDisconnect(1);
    }
}

TEST_F(Serial, ALineThatHangsUpEndsTheBrowse)
{
    BrowseRecorder r;
    ASSERT_TRUE(browse({"--model", "92", "--dn-fault", "close:ser-01:7"}, r));
    // What the line still delivered before the hang-up (the terminal may drop the rest), in order.
    const std::string all = "N0 E1 E2 N3 E4 N5 E6 ";
    const std::string trace = r.Trace();
    ASSERT_GE(trace.size(), 1u);
    EXPECT_EQ(all.substr(0, trace.size() - 1), trace.substr(0, trace.size() - 1));
    // Its end says that no end report came.
    EXPECT_EQ(r.endStatus(), -1);
}

TEST_F(Serial, StartRefusals)
{
    BrowseRecorder r;
    ASSERT_TRUE(start({"--model", "92"}));
    EXPECT_EQ(NetBrowse(1, &r.sink, 0, 0, 2, 3), -2);
    // The device type must have come to be refused.
    int status = 0;
    answered([&] {
        status = start({"--model", "69"}) ? NetBrowse(1, &r.sink, 0, 0, 2, 1) : 99;
        if (status == 0)
            CancelNetBrowse(1);
        return status == -2;
    });
    EXPECT_EQ(status, -2);
    EXPECT_EQ(NetBrowse(1, &r.sink, 1, 0, 2, 3), -1);  // index 1: no port in the table
    // A device name outside /dev/ is never opened; the settings say which entry is wrong.
    SetLinkSetting("Link/SerialPorts", QStringList{QStringLiteral("/etc/hostname")});
    EXPECT_EQ(NetBrowse(1, &r.sink, 0, 0, 2, 3), -1);
    char text[256] = {};
    EXPECT_GT(QuenloSettingsError(text, sizeof text), 0);
    EXPECT_NE(std::string(text).find("SerialPorts"), std::string::npos);
    BrowseRecorder::Drain(20);
    EXPECT_TRUE(r.events.empty());
}

TEST_F(Serial, CancelEndsTheWorkerWithoutAnotherDelivery)
{
    BrowseRecorder r;
    ASSERT_TRUE(start({"--model", "92", "--browse-delay", "15"}));
    ASSERT_EQ(NetBrowse(1, &r.sink, 0, 0, 2, 1), 0);
    ASSERT_TRUE(r.WaitEvents(3));
    CancelNetBrowse(1);
    const size_t seen = r.events.size();
    // The next request purges what the gateway still sends and gets its own reply.
    int values[QUENLO_MAX_IO_BYTES] = {};
    unsigned count = 0;
    EXPECT_EQ(GetPollInput(1, 5, values, &count), 0);
    BrowseRecorder::Drain(100);
    EXPECT_EQ(r.events.size(), seen);
    EXPECT_FALSE(r.done());
}

TEST_F(Serial, Requests)
{
    BrowseRecorder r;
    ASSERT_TRUE(browse({"--model", "92"}, r));
    // The requests below are answered within their pauses (the change-of-state input at 3 has
    // nothing new, answered in time or not).
    int values[QUENLO_MAX_IO_BYTES] = {};
    unsigned count = 0;
    int status = -9;
    answered([&] {
        count = 0;
        status = GetPollInput(1, 5, values, &count);
        return status == 0 && count == 3;
    });
    EXPECT_EQ(status, 0);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(values[2], 0x0C);
    EXPECT_FALSE(log({"proto=serial", "cmd=06", "bytes=FE0605FD"}).empty());
    answered([&] {
        count = 0;
        status = GetCosInput(1, 5, values, &count);
        return status == 0 && count == 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, 2u);
    count = 77;
    EXPECT_EQ(GetCosInput(1, 3, values, &count), 0);  // nothing new: untouched
    EXPECT_EQ(count, 77u);

    int out[3] = {0x11, 0x22, 0x33};
    answered([&] { return (status = SetPollOutput(1, 5, out, 3)) == 4; });
    EXPECT_EQ(status, 4);
    EXPECT_FALSE(log({"proto=serial", "cmd=07", "sum=ok", "bytes=FE070503112233", "FD"}).empty());

    unsigned char buf[32] = {};
    _DNetVal v{sizeof buf, 0, buf};
    answered([&] { return (status = ReadParam({3, 1, 1, 7}, &v)) == 0; });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(v.length, 12);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 1), 11), "Valve Block");
    EXPECT_FALSE(log({"proto=serial", "cmd=0E", "sum=ok", "bytes=FE0E03010001000700"}).empty());
    answered([&] { return (status = ReadParam({5, 1, 1, 9}, &v)) == 0x0008FF; });
    EXPECT_EQ(status, 0x0008FF);

    unsigned char data[2] = {0x34, 0x12};
    _DNetVal w{sizeof data, 2, data};
    answered([&] { return (status = WriteParam({5, 0x0F, 1, 1}, &w)) == 0; });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(w.length, 2);
    EXPECT_FALSE(log({"proto=serial", "cmd=10", "sum=ok", "end=ok"}).empty());
    EXPECT_FALSE(log({"proto=serial", "action=write-attribute", "mac=5", "result=ok"}).empty());

    EXPECT_EQ(SaveScanList(1), 0);
    EXPECT_FALSE(log({"proto=serial", "action=save-scan-list"}).empty());
}

TEST_F(Serial, RequestsOnALineThatLiesOrStaysSilent)
{
    struct Case {
        const char* name;
        const char* fault;
        int (*call)();
        int expected;
        int requests;  // of the command, as the gateway saw them
        const char* command;
    } cases[] = {
        {"write attribute, silent", "silence:ser-10",
         [] {
             unsigned char d[1] = {1};
             _DNetVal w{1, 1, d};
             return WriteParam({5, 0x0F, 1, 1}, &w);
         },
         -1, 1, "cmd=10"},
        {"read attribute, silent: three requests", "silence:ser-0E",
         [] {
             unsigned char d[8];
             _DNetVal v{8, 0, d};
             return ReadParam({5, 1, 1, 1}, &v);
         },
         -1, 3, "cmd=0E"},
        {"poll output, silent", "silence:ser-07",
         [] {
             int o[1] = {1};
             return SetPollOutput(1, 5, o, 1);
         },
         -1, 1, "cmd=07"},
        {"poll input, silent: nothing, outputs untouched", "silence:ser-06",
         [] {
             int vals[QUENLO_MAX_IO_BYTES];
             unsigned n = 42;
             const int s = GetPollInput(1, 5, vals, &n);
             return s == 0 && n == 42 ? 0 : -9;
         },
         0, 1, "cmd=06"},
        {"poll input, a count beyond the data", "lie-count:ser-06",
         [] {
             int vals[QUENLO_MAX_IO_BYTES];
             unsigned n = 0;
             return GetPollInput(1, 5, vals, &n);
         },
         -1, 1, "cmd=06"},
        {"read attribute, another reply command", "wrong-cmd:ser-0E",
         [] {
             unsigned char d[8];
             _DNetVal v{8, 0, d};
             return ReadParam({5, 1, 1, 1}, &v);
         },
         -2, 1, "cmd=0E"},
        {"poll input, noise before the reply", "noise:ser-06",
         [] {
             int vals[QUENLO_MAX_IO_BYTES];
             unsigned n = 0;
             const int s = GetPollInput(1, 5, vals, &n);
             return s == 0 && n == 3 && vals[0] == 0x0A ? 0 : -9;
         },
         0, 1, "cmd=06"},
        {"poll input in pieces", "split:ser-06",
         [] {
             int vals[QUENLO_MAX_IO_BYTES];
             unsigned n = 0;
             const int s = GetPollInput(1, 5, vals, &n);
             return s == 0 && n == 3 ? 0 : -9;
         },
         0, 1, "cmd=06"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case whose outcome needs the gateway's answer is taken again from a new browse of a new
        // gateway when the answer came only after the pause.
        bool browsed = false;
        int result = 0;
        answered([&] {
            NetDisconnect(1);
            BrowseRecorder r;
            browsed = browse({"--model", "92", "--dn-fault", c.fault}, r);
            result = browsed ? c.call() : 0;
            return browsed && result == c.expected;
        });
        ASSERT_TRUE(browsed);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(countLines({"proto=serial", c.command, "sum="}, size_t(c.requests)), size_t(c.requests));
        NetDisconnect(1);
    }
}

TEST_F(Serial, GoodbyeAndNoLink)
{
    BrowseRecorder r;
    ASSERT_TRUE(browse({"--model", "92"}, r));
    EXPECT_EQ(NetDisconnect(1), 0);
    EXPECT_FALSE(log({"proto=serial", "action=goodbye"}).empty());
    EXPECT_EQ(NetDisconnect(1), 0);
    EXPECT_EQ(SaveScanList(1), 0);
    int values[QUENLO_MAX_IO_BYTES] = {};
    unsigned count = 0;
    EXPECT_EQ(GetPollInput(1, 5, values, &count), 22);  // no line to purge
    EXPECT_EQ(log({"proto=serial", "cmd=03"}).size(), 1u);
    EXPECT_TRUE(log({"proto=serial", "cmd=15"}, 0).empty());
}

}  // namespace
