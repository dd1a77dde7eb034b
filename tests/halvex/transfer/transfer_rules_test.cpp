// The decisions of a transfer as tables: the checks before a download, what the firmware level,
// the role and the gateway's mode allow, and the node-address list of an upload.
#include "halvex/config/live_config.h"
#include "halvex/texts.h"
#include "halvex/transfer/transfer_rules.h"
#include "platform/core/texts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// ---- checks 1 to 5 ----

struct CheckRow {
    const char* name;
    int32_t model;
    int nodes;                 // slave nodes 10, 11, ... each with one poll input of `bytes`
    const char* bytes;         // byte-count text of every command
    const char* ownAddress;    // the gateway's own DeviceNet node address
    const char* lastAddress;   // address text of the last slave node (nullptr: its number)
    bool fits;                 // what the recalculation reports
    int check;                 // the check that refuses, 0 for none
    int messageId;
    bool disables;
    bool recalculated;         // the recalculation ran
    const char* text;          // the composed message of check 3
};

void PrintTo(const CheckRow& r, std::ostream* os)
{
    *os << r.name;
}

class DownloadChecks : public ::testing::TestWithParam<CheckRow> {};

TEST_P(DownloadChecks, FirstFailingCheckDecides)
{
    const CheckRow& r = GetParam();
    LiveConfiguration live;
    ProfinetBlockTable blocks;
    ResetToDefaults(live, blocks);
    CONFIG& c = live.config;
    c.scanner.nodeAddress = r.ownAddress;
    for (int k = 0; k < r.nodes; ++k) {
        c.nodes[size_t(k)].address = QByteArray::number(10 + k);
        INSTRUCTION& i = c.commands[size_t(k)];
        i.nodeAddress = c.nodes[size_t(k)].address;
        i.type = "3";
        i.byteCount = r.bytes;
    }
    if (r.lastAddress && r.nodes > 0)
        c.nodes[size_t(r.nodes - 1)].address = r.lastAddress;
    c.nodeCount = r.nodes;
    c.commandCount = r.nodes;
    bool ran = false;
    const gw::DownloadCheck d = gw::CheckDownloadConfiguration(c, r.model, [&] {
        ran = true;
        return r.fits;
    });
    EXPECT_EQ(d.check, r.check);
    EXPECT_EQ(d.messageId, r.messageId);
    EXPECT_EQ(d.disablesButton, r.disables);
    EXPECT_EQ(ran, r.recalculated);
    EXPECT_EQ(d.text, QString::fromLatin1(r.text));
}

const char kNode10Empty[] = "Node-10The number of bytes in the command is empty, please confirm and re-download!";

