// The link selection state's rule: for every medium and model, the call each operation makes, with
// the state's parameters; the operations that leave the rule; the station name given back after
// a disconnect; and the shell's gateway link over it. A recording table stands in for the library.
#include "druvon/link/shell_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;  // "Name arg arg ..." per call, in order
int g_disconnectResult = 1;

std::string str(int v) { return std::to_string(v); }

QuenloCalls recordingCalls()
{
    QuenloCalls c{};
    c.NetBrowse = [](int a, const QuenloBrowseSink*, int port, int mac, int baud, int model) {
        g_calls.push_back("NetBrowse " + str(a) + " " + str(port) + " " + str(mac) + " " + str(baud) + " " + str(model));
        return 0;
    };
    c.EtherNetBrowse = [](int a, const QuenloBrowseSink*, const char* ip, int mac, int baud, int model) {
        g_calls.push_back("EtherNetBrowse " + str(a) + " " + ip + " " + str(mac) + " " + str(baud) + " " + str(model));
        return 0;
    };
    c.EtherNetBrowse2 = [](int a, const QuenloBrowseSink*, const char* ip, int mac, int baud, int model) {
        g_calls.push_back("EtherNetBrowse2 " + str(a) + " " + ip + " " + str(mac) + " " + str(baud) + " " + str(model));
        return 0;
    };
    c.CancelNetBrowse = [](int) { g_calls.push_back("CancelNetBrowse"); return 0; };
    c.NetDisconnect = [](int) { g_calls.push_back("NetDisconnect"); return g_disconnectResult; };
    c.EtherNetDisconnect = [](int) { g_calls.push_back("EtherNetDisconnect"); return g_disconnectResult; };
    c.EtherNetDisconnect2 = [](int) { g_calls.push_back("EtherNetDisconnect2"); return g_disconnectResult; };
#define RECORD_PATH(name) c.name = [](_DNetPath p, _DNetVal*) { g_calls.push_back(#name " " + str(p.macId)); return 0; }
    RECORD_PATH(ReadParam);
    RECORD_PATH(EtherNetReadParam);
    RECORD_PATH(EtherNetReadParam2);
    RECORD_PATH(EtherNetReadLen);
    RECORD_PATH(EtherNetReadLen2);
    RECORD_PATH(WriteParam);
    RECORD_PATH(EtherNetWriteParam);
    RECORD_PATH(EtherNetWriteParam2);
#undef RECORD_PATH
#define RECORD_INPUT(name) \
    c.name = [](int, unsigned char mac, int*, unsigned*) { g_calls.push_back(#name " " + str(mac)); return 0; }
    RECORD_INPUT(GetPollInput);
    RECORD_INPUT(EtherNetGetPollInput);
    RECORD_INPUT(EtherNetGetPollInput2);
    RECORD_INPUT(GetCosInput);
    RECORD_INPUT(EtherNetGetCosInput);
    RECORD_INPUT(EtherNetGetCosInput2);
#undef RECORD_INPUT
#define RECORD_OUTPUT(name) \
    c.name = [](int, unsigned char mac, int*, int n) { g_calls.push_back(#name " " + str(mac) + " " + str(n)); return 0; }
    RECORD_OUTPUT(SetPollOutput);
    RECORD_OUTPUT(EtherNetSetPollOutput);
    RECORD_OUTPUT(EtherNetSetPollOutput2);
#undef RECORD_OUTPUT
    c.SaveScanList = [](int) { g_calls.push_back("SaveScanList"); return 0; };
    c.EtherNetSaveScanList = [](int) { g_calls.push_back("EtherNetSaveScanList"); return 0; };
    return c;
}

LinkSelection selection(int medium, int model)
{
    LinkSelection s;
    s.linkMedium = medium;
    s.gatewayModel = model;
    s.comPortIndex = 2;
    s.masterAddress = 7;
    s.baudIndex = 1;
    s.profinetGatewayIp = "10.0.0.5";
    s.modbusGatewayIp = "10.0.0.9";
    return s;
}

struct Row {
    int medium;
    int model;
    const char* browse;
    const char* disconnect;
    const char* readLength;
    const char* save;
};

// Medium 0 is the serial path for any model; on the Ethernet path the Modbus TCP model takes the
// second dialect and every other model the first.
const Row kRows[] = {
    {0, kModelRq720Lx, "NetBrowse 1 2 7 1 0", "NetDisconnect", "ReadParam 3", "SaveScanList"},
    {0, kModelRq710Lx, "NetBrowse 1 2 7 1 3", "NetDisconnect", "ReadParam 3", "SaveScanList"},
    {0, kModelRq720Hb, "NetBrowse 1 2 7 1 4", "NetDisconnect", "ReadParam 3", "SaveScanList"},
    {1, kModelRq710Kv, "EtherNetBrowse 1 10.0.0.5 7 1 2", "EtherNetDisconnect", "EtherNetReadLen 3", "EtherNetSaveScanList"},
    {1, kModelRq720Kv, "EtherNetBrowse 1 10.0.0.5 7 1 1", "EtherNetDisconnect", "EtherNetReadLen 3", "EtherNetSaveScanList"},
    {1, kModelRq720Hb, "EtherNetBrowse2 1 10.0.0.9 7 1 4", "EtherNetDisconnect2", "EtherNetReadLen2 3", "EtherNetSaveScanList"},
    {2, kModelRq710Kv, "NetBrowse 1 2 7 1 2", "NetDisconnect", "ReadParam 3", "SaveScanList"},
};

TEST(ExportRule, EachOperationCallsItsFamilysFunction)
{
    const QuenloCalls calls = recordingCalls();
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.browse);
        const LinkSelection s = selection(row.medium, row.model);
        const LinkCalls link(s, calls);
        g_calls.clear();
        int values[QUENLO_MAX_IO_BYTES];
        unsigned count = 0;
        link.Browse(nullptr);
        link.Disconnect();
        link.ReadIoLength({3, 0, 0, 0}, nullptr);
        link.SaveScanList();
        link.ReadAttribute({3, 1, 1, 7}, nullptr);
        link.WriteAttribute({4, 1, 1, 7}, nullptr);
        link.ReadPollInput(5, values, &count);
        link.ReadCosInput(6, values, &count);
        link.WritePollOutput(8, values, 2);
        link.CancelBrowse();
        const std::string p = FamilyOf(s) == LinkFamily::Serial ? "" : "EtherNet";
        const std::string q = FamilyOf(s) == LinkFamily::EtherNet2 ? "2" : "";
        const std::vector<std::string> expected = {
            row.browse,
            row.disconnect,
            row.readLength,
            row.save,
            (p.empty() ? "ReadParam" : p + "ReadParam" + q) + " 3",
            (p.empty() ? "WriteParam" : p + "WriteParam" + q) + " 4",
            (p.empty() ? "GetPollInput" : p + "GetPollInput" + q) + " 5",
            (p.empty() ? "GetCosInput" : p + "GetCosInput" + q) + " 6",
            (p.empty() ? "SetPollOutput" : p + "SetPollOutput" + q) + " 8 2",
            "CancelNetBrowse",
        };
        EXPECT_EQ(g_calls, expected);
    }
}

TEST(ExportRule, StationNameGivenBackAfterADisconnect)
{
    const QuenloCalls calls = recordingCalls();
    struct Case {
        bool configure;  // Configure's close
        int medium;
        int model;
        int result;
        const char* call;
        bool restore;
    } cases[] = {
        {false, 1, kModelRq710Kv, 1, "EtherNetDisconnect", true},
        {false, 1, kModelRq710Kv, 0, "EtherNetDisconnect", false},   // no link was open
        {false, 1, kModelRq720Hb, 1, "EtherNetDisconnect2", false},  // never after the second dialect's
        {false, 0, kModelRq710Kv, 1, "NetDisconnect", false},        // nor off the Ethernet path
        // Configure closes every Ethernet link with the first dialect's call, the Modbus TCP
        // gateway's too, whose gateway has no station name to get back.
        {true, 1, kModelRq710Kv, 1, "EtherNetDisconnect", true},
        {true, 1, kModelRq720Kv, 0, "EtherNetDisconnect", false},
        {true, 1, kModelRq720Hb, 1, "EtherNetDisconnect", false},
        {true, 0, kModelRq720Hb, 1, "NetDisconnect", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.configure ? "Configure " : "") + std::to_string(c.medium) + " " +
                     std::to_string(c.model) + " " + std::to_string(c.result));
        const LinkSelection s = selection(c.medium, c.model);
        g_calls.clear();
        g_disconnectResult = c.result;
        const LinkCalls link(s, calls);
        const LinkCalls::Closed closed = c.configure ? link.DisconnectForConfigure() : link.Disconnect();
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0], c.call);
        EXPECT_EQ(closed.restoreStationName, c.restore);
        // The shell's gateway link does the same and calls its hook when the name goes back.
        QuenloShellLink gateway(calls);
        int restored = 0;
        gateway.restoreStationName = [&restored] { ++restored; };
        g_calls.clear();
        if (c.configure)
            gateway.CloseLinkForConfigure(s);
        else
            gateway.CloseLink(s);
        EXPECT_EQ(g_calls, std::vector<std::string>{c.call});
        EXPECT_EQ(restored, c.restore ? 1 : 0);
    }
    g_disconnectResult = 1;
}

