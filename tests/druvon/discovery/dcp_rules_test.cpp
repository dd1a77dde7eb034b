// Druvon's plain rules of the PROFINET discovery: the device-name checks in their order, the
// temporary station name from a gateway's own name, the ids of the steps' messages and the lines
// below an assignment's report.
#include "druvon/discovery/dcp_texts.h"
#include "druvon/texts.h"
#include "gateway/device_selection.h"
#include "platform/core/texts.h"

#include <QRegularExpression>

#include <cctype>

#include <gtest/gtest.h>

namespace {

// Loads the string table once for the whole suite; the tests derived from this fixture compare
// text ids and read message texts, so they all depend on that table.
class DruvonDcpRules : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(plat::LoadStringTable(QStringLiteral(DRUVON_STRINGS))); }
};

// ---- Device name ----

struct NameCase {
    const char* name;
    int message;  // 0: valid
};

// Each row of the table below runs as its own test, named "row" plus its index.
class DeviceNameRules : public DruvonDcpRules, public ::testing::WithParamInterface<NameCase> {};

TEST_P(DeviceNameRules, FirstBrokenRuleInItsOrder)
{
    // The name is streamed out on failure so that a failing row shows its input; fromUtf8 turns
    // the two bytes of "é" into one character beyond 7-bit ASCII.
    EXPECT_EQ(dcpui::CheckDeviceName(QString::fromUtf8(GetParam().name)), GetParam().message) << GetParam().name;
}

// The rows pin down which rule wins when several break: "_abc-" has an illegal first character
// that is not lower case and a trailing dash, yet expects kNameIllegalCharacter, while "abc def-"
// expects kNameEndsWithDash over its space. The checks thus run empty, length, illegal first
// character, first not lower case, trailing dash, then illegal characters further on.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceNameRules,
    ::testing::Values(
        NameCase{"", druvon::texts::kNameEmpty},                       // empty
        NameCase{"abcdefghij-0123456789", druvon::texts::kNameTooLong},  // 21 characters
        NameCase{"abcdefghij-012345678", 0},       // 20 characters
        NameCase{"a", 0},
        NameCase{"plc-Gateway-7", 0},  // upper case after the first character
        // The first character: illegal before not lower case, both before a trailing "-".
        NameCase{" abc", druvon::texts::kNameIllegalCharacter}, NameCase{"_abc-", druvon::texts::kNameIllegalCharacter}, NameCase{"Abc", druvon::texts::kNameFirstNotLowercase}, NameCase{"1abc", druvon::texts::kNameFirstNotLowercase},
        NameCase{"-abc", druvon::texts::kNameFirstNotLowercase}, NameCase{"Abc-", druvon::texts::kNameFirstNotLowercase},
        // A trailing "-" before an illegal character further on.
        NameCase{"abc def-", druvon::texts::kNameEndsWithDash}, NameCase{"a-", druvon::texts::kNameEndsWithDash}, NameCase{"abc def", druvon::texts::kNameIllegalCharacter}, NameCase{"abc_def", druvon::texts::kNameIllegalCharacter},
        NameCase{"gateway\xc3\xa9", druvon::texts::kNameIllegalCharacter},  // a character beyond 7-bit ASCII
        NameCase{"abc.def", druvon::texts::kNameIllegalCharacter}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

// ---- Temporary station name ----

struct TemporaryCase {
    // Becomes the test's name through the generator at the end of the table.
    const char* label;
    std::string deviceName;
    std::string base;  // before the eight drawn characters
};

class TemporaryName : public DruvonDcpRules, public ::testing::WithParamInterface<TemporaryCase> {};

TEST_P(TemporaryName, BaseThenEightDrawnCharacters)
{
    // A fresh selection for each row, so originalStationName can only come from this call.
    gw::DeviceSelection selection;
    const std::string name = selection.MakeUniqueStationNameFor(GetParam().deviceName, dcpui::StepOptions().temporaryNameBase);
    EXPECT_EQ(selection.originalStationName, GetParam().deviceName);
    // Asserted rather than expected, so the substr checks below never run on a name shorter than
    // the base.
    ASSERT_EQ(name.size(), GetParam().base.size() + 8) << name;
    EXPECT_EQ(name.substr(0, GetParam().base.size()), GetParam().base);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z0-9]{8}$"))
                    .match(QString::fromStdString(name.substr(GetParam().base.size())))
                    .hasMatch())
        << name;
    // Same ceiling as the device-name rules, which take 20 characters and refuse 21.
    EXPECT_LE(name.size(), 20u);
}

