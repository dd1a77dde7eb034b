// The page rules without a window: IPv4 texts, the resends range, the address spin's free MAC ids
// and the adapter dialog's lists.
#include "druvon/property_rules/settings_rules.h"

#include <gtest/gtest.h>

namespace {

struct IpRow {
    const char* text;
    bool ipv4;
};

class Ipv4Text : public ::testing::TestWithParam<IpRow> {};

TEST_P(Ipv4Text, ThreeDotsFourPartsEachAtMost255)
{
    EXPECT_EQ(IsIpv4Text(GetParam().text), GetParam().ipv4) << GetParam().text;
    // A field keeps an address, except the null address, and falls back otherwise.
    const std::string kept = KeptIpText(GetParam().text, "192.168.0.10");
    const bool keeps = GetParam().ipv4 && std::string(GetParam().text) != "0.0.0.0";
    EXPECT_EQ(kept, keeps ? GetParam().text : "192.168.0.10");
}

INSTANTIATE_TEST_SUITE_P(Rows, Ipv4Text,
                         ::testing::Values(IpRow{"10.0.0.1", true}, IpRow{"255.255.255.255", true},
                                           IpRow{"0.0.0.0", true}, IpRow{"192.168.0.256", false},
                                           IpRow{"256.1.1.1", false}, IpRow{"10.0.1", false},
                                           IpRow{"10.0.0.1.5", false}, IpRow{"10.0.a.1", false},
                                           IpRow{"10.0.0.", false}, IpRow{".0.0.1", false},
                                           IpRow{"1000.0.0.1", false}, IpRow{"10.0.0.0001", true},
                                           IpRow{"10.0.0.99999999999999999999", false}, IpRow{"", false},
                                           IpRow{" 10.0.0.1", false}, IpRow{"10.0.0.-1", false}));

TEST(SettingsRules, ResendsFrom2To254)
{
    const struct {
        const char* text;
        bool accepted;
    } rows[] = {{"1", false}, {"2", true}, {"3", true}, {"253", true}, {"254", true}, {"255", false},
                {"0", false}, {"", false}, {"abc", false}, {"99999999999", false}};
    for (const auto& r : rows)
        EXPECT_EQ(ResendsAccepted(r.text), r.accepted) << r.text;
}

TEST(SettingsRules, SpinStepsToTheNextFreeMacId)
{
    std::array<int, 64> used{};
    for (int mac : {3, 4, 6, 62})
        used[size_t(mac)] = 1;
    // From the node's own id 5: up skips 6, down skips 4 and 3.
    EXPECT_EQ(StepFreeMac(used, 5, 5, +1), 7);
    EXPECT_EQ(StepFreeMac(used, 5, 5, -1), 2);
    EXPECT_EQ(StepFreeMac(used, 5, 61, +1), 63);
    EXPECT_EQ(StepFreeMac(used, 5, 63, +1), 5);  // nothing above 63
    EXPECT_EQ(StepFreeMac(used, 5, 0, -1), 5);   // nothing below 0
    EXPECT_EQ(StepFreeMac(used, 5, 20, 0), 5);
    // The node's own id counts as free although the table marks it.
    used[5] = 1;
    EXPECT_EQ(StepFreeMac(used, 5, 7, -1), 5);
    // Every id above held by others: back to its own.
    std::array<int, 64> full{};
    full.fill(1);
    EXPECT_EQ(StepFreeMac(full, 10, 10, +1), 10);
    // A typed position outside the range still steps into it.
    EXPECT_EQ(StepFreeMac(used, 5, 900, -1), 63);
}

TEST(SettingsRules, AdapterListsKnowTheirItems)
{
    EXPECT_EQ(PolledSizeIndex("8"), 0);
    EXPECT_EQ(PolledSizeIndex("224"), 10);
    EXPECT_EQ(PolledSizeIndex("50"), -1);
    EXPECT_EQ(PolledSizeIndex(""), -1);
    EXPECT_EQ(BaudTextIndex("125k"), 0);
    EXPECT_EQ(BaudTextIndex("500k"), 2);
    EXPECT_EQ(BaudTextIndex("500K"), -1);
}

TEST(SettingsRules, ModbusTcpDefaults)
{
    tagModbusTCP m;
    m.ipAssignment = 1;
    SetModbusTcpDefaults(m, "open");
    EXPECT_EQ(m.valid, 1);
    EXPECT_EQ(m.ipAssignment, 0);
    EXPECT_EQ(m.ipAddress, "192.168.0.10");
    EXPECT_EQ(m.subnetMask, "255.255.255.0");
    EXPECT_EQ(m.gateway, "192.168.0.1");
    EXPECT_EQ(m.dns1, "0.0.0.0");
    EXPECT_EQ(m.dns2, "0.0.0.0");
    EXPECT_EQ(m.port, "502");
    EXPECT_EQ(m.unitIdCheck, "open");
    EXPECT_EQ(m.unitId, "1");
}

}  // namespace