// The scan list's save and Configure's goodbye run through the shell's wait, each as one request
// whose result the wait returns; the plain close does not wait, and the station name goes back
// after the wait, on the caller's side.
TEST(ExportRule, TheSaveAndConfiguresGoodbyeRunThroughTheWait)
{
    const QuenloCalls calls = recordingCalls();
    const LinkSelection s = selection(1, kModelRq710Kv);
    QuenloShellLink link(calls);
    std::vector<std::string> seen;  // the calls and the waits, in order
    link.waitFor = [&seen](const std::function<int()>& request) {
        seen.push_back("wait");
        const int r = request();
        seen.insert(seen.end(), g_calls.begin(), g_calls.end());
        g_calls.clear();
        return r;
    };
    link.restoreStationName = [] { g_calls.push_back("restore"); };
    g_calls.clear();
    g_disconnectResult = 1;
    link.SaveScanList(s);
    link.CloseLinkForConfigure(s);
    link.CloseLink(s);
    seen.insert(seen.end(), g_calls.begin(), g_calls.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"wait", "EtherNetSaveScanList", "wait", "EtherNetDisconnect", "restore",
                                              "EtherNetDisconnect", "restore"}));
}

TEST(ExportRule, TheStatesDefaults)
{
    const LinkSelection fresh;
    EXPECT_EQ(FamilyOf(fresh), LinkFamily::Serial);  // before any path was chosen
    EXPECT_EQ(fresh.profinetGatewayIp, "Default");
    EXPECT_EQ(fresh.modbusFirmwareVersion, "Default");
    EXPECT_EQ(fresh.ethMasterAddressText, "0");
    EXPECT_EQ(fresh.oneClickSaveDone, 1);
}

}  // namespace