// Worked lengths: "plc-dev-1" is cut after its last dash and gets one more, giving "plc-dev--", 9
// + 8 = 17 characters. "abcdefghijk" plus "-" is 12, and 12 + 8 = 20 fits. "abcdefghijkl" would
// need 21, so it falls back to the fixed base, as does "gw a", whose space no device name allows.
INSTANTIATE_TEST_SUITE_P(
    Table, TemporaryName,
    ::testing::Values(TemporaryCase{"up to the last dash, and one more", "plc-dev-1", "plc-dev--"},
                      TemporaryCase{"no dash", "gateway1", "gateway1-"},
                      TemporaryCase{"eleven characters stay", "abcdefghijk", "abcdefghijk-"},
                      TemporaryCase{"twelve give way", "abcdefghijkl", "rqkvtw-"},
                      TemporaryCase{"a name no station could carry", "gw a", "rqkvtw-"}),
    [](const auto& info) {
        // gtest takes only letters, digits and '_' in parameter names, so every other character
        // becomes '_'. The uint8_t cast keeps isalnum defined for bytes above 127.
        std::string s = info.param.label;
        for (char& c : s)
            c = std::isalnum(uint8_t(c)) ? c : '_';
        return s;
    });

// ---- Messages ----

TEST_F(DruvonDcpRules, MessagesOfTheStepsDruvonRuns)
{
    using M = gw::StepMessage;
    // Pairs each step outcome with the text id dcpui maps it to.
    const std::pair<M, int> table[] = {
        {M::NoDeviceSelected, druvon::texts::kSelectDevice}, {M::AdapterGone, druvon::texts::kAdapterGone},   {M::SendFailed, druvon::texts::kSendFailed},
        {M::NameNotSet, druvon::texts::kNameNotSet},       {M::BadIpAddress, druvon::texts::kBadIpAddress},  {M::AddressTaken, druvon::texts::kIpAddressTaken},
        {M::NoFreeAddress, druvon::texts::kNoFreeIpAddress},    {M::AssignedBoth, druvon::texts::kAssignedBoth},  {M::AssignedNameOnly, druvon::texts::kAssignedNameOnly},
        {M::AssignedIpOnly, druvon::texts::kAssignedIpOnly},   {M::AssignedNeither, druvon::texts::kAssignedNeither},
    };
    for (const auto& [message, id] : table) {
        EXPECT_EQ(dcpui::StepMessageId(message), id);
        // The id must also have a non-empty text in the loaded table, so an id missing from the
        // strings file fails here.
        EXPECT_FALSE(plat::Text(id).isEmpty()) << id;
    }
    // The conflict question offers only what the dialog allows: its address cannot be typed.
    EXPECT_FALSE(plat::Text(druvon::texts::kIpAddressTaken).contains(QStringLiteral("re-enter")));
}

TEST_F(DruvonDcpRules, ReportSaysHowEachUnconfirmedSetWent)
{
    using gw::SetOutcome;
    // The refused result carries device error 5, which the detail text repeats as "(error 5)".
    const gw::SetResult confirmed{SetOutcome::Confirmed, 0}, refused{SetOutcome::Refused, 5},
        silent{SetOutcome::NotConfirmed, 0}, unsent{SetOutcome::NotSent, 0};
    struct Row {
        gw::StepMessage message;
        gw::SetResult ip, name;
        QString detail;
    };
    // A confirmed Set adds no line, and each other outcome adds one. The IP line comes before the
    // name line, joined by a newline, so a fully assigned device gets an empty detail.
    const Row rows[] = {
        {gw::StepMessage::AssignedBoth, confirmed, confirmed, {}},
        {gw::StepMessage::AssignedNameOnly, refused, confirmed, "Ethernet parameters: refused by the device (error 5)"},
        {gw::StepMessage::AssignedIpOnly, confirmed, silent, "Device name: not confirmed by the device"},
        {gw::StepMessage::AssignedNeither, unsent, silent,
         "Ethernet parameters: not sent\nDevice name: not confirmed by the device"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(dcpui::StepMessageDetail(r.message, &r.ip, &r.name), r.detail);
    // Below a temporary name that did not go through: how its Set went.
    EXPECT_EQ(dcpui::StepMessageDetail(gw::StepMessage::NameNotSet, &refused, nullptr),
              QStringLiteral("refused by the device (error 5)"));
    // With no Set results given, the detail is empty.
    EXPECT_TRUE(dcpui::StepMessageDetail(gw::StepMessage::SendFailed, nullptr, nullptr).isEmpty());
}

}  // namespace
