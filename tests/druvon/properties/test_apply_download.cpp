// The download that Apply starts, road by road, against a scripted link: which calls go out, which
// questions and results the user sees, and whether the program is still online afterwards.
#include "support/link_script.h"
#include "network_fixture.h"

#include "druvon/property_rules/apply_download.h"
#include "druvon/texts.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

class ScriptedMessages : public ApplyMessages {
public:
    std::deque<int> answers;
    std::vector<int> shown;
    int Show(int textId, plat::Buttons buttons) override
    {
        shown.push_back(textId);
        // An OK-only box never takes an answer, so a row's answers line up with its questions
        // alone. For example, {OK, CANCEL} in SwitchDeclined answers the apply question with OK
        // and the role-switch question with CANCEL, and the failure message after them takes
        // nothing.
        if (buttons == plat::Buttons::Ok || answers.empty())
            return plat::IDOK;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Profinet passes false as Download's second argument, and both Modbus roads pass true. Only
// OfflineModbus starts offline and runs the gateway search.
enum class Road { Profinet, OnlineModbus, OfflineModbus };

// One scripted case: the link's results, the user's answers, and the calls, messages and online
// state expected afterwards.
struct ApplyRow {
    const char* name;
    Road road;
    // Copied into the master's deviceNetSlave.slaveMode before the run. In the switch rows, 0
    // leads to the switch-to-master question and 1 to the switch-to-slave question.
    int slaveMode;
    // Pairs of call name and result code, handed to link.answer before the run.
    std::vector<std::pair<const char*, int>> results;
    std::vector<int> answers;  // to the questions, in order; OK when none is left
    // The exact calls the link must see, in order, with arguments where the script records them.
    std::vector<std::string> calls;
    std::vector<int> messages;
    // Expected value of both documentOnline and selection.isOnline after the run.
    int onlineAfter;
};
// Lets gtest print a failing row by its name instead of dumping the struct.
void PrintTo(const ApplyRow& row, std::ostream* os) { *os << row.name; }

constexpr int OK = plat::IDOK;
constexpr int CANCEL = plat::IDCANCEL;
const std::string kConnect = "EtherNetConnect2(10.77.0.2)";

// Builds a master at MAC 3 with two slaves it owns at MAC 5 and 9, plus a working scan entry for
// each. It records what the download's two hooks report.
struct Download {
    RulesNetwork n{3};
    ScriptedLink link;
    ScriptedMessages messages;
    LinkSelection selection;
    int documentOnline = 0;
    bool searched = false;
    bool searchPicks = true;
    int leftOnline = 0;
    std::vector<tagSCANNODEINFO*> entries;

    explicit Download(Road road)
    {
        // Both slaves start marked online, so the test can see whether leaving the online state
        // clears the marks.
        n.Slave(5, 3)->seenOnline = 1;
        n.Slave(9, 3)->seenOnline = 1;
        // The order here, 5 then 9, is the order EntriesGoOutInTheirOrder expects at the link.
        entries = {n.Working(RulesNetwork::Entry(5)), n.Working(RulesNetwork::Entry(9))};
        n.master->modbusTcp.ipAddress = "10.77.0.9";
        selection.modbusGatewayIp = "10.77.0.2";
        selection.linkMedium = 1;
        // The Profinet road uses model 2, and both Modbus roads use 4.
        selection.gatewayModel = road == Road::Profinet ? 2 : 4;
        // Chained assignment: the document's flag and the selection start equal, online on every
        // road but OfflineModbus.
        documentOnline = selection.isOnline = road == Road::OfflineModbus ? 0 : 1;
    }

    void Run(Road road)
    {
        // The test later reads documentOnline and selection back, so whatever the download leaves
        // in them is what the rows check.
        ApplyDownload d(link, messages, selection, documentOnline, n.network);
        // Records that the search ran. Returning false stands for a search the user closed without
        // picking a gateway.
        d.runGatewaySearch = [this] {
            searched = true;
            return searchPicks;
        };
        // Counts how often the download reports leaving the online state. The test expects at most
        // one report.
        d.onlineLeft = [this] { ++leftOnline; };
        d.Download(*n.master, road != Road::Profinet, entries);
    }
};

class ApplyRoads : public ::testing::TestWithParam<ApplyRow> {};

TEST_P(ApplyRoads, EndWithTheirMessageAndTheOnlineStateRight)
{
    const ApplyRow& row = GetParam();
    Download d(row.road);
    d.n.master->deviceNetSlave.slaveMode = row.slaveMode;
    for (const auto& [call, result] : row.results)
        d.link.answer(call, {result});
    // Loaded last, after the link script. ScriptedMessages then hands these out one per question.
    d.messages.answers.assign(row.answers.begin(), row.answers.end());
    d.Run(row.road);

    EXPECT_EQ(d.link.calls, row.calls);
    EXPECT_EQ(d.messages.shown, row.messages);
    EXPECT_EQ(d.documentOnline, row.onlineAfter);
    EXPECT_EQ(d.selection.isOnline, row.onlineAfter);
    // Only an online road that ends offline has left the online state. The offline road was never
    // online, so it never reports leaving.
    const bool left = row.road != Road::OfflineModbus && row.onlineAfter == 0;
    EXPECT_EQ(d.leftOnline, left ? 1 : 0);
    // Leaving the online state also clears the diagram's online marks.
    EXPECT_EQ(d.n.network.FindNode(5)->seenOnline, left ? 0 : 1);
    // The search runs on the offline road only; both online roads reuse the current connection.
    EXPECT_EQ(d.searched, row.road == Road::OfflineModbus);
}

// The calls every online road makes when it drops the connection.
const std::vector<std::string> kOnlineLeave = {"EtherNetDisconnect2", "Disconnect"};

// Takes a by value and appends b, so the result is a new list and neither argument is changed.
std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Online Modbus rows. ViewModeModbus answering -1 is a plain failure, and -2 leads to a
// role-switch question chosen by slaveMode. Any row that switches or declines a switch ends with
// kOnlineLeave and offline (0). SwitchToMasterFails is the exception: it stays online with no
// leave calls. A declined apply question makes no link call at all.
INSTANTIATE_TEST_SUITE_P(
    Online, ApplyRoads,
    ::testing::Values(
        ApplyRow{"Applied", Road::OnlineModbus, 0, {}, {}, {"ViewModeModbus", "EtherNet2Apply"}, {druvon::texts::kApplyQuestion, druvon::texts::kApplySucceeded}, 1},
        ApplyRow{"QuestionDeclined", Road::OnlineModbus, 0, {}, {CANCEL}, {}, {druvon::texts::kApplyQuestion, druvon::texts::kApplyFailed}, 1},
        ApplyRow{"ModeQueryFails", Road::OnlineModbus, 0, {{"ViewModeModbus", -1}}, {}, {"ViewModeModbus"},
                 {druvon::texts::kApplyQuestion, druvon::texts::kApplyFailed}, 1},
        // A gateway that refuses the settings in its mode has not taken them: no success.
        ApplyRow{"RefusedInItsMode", Road::OnlineModbus, 0, {{"EtherNet2Apply", -2}}, {},
                 {"ViewModeModbus", "EtherNet2Apply"}, {druvon::texts::kApplyQuestion, druvon::texts::kApplyFailed}, 1},
        ApplyRow{"ApplyFails", Road::OnlineModbus, 0, {{"EtherNet2Apply", -1}}, {},
                 {"ViewModeModbus", "EtherNet2Apply"}, {druvon::texts::kApplyQuestion, druvon::texts::kApplyFailed}, 1},
        ApplyRow{"SlaveModeApplied", Road::OnlineModbus, 1, {}, {}, {"ViewModeModbus", "SendEthernetSlavePack"},
                 {druvon::texts::kApplyQuestion, druvon::texts::kApplySucceeded}, 1},
        ApplyRow{"SlaveModeFails", Road::OnlineModbus, 1, {{"SendEthernetSlavePack", -1}}, {},
                 {"ViewModeModbus", "SendEthernetSlavePack"}, {druvon::texts::kApplyQuestion, druvon::texts::kApplyFailed}, 1},
        // Declining the role switch closes the link, and the program knows it is offline now.
        ApplyRow{"SwitchDeclined", Road::OnlineModbus, 0, {{"ViewModeModbus", -2}}, {OK, CANCEL},
                 Then({"ViewModeModbus"}, kOnlineLeave), {druvon::texts::kApplyQuestion, druvon::texts::kSwitchToMasterQuestion, druvon::texts::kApplyFailed}, 0},
        ApplyRow{"SwitchedToSlave", Road::OnlineModbus, 1, {{"ViewModeModbus", -2}}, {},
                 Then({"ViewModeModbus", "SendEthernetMasterPack", "RemoteReset"}, kOnlineLeave),
                 {druvon::texts::kApplyQuestion, druvon::texts::kSwitchToSlaveQuestion, druvon::texts::kOnlineSwitched}, 0},
        ApplyRow{"SwitchToSlaveNeedsTheDial", Road::OnlineModbus, 1,
                 {{"ViewModeModbus", -2}, {"SendEthernetMasterPack", -2}}, {},
                 Then({"ViewModeModbus", "SendEthernetMasterPack"}, kOnlineLeave), {druvon::texts::kApplyQuestion, druvon::texts::kSwitchToSlaveQuestion, druvon::texts::kDialSwitchOffline}, 0},
        ApplyRow{"SwitchToSlaveFails", Road::OnlineModbus, 1,
                 {{"ViewModeModbus", -2}, {"SendEthernetMasterPack", -1}}, {},
                 Then({"ViewModeModbus", "SendEthernetMasterPack"}, kOnlineLeave), {druvon::texts::kApplyQuestion, druvon::texts::kSwitchToSlaveQuestion, druvon::texts::kApplyFailed}, 0},
        ApplyRow{"SwitchedToMasterRestartFails", Road::OnlineModbus, 0, {{"ViewModeModbus", -2}, {"RemoteReset", -1}},
                 {}, Then({"ViewModeModbus", "SendEthernetSlavePack", "RemoteReset"}, kOnlineLeave),
                 {druvon::texts::kApplyQuestion, druvon::texts::kSwitchToMasterQuestion, druvon::texts::kOnlineSwitchFailed}, 0},
        ApplyRow{"SwitchToMasterFails", Road::OnlineModbus, 0,
                 {{"ViewModeModbus", -2}, {"SendEthernetSlavePack", -1}}, {},
                 {"ViewModeModbus", "SendEthernetSlavePack"}, {druvon::texts::kApplyQuestion, druvon::texts::kSwitchToMasterQuestion, druvon::texts::kApplyFailed}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Offline rows: every run ends with Disconnect and offline. The connect comes first unless the
// download question is declined, in which case only Disconnect goes out. EtherNet2Apply answering
// -2 shows kDialSwitchOffline instead of a failure. With {OK, CANCEL}, the download question gets
// OK and the restart question CANCEL, so no RemoteReset follows.
INSTANTIATE_TEST_SUITE_P(
    Offline, ApplyRoads,
    ::testing::Values(
        ApplyRow{"DownloadedAndRestarted", Road::OfflineModbus, 0, {}, {},
                 {kConnect, "ViewModeModbus", "EtherNet2Apply", "RemoteReset", "Disconnect"},
                 {druvon::texts::kDownloadQuestion, druvon::texts::kDownloadSucceeded, druvon::texts::kRestartQuestion, druvon::texts::kRestarted}, 0},
        ApplyRow{"RestartDeclined", Road::OfflineModbus, 0, {}, {OK, CANCEL},
                 {kConnect, "ViewModeModbus", "EtherNet2Apply", "Disconnect"}, {druvon::texts::kDownloadQuestion, druvon::texts::kDownloadSucceeded, druvon::texts::kRestartQuestion}, 0},
        ApplyRow{"RestartFails", Road::OfflineModbus, 0, {{"RemoteReset", -1}}, {},
                 {kConnect, "ViewModeModbus", "EtherNet2Apply", "RemoteReset", "Disconnect"},
                 {druvon::texts::kDownloadQuestion, druvon::texts::kDownloadSucceeded, druvon::texts::kRestartQuestion, druvon::texts::kRestartFailed}, 0},
        ApplyRow{"QuestionDeclined", Road::OfflineModbus, 0, {}, {CANCEL}, {"Disconnect"}, {druvon::texts::kDownloadQuestion, druvon::texts::kDownloadFailed}, 0},
        ApplyRow{"ConnectFails", Road::OfflineModbus, 0, {{"EtherNetConnect2", -1}}, {}, {kConnect, "Disconnect"},
                 {druvon::texts::kDownloadQuestion, druvon::texts::kDownloadFailed}, 0},
        ApplyRow{"ModeQueryFails", Road::OfflineModbus, 0, {{"ViewModeModbus", -1}}, {},
                 {kConnect, "ViewModeModbus", "Disconnect"}, {druvon::texts::kDownloadQuestion, druvon::texts::kDownloadFailed}, 0},
        ApplyRow{"RefusedInItsMode", Road::OfflineModbus, 0, {{"EtherNet2Apply", -2}}, {},
                 {kConnect, "ViewModeModbus", "EtherNet2Apply", "Disconnect"}, {druvon::texts::kDownloadQuestion, druvon::texts::kDialSwitchOffline}, 0},
        ApplyRow{"ApplyFails", Road::OfflineModbus, 0, {{"EtherNet2Apply", -1}}, {},
                 {kConnect, "ViewModeModbus", "EtherNet2Apply", "Disconnect"}, {druvon::texts::kDownloadQuestion, druvon::texts::kDownloadFailed}, 0},
        ApplyRow{"SlaveModeDownloaded", Road::OfflineModbus, 1, {}, {OK, CANCEL},
                 {kConnect, "ViewModeModbus", "SendEthernetSlavePack", "Disconnect"}, {druvon::texts::kDownloadQuestion, druvon::texts::kDownloadSucceeded, druvon::texts::kRestartQuestion}, 0},
        ApplyRow{"SlaveModeFails", Road::OfflineModbus, 1, {{"SendEthernetSlavePack", -1}}, {},
                 {kConnect, "ViewModeModbus", "SendEthernetSlavePack", "Disconnect"}, {druvon::texts::kDownloadQuestion, druvon::texts::kDownloadFailed}, 0},
        ApplyRow{"SwitchDeclined", Road::OfflineModbus, 0, {{"ViewModeModbus", -2}}, {OK, CANCEL},
                 {kConnect, "ViewModeModbus", "Disconnect"}, {druvon::texts::kDownloadQuestion, druvon::texts::kSwitchToMasterQuestion, druvon::texts::kDownloadFailed}, 0},
        ApplyRow{"SwitchedToSlave", Road::OfflineModbus, 1, {{"ViewModeModbus", -2}}, {},
                 {kConnect, "ViewModeModbus", "SendEthernetMasterPack", "RemoteReset", "Disconnect"},
                 {druvon::texts::kDownloadQuestion, druvon::texts::kSwitchToSlaveQuestion, druvon::texts::kOfflineSwitched}, 0},
        ApplyRow{"SwitchToSlaveNeedsTheDial", Road::OfflineModbus, 1,
                 {{"ViewModeModbus", -2}, {"SendEthernetMasterPack", -2}}, {},
                 {kConnect, "ViewModeModbus", "SendEthernetMasterPack", "Disconnect"}, {druvon::texts::kDownloadQuestion, druvon::texts::kSwitchToSlaveQuestion, druvon::texts::kDialSwitchOffline}, 0},
        ApplyRow{"SwitchToMasterFails", Road::OfflineModbus, 0,
                 {{"ViewModeModbus", -2}, {"SendEthernetSlavePack", -1}}, {},
                 {kConnect, "ViewModeModbus", "SendEthernetSlavePack", "Disconnect"}, {druvon::texts::kDownloadQuestion, druvon::texts::kSwitchToMasterQuestion, druvon::texts::kDownloadFailed}, 0},
        ApplyRow{"SwitchedToMasterRestartFails", Road::OfflineModbus, 0, {{"ViewModeModbus", -2}, {"RemoteReset", -1}},
                 {}, {kConnect, "ViewModeModbus", "SendEthernetSlavePack", "RemoteReset", "Disconnect"},
                 {druvon::texts::kDownloadQuestion, druvon::texts::kSwitchToMasterQuestion, druvon::texts::kOfflineSwitchFailed}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Profinet asks nothing first and makes the single call EtherNetApply. Any non-zero result, such
// as 20, ends in kApplyFailed, and the road stays online.
INSTANTIATE_TEST_SUITE_P(
    Profinet, ApplyRoads,
    ::testing::Values(ApplyRow{"Applied", Road::Profinet, 0, {}, {}, {"EtherNetApply"}, {druvon::texts::kApplySucceeded}, 1},
                      ApplyRow{"Fails", Road::Profinet, 0, {{"EtherNetApply", -1}}, {}, {"EtherNetApply"}, {druvon::texts::kApplyFailed}, 1},
                      // Only 0 is a download the gateway took.
                      ApplyRow{"SendFails", Road::Profinet, 0, {{"EtherNetApply", 20}}, {}, {"EtherNetApply"}, {druvon::texts::kApplyFailed},
                               1}),
    [](const auto& info) { return std::string(info.param.name); });

// On every road, the two working entries reach the link once each, 5 then 9. The OK and CANCEL
// answer the first question and, offline, decline the restart.
TEST(ApplyDownload, EntriesGoOutInTheirOrder)
{
    for (Road road : {Road::Profinet, Road::OnlineModbus, Road::OfflineModbus}) {
        Download d(road);
        // Assigned after construction, so these answers replace any left from an earlier road's
        // object.
        d.messages.answers = {OK, CANCEL};
        d.Run(road);
        EXPECT_EQ(d.link.sentCount, 2);
        EXPECT_EQ(d.link.sentMacIds, (std::vector<int>{5, 9}));
    }
}

// A search that picks nothing ends the download before any connect or message.
TEST(ApplyDownload, ASearchWithoutAPickEndsSilently)
{
    Download d(Road::OfflineModbus);
    d.searchPicks = false;
    d.Run(Road::OfflineModbus);
    EXPECT_TRUE(d.searched);
    EXPECT_TRUE(d.link.calls.empty());
    EXPECT_TRUE(d.messages.shown.empty());
}

// An unset Modbus TCP block, as default-constructed, makes the default-address question come
// first. That question takes the place of the download question: neither run shows
// kDownloadQuestion.
TEST(ApplyDownload, AnEmptyAddressAsksFirstAndTakesTheDefaultSettings)
{
    Download d(Road::OfflineModbus);
    d.n.master->modbusTcp = tagModbusTCP();
    // CANCEL declines the defaults, so the download fails at once and the block stays unfilled.
    d.messages.answers = {CANCEL};
    d.Run(Road::OfflineModbus);
    EXPECT_EQ(d.messages.shown, (std::vector<int>{druvon::texts::kDefaultIpQuestion, druvon::texts::kDownloadFailed}));
    EXPECT_EQ(d.n.master->modbusTcp.valid, 0);  // declined: nothing filled in

    // Clears only what was recorded; the same Download is reused. Its master still has the empty
    // block, so the second run asks the same question.
    d.link.calls.clear();
    d.messages.shown.clear();
    // OK accepts the defaults, and CANCEL declines the restart after the download.
    d.messages.answers = {OK, CANCEL};
    d.Run(Road::OfflineModbus);
    EXPECT_EQ(d.messages.shown, (std::vector<int>{druvon::texts::kDefaultIpQuestion, druvon::texts::kDownloadSucceeded, druvon::texts::kRestartQuestion}));
    const tagModbusTCP& m = d.n.master->modbusTcp;
    EXPECT_EQ(m.valid, 1);
    EXPECT_EQ(m.ipAddress, "192.168.0.10");
    EXPECT_EQ(m.port, "502");
    EXPECT_EQ(m.unitId, "1");
    // The connection goes to the gateway picked in the search, not to the configured address.
    EXPECT_EQ(d.link.calls.front(), kConnect);
}

}  // namespace