INSTANTIATE_TEST_SUITE_P(
    Table, DownloadChecks,
    ::testing::Values(
        //       name                  model nodes bytes  own   last   fits check msg    dis    recalc text
        CheckRow{"AllPass",                0, 3, "8",   "63", nullptr, true, 0, 0,     false, true,  ""},
        CheckRow{"Model100OneNode",        1, 1, "8",   "63", nullptr, true, 0, 0,     false, true,  ""},
        CheckRow{"Model100TwoNodes",       1, 2, "8",   "63", nullptr, true, 1, halvex::texts::kDownloadOneSlaveNodeOnly, false, false, ""},
        CheckRow{"Model200TwoNodes",       0, 2, "8",   "63", nullptr, true, 0, 0,     false, true,  ""},
        CheckRow{"MappingDoesNotFit",      0, 2, "8",   "63", nullptr, false, 2, halvex::texts::kDownloadMappingOutOfRange, true, true,  ""},
        CheckRow{"ByteCountZero",          0, 1, "0",   "63", nullptr, true, 3, halvex::texts::kDownloadCommandBytesEmpty, true,  true,  kNode10Empty},
        CheckRow{"ByteCount129",           0, 1, "129", "63", nullptr, true, 3, halvex::texts::kDownloadCommandBytesEmpty, true,  true,  kNode10Empty},
        CheckRow{"ByteCount128",           0, 1, "128", "63", nullptr, true, 0, 0,     false, true,  ""},
        CheckRow{"ByteCountNotNumber",     0, 1, "x",   "63", nullptr, true, 3, halvex::texts::kDownloadCommandBytesEmpty, true,  true,  kNode10Empty},
        CheckRow{"OwnAddressEmpty",        0, 1, "8",   "",   nullptr, true, 4, halvex::texts::kDownloadGatewayAddressEmpty, true,  true,  ""},
        CheckRow{"SlaveAddressEmpty",      0, 2, "8",   "63", "",      true, 5, halvex::texts::kDownloadNodeAddressEmpty, true,  true,  ""},
        CheckRow{"SlaveAddressMinusOne",   0, 2, "8",   "63", "-1",    true, 5, halvex::texts::kDownloadNodeAddressEmpty, true,  true,  ""},
        CheckRow{"NoNodesOwnAddressEmpty", 0, 0, "8",   "",   nullptr, true, 4, halvex::texts::kDownloadGatewayAddressEmpty, true,  true,  ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- firmware level, role and gateway mode ----

struct ModeRow {
    int udpMajor;      // firmware major number from the UDP reply
    int level;         // device-information byte 19
    bool scannerRole;
    bool gatewayScanner;
    gw::ModeDecision expected;
};

std::string RowName(const ModeRow& r)
{
    return "Udp" + std::to_string(r.udpMajor) + "Level" + std::to_string(r.level) + (r.scannerRole ? "Scanner" : "Adapter")
        + "On" + (r.gatewayScanner ? "Scanner" : "Adapter");
}

void PrintTo(const ModeRow& r, std::ostream* os)
{
    *os << RowName(r);
}

class ModeDecisions : public ::testing::TestWithParam<ModeRow> {};

TEST_P(ModeDecisions, Table)
{
    const ModeRow& r = GetParam();
    EXPECT_EQ(gw::DecideDeviceNetMode(r.udpMajor, r.level, r.scannerRole, r.gatewayScanner), r.expected);
}

using MD = gw::ModeDecision;
INSTANTIATE_TEST_SUITE_P(
    Table, ModeDecisions,
    ::testing::Values(
        //     udp level scanner gwScanner
        // Old firmware on both counts cannot run the adapter role.
        ModeRow{1, 1, false, true, MD::Refuse},
        ModeRow{1, 1, false, false, MD::Refuse},
        ModeRow{0, 0, false, false, MD::Refuse},
        // Below level 2 the mode is not compared.
        ModeRow{1, 1, true, false, MD::Proceed},
        ModeRow{1, 1, true, true, MD::Proceed},
        ModeRow{2, 1, false, true, MD::Proceed},
        ModeRow{2, 0, false, false, MD::Proceed},
        // From level 2 on the role must match the gateway's mode.
        ModeRow{2, 2, true, true, MD::Proceed},
        ModeRow{2, 2, false, false, MD::Proceed},
        ModeRow{2, 2, true, false, MD::OfferSwitch},
        ModeRow{2, 2, false, true, MD::OfferSwitch},
        ModeRow{1, 2, false, true, MD::OfferSwitch},
        ModeRow{1, 3, false, false, MD::Proceed}),
    [](const auto& info) { return RowName(info.param); });

TEST(TransferRules, RoleTexts)
{
    EXPECT_TRUE(gw::IsScannerRole("DeviceNet Scanner"));
    EXPECT_FALSE(gw::IsScannerRole("DeviceNet Adapter"));
    EXPECT_FALSE(gw::IsScannerRole("devicenet scanner"));
    EXPECT_FALSE(gw::IsScannerRole(""));
}

// ---- node addresses of an upload ----

struct AddressRow {
    std::vector<int> addresses;
    std::vector<int> indexes;
};

std::string RowName(const AddressRow& r)
{
    std::string s = "Addresses";
    for (int a : r.addresses)
        s += "_" + std::to_string(a);
    return s;
}

void PrintTo(const AddressRow& r, std::ostream* os)
{
    *os << RowName(r);
}

class NodeAddresses : public ::testing::TestWithParam<AddressRow> {};

TEST_P(NodeAddresses, OneBasedFirstAppearance)
{
    std::vector<int> list;
    std::vector<int> got;
    for (int a : GetParam().addresses)
        got.push_back(gw::FindOrAddNodeAddress(list, a));
    EXPECT_EQ(got, GetParam().indexes);
}

INSTANTIATE_TEST_SUITE_P(Table, NodeAddresses,
                         ::testing::Values(AddressRow{{10, 12, 10}, {1, 2, 1}}, AddressRow{{5}, {1}},
                                           AddressRow{{0, 63, 0, 63, 1}, {1, 2, 1, 2, 3}}, AddressRow{{}, {}}),
                         [](const auto& info) { return RowName(info.param); });

}  // namespace
