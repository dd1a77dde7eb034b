// The plain rules of the device selection: the temporary station name, the station-name rules,
// the next free address of a subnet, the bounded device table, the ARP frames and a refusing Set
// response.
#include "gateway/arp_probe.h"
#include "gateway/dcp_steps.h"
#include "gateway/device_selection.h"
#include "halvex/config/live_config.h"
#include "halvex/gateway/gateway_texts.h"
#include "halvex/texts.h"
#include "support/recording_step_host.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cctype>
#include <random>

#include <deque>
#include <set>

namespace {

// Hands out the given numbers in order, then zeros.
struct Draws {
    // Queue of draws given to the name maker; test 99 pairs them as kind, then character.
    std::deque<uint32_t> values;
    uint32_t operator()()
    {
        // Once the queue runs out every draw is 0, so a test only needs to list the values up to
        // the last one that differs from zero.
        if (values.empty())
            return 0;
        const uint32_t v = values.front();
        values.pop_front();
        return v;
    }
};

// Host byte order; unlike the dialogs' conversion this one takes 255.255.255.255 as well.
uint32_t host(const char* dotted)
{
    // Zero-initialised, so a string inet_pton rejects gives 0.0.0.0. The EXPECT_EQ marks that test
    // failed but lets it keep running.
    in_addr a{};
    EXPECT_EQ(inet_pton(AF_INET, dotted, &a), 1) << dotted;
    // Gives host order so masks, shifts and the probe's set of integers compare addresses as plain
    // numbers.
    return ntohl(a.s_addr);
}

// Inverse of host: turns the value back to network order before formatting, so results are
// compared as dotted strings in failure messages.
std::string dotted(uint32_t hostOrder)
{
    return plat::FormatIpv4(plat::Ipv4{htonl(hostOrder)});
}

}  // namespace

// ---- Temporary station name ----

struct BaseCase {
    const char* label;
    std::string deviceName;
    std::string base;
};

// Each BaseCase pairs a device name with the prefix expected in front of the eight drawn
// characters.
class TemporaryNameBase : public ::testing::TestWithParam<BaseCase> {};

TEST_P(TemporaryNameBase, BaseThenEightDrawnCharacters)
{
    const BaseCase& c = GetParam();
    // Fixed seed, so each case draws the same characters on every run.
    std::mt19937 rng(7);
    // Arguments are the device name, the default base from the options, an empty taken-check, the
    // draw function, and no retry counter.
    const std::string name =
        gw::MakeTemporaryStationName(c.deviceName, gw::HalvexStepOptions().temporaryNameBase, {}, [&] { return uint32_t(rng()); }, nullptr);
    // The cases show how the base is chosen. A name with no dash is kept whole and gets a dash, so
    // "gateway" gives "gateway-". Otherwise the part up to the last dash is kept and a dash is
    // added, so "gw-01" gives "gw--". Any other case falls back to the default base.
    ASSERT_EQ(name.size(), c.base.size() + 8) << name;
    EXPECT_EQ(name.substr(0, c.base.size()), c.base);
    for (char ch : name.substr(c.base.size()))
        EXPECT_TRUE((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) << name;
    // The longest base that is kept, "abcdefghijk-", has 12 characters; with 8 drawn that makes
    // exactly 20. A twelve-letter name would need 21, which is why that case falls back to the
    // default.
    EXPECT_LE(name.size(), 20u);
    EXPECT_NE(name[0], '-');
    // The finished name must pass the same station-name check the dialogs use, where 0 means no
    // rule is broken.
    EXPECT_EQ(gw::CheckStationName(QString::fromStdString(name)), 0) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, TemporaryNameBase,
    ::testing::Values(BaseCase{"no dash", "gateway", "gateway-"},
                      BaseCase{"cut after the last dash", "gw-01", "gw--"},
                      BaseCase{"several dashes", "plc-gw-7", "plc-gw--"},
                      BaseCase{"eleven characters serve", "abcdefghijk", "abcdefghijk-"},
                      BaseCase{"twelve give way to the default", "abcdefghijkl", "wq583-"},
                      BaseCase{"empty name: default, never a leading dash", "", "wq583-"},
                      BaseCase{"leading dash only", "-ab", "wq583-"},
                      BaseCase{"a lone dash", "-", "wq583-"},
                      BaseCase{"characters the rules refuse", "gw.a b", "wq583-"},
                      BaseCase{"bytes beyond ASCII", "g\xe9w", "wq583-"}),
    [](const auto& info) {
        // gtest accepts only letters, digits and underscores in parameter names, so every other
        // character of the label becomes '_'. The uint8_t cast keeps isalnum defined for bytes
        // above 127.
        std::string s = info.param.label;
        for (char& ch : s)
            ch = std::isalnum(uint8_t(ch)) ? ch : '_';
        return s;
    });

TEST(TemporaryName, DrawsLettersOnTwoOfThreeAndDigitsOnTheThird)
{
    // Pairs of draws: kind (mod 3), then letter (mod 26) or digit (mod 10).
    Draws d{{0, 0, 1, 25, 2, 0, 2, 9, 3, 1, 5, 7, 4, 2, 6, 4}};
    // Traced through the pairs. Kinds 0 and 1 (mod 3) draw a letter and kind 2 draws a digit:
    // (0,0) gives a, (1,25) z, (2,0) 0, (2,9) 9, (3,1) b, (5,7) 7, (4,2) c, (6,4) e, which yields
    // "az09b7ce". std::ref makes the function consume d itself rather than a copy.
    EXPECT_EQ(gw::MakeTemporaryStationName("gw", "wq583", {}, std::ref(d), nullptr), "gw-az09b7ce");
}

TEST(TemporaryName, RedrawsWhileTakenAndGivesUpAfter200)
{
    std::set<std::string> taken;
    // The sixteen zeros produce the taken name. The two values after them make the second draw
    // differ, so exactly one retry is expected.
    Draws d{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};  // "aaaaaaaa", then "aaaaaaab"...
    taken.insert("gw-aaaaaaaa");
    // Starts at -1 so the test can tell that the function wrote the counter.
    int retries = -1;
    const std::string name = gw::MakeTemporaryStationName(
        "gw", "wq583", [&](const std::string& n) { return taken.count(n) > 0; }, std::ref(d), &retries);
    EXPECT_EQ(retries, 1);
    EXPECT_NE(name, "gw-aaaaaaaa");

    // Every name taken: 200 redraws, then the last one is used.
    std::mt19937 rng(3);
    // With a check that reports every name as taken, the retries stop at 200 and the last drawn
    // name is still returned with its base.
    const std::string last = gw::MakeTemporaryStationName(
        "gw", "wq583", [](const std::string&) { return true; }, [&] { return uint32_t(rng()); }, &retries);
    EXPECT_EQ(retries, 200);
    EXPECT_EQ(last.substr(0, 3), "gw-");
}

// ---- Station-name rules ----

struct NameRule {
    const char* name;
    int expected;
};

class StationNameRules : public ::testing::TestWithParam<NameRule> {};

TEST_P(StationNameRules, FirstRuleBroken)
{
    // The second argument is the code wanted for an illegal character. The cases check which rule
    // is reported first when a name breaks several.
    EXPECT_EQ(gw::CheckStationName(QString::fromUtf8(GetParam().name), halvex::texts::kNameIllegalCharacterOnOk), GetParam().expected) << GetParam().name;
}

// " gw-" breaks both the character rule and the trailing-dash rule but yields the character code.
// fromUtf8 turns the two bytes \xc3\xa9 into one character above 7-bit ASCII.
INSTANTIATE_TEST_SUITE_P(
    Names, StationNameRules,
    ::testing::Values(NameRule{"", halvex::texts::kNameEmpty},                       // empty
                      NameRule{"abcdefghijklmnopqrst", 0},       // 20 characters
                      NameRule{"abcdefghijklmnopqrstu", halvex::texts::kNameTooLong},  // 21
                      NameRule{"---", halvex::texts::kNameEndsWithDash},                    // only dashes
                      NameRule{"gw a", halvex::texts::kNameIllegalCharacterOnOk},                   // a blank inside
                      NameRule{"GW-Plant-7", 0},                 // upper case passes
                      NameRule{"7gw", 0},                        // leading digit
                      NameRule{"-gw", 0},                        // leading dash passes the rules
                      NameRule{"gw-", halvex::texts::kNameEndsWithDash},                    // trailing dash
                      NameRule{" gw-", halvex::texts::kNameIllegalCharacterOnOk},                   // illegal first character before the dash
                      NameRule{"g- x", halvex::texts::kNameIllegalCharacterOnOk},                   // dash inside, then an illegal one
                      NameRule{"gw.a", halvex::texts::kNameIllegalCharacterOnOk},                   // dot
                      NameRule{"g\xc3\xa9w", halvex::texts::kNameIllegalCharacterOnOk}));           // beyond 7-bit ASCII

// ---- Next free address ----

struct FreeCase {
    const char* label;
    const char* start;
    const char* mask;
    std::vector<const char*> occupied;
    // A null expected means the search must report no free address.
    const char* expected;  // nullptr: none left
    // Addresses the probe callback must never be handed, such as network and broadcast addresses.
    std::vector<const char*> neverProbed;
};

class NextFree : public ::testing::TestWithParam<FreeCase> {};

TEST_P(NextFree, OneRoundInsideTheSubnet)
{
    const FreeCase& c = GetParam();
    std::set<uint32_t> occupied;
    for (const char* o : c.occupied)
        occupied.insert(host(o));
    std::vector<uint32_t> probed;
    int probes = 0;
    // The callback records every address it is asked about and calls it free unless it appears in
    // the occupied set.
    const auto found = gw::NextFreeAddress(host(c.start), host(c.mask), [&](uint32_t a) {
        probed.push_back(a);
        return occupied.count(a) == 0;
    }, &probes);
    if (c.expected) {
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(dotted(*found), c.expected);
    } else {
        EXPECT_FALSE(found.has_value());
    }
    // The counter written by NextFreeAddress must match the number of times the callback actually
    // ran.
    EXPECT_EQ(probes, int(probed.size()));
    // At most 255 probes: one round over the last octet, without the start address.
    EXPECT_LE(probed.size(), 255u);
    const std::set<uint32_t> distinct(probed.begin(), probed.end());
    EXPECT_EQ(distinct.size(), probed.size()) << "an address was probed twice";
    for (uint32_t a : probed) {
        EXPECT_EQ(a & host(c.mask), host(c.start) & host(c.mask)) << dotted(a) << " lies outside the subnet";
        EXPECT_EQ(a >> 8, host(c.start) >> 8) << dotted(a);
        // The start address is taken to be in use and is never offered back.
        EXPECT_NE(a, host(c.start));
    }
    for (const char* n : c.neverProbed)
        EXPECT_EQ(distinct.count(host(n)), 0u) << n;
}

std::vector<const char*> range(const char* prefix, int from, int to)
{
    // The returned pointers point into these strings, so they must outlive the test parameters.
    // deque::push_back keeps references to earlier elements valid.
    static std::deque<std::string> keep;
    std::vector<const char*> out;
    for (int i = from; i <= to; ++i) {
        keep.push_back(std::string(prefix) + std::to_string(i));
        out.push_back(keep.back().c_str());
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Subnets, NextFree,
    ::testing::Values(
        FreeCase{"next address free", "192.168.0.10", "255.255.255.0", {}, "192.168.0.11", {}},
        FreeCase{"skips the occupied ones", "192.168.0.10", "255.255.255.0", {"192.168.0.11", "192.168.0.12"},
                 "192.168.0.13", {}},
        FreeCase{"wraps past the broadcast and the network address", "192.168.0.254", "255.255.255.0", {},
                 "192.168.0.1", {"192.168.0.255", "192.168.0.0"}},
        FreeCase{"255 wraps to 0 in a /16 where x.y.5.0 is a host", "10.1.5.255", "255.255.0.0", {}, "10.1.5.0", {}},
        FreeCase{"the /16 network address is skipped", "10.1.0.255", "255.255.0.0", {}, "10.1.0.1", {"10.1.0.0"}},
        FreeCase{"the /16 broadcast address is skipped", "10.1.255.254", "255.255.0.0", {}, "10.1.255.0",
                 {"10.1.255.255"}},
        FreeCase{"a /26 stays in its quarter", "192.168.0.70", "255.255.255.192", range("192.168.0.", 71, 126),
                 "192.168.0.65", {"192.168.0.127", "192.168.0.64", "192.168.0.128", "192.168.0.63"}},
        FreeCase{"a full /24 ends after one round", "192.168.0.10", "255.255.255.0", range("192.168.0.", 1, 254),
                 nullptr, {"192.168.0.0", "192.168.0.255"}},
        FreeCase{"a full /30", "10.0.0.5", "255.255.255.252", {"10.0.0.6"}, nullptr, {"10.0.0.4", "10.0.0.7"}},
        FreeCase{"a /31 has no network or broadcast address", "10.0.0.4", "255.255.255.254", {}, "10.0.0.5", {}},
        FreeCase{"a /32 has nothing else", "10.0.0.4", "255.255.255.255", {}, nullptr, {}}),
    [](const auto& info) {
        std::string s = info.param.label;
        for (char& ch : s)
            ch = std::isalnum(uint8_t(ch)) ? ch : '_';
        return s;
    });

// ---- Device table ----

TEST(DeviceTable, HoldsAHundredRowsAndIgnoresTheRest)
{
    // Holds at most 100 rows. Rows 100 to 104 are refused with -1 and leave the earlier rows
    // untouched.
    gw::DeviceSelection selection;
    selection.BeginDeviceTable();
    for (int i = 0; i < 105; ++i) {
        dcp::FoundDevice d;
        // The counter goes into the last two bytes, so each of the 105 devices has its own MAC.
        d.response.mac = {0x02, 0, 0, 0, uint8_t(i >> 8), uint8_t(i)};
        d.response.stationName = "gw-" + std::to_string(i);
        d.response.ip = "10.0.0." + std::to_string(i);
        d.adapter = "eth0";
        // The return value is the row the device landed in: i for the first 100, -1 afterwards.
        EXPECT_EQ(selection.RecordFoundDevice(d), i < 100 ? i : -1) << i;
    }
    EXPECT_EQ(selection.foundDevices, 100);
    EXPECT_EQ(selection.stationNames[99], "gw-99");
    EXPECT_EQ(selection.listed[0].ip, "10.0.0.0");
    // A new search starts at row 0; earlier names stay for the uniqueness test.
    selection.BeginDeviceTable();
    EXPECT_EQ(selection.foundDevices, 0);
    EXPECT_EQ(selection.stationNames[50], "gw-50");
}

TEST(DeviceTable, AFailingListingLeavesTheAdapterTableEmpty)
{
    gw::DeviceSelection selection;
    // A stale entry, so the test can show that a failed listing clears every slot.
    selection.adapterNames[3] = "old";
    selection.adapterLister = [](std::vector<plat::NetAdapter>* out, std::string* error) {
        // The failing lister still appends an adapter. That output must be thrown away along with
        // the failure.
        out->push_back({"eth9", {}, 0, false});
        *error = "no permission";
        return false;
    };
    std::vector<plat::NetAdapter> list;
    std::string error;
    // The error text is passed through unchanged, the caller's list stays empty and every adapter
    // slot is cleared.
    EXPECT_FALSE(selection.LoadAdapters(&list, &error));
    EXPECT_EQ(error, "no permission");
    EXPECT_TRUE(list.empty());
    for (const std::string& n : selection.adapterNames)
        EXPECT_TRUE(n.empty());
    selection.adapterLister = [](std::vector<plat::NetAdapter>* out, std::string*) {
        out->push_back({"eth0", {}, 0, false});
        out->push_back({"eth1", {}, 0, false});
        return true;
    };
    // On success the slots fill in listing order, and unused slots stay empty.
    EXPECT_TRUE(selection.LoadAdapters(&list, &error));
    EXPECT_EQ(selection.adapterNames[0], "eth0");
    EXPECT_EQ(selection.adapterNames[1], "eth1");
    EXPECT_TRUE(selection.adapterNames[2].empty());
}

// ---- Steps that end before anything goes out ----

using gw::StepMessage;

TEST(Steps, WithoutAPickOrARecordNothingIsSent)
{
    gw::DeviceSelection selection;
    RecordingStepHost host;
    const gw::StepOptions options = gw::HalvexStepOptions(100, 100);
    // With no device picked, the step reports NoDeviceSelected once and does not mark a temporary
    // name as active.
    EXPECT_FALSE(gw::AssignTemporaryStationName(selection, host, options));
    EXPECT_EQ(host.messages(), std::vector<StepMessage>{StepMessage::NoDeviceSelected});
    EXPECT_FALSE(selection.temporaryName.active);
    // No temporary name went out: the restores have nothing to put back.
    host.told.clear();
    // With no temporary name active the restores succeed without sending anything or telling the
    // host anything.
    EXPECT_TRUE(gw::RestoreStationName(selection, host, options));
    EXPECT_TRUE(gw::RestoreIpParameters(selection, host, options));
    EXPECT_TRUE(host.told.empty());
}

TEST(Steps, AnAssignmentWithAnAddressThatIsNoneStopsAtOnce)
{
    gw::DeviceSelection selection;
    RecordingStepHost host;
    const gw::StepOptions options = gw::HalvexStepOptions(100, 100);
    const gw::AssignmentOutcome out =
        gw::AssignIpAndName(selection, host, {"", {"10.77.0", "255.255.255.0", "10.77.0.1"}, "gw-a"}, options);
    EXPECT_FALSE(out.reported);
    EXPECT_EQ(host.messages(), std::vector<StepMessage>{StepMessage::BadIpAddress});
    // Assign Ethernet says nothing of an address that is none.
    host.told.clear();
    // An empty address yields NotSent without any message to the host.
    EXPECT_EQ(gw::AssignIpParameters(selection, host, {"", "255.255.255.0", "10.77.0.1"}, options).outcome,
              gw::SetOutcome::NotSent);
    EXPECT_TRUE(host.told.empty());
}

TEST(Steps, NothingLeavesFromAnAdapterThatIsNotThisMachines)
{
    gw::DeviceSelection selection;
    selection.sendAdapter = "gone0";
    // A temporary name is set up as active and changed, so the restores would otherwise have
    // something to send.
    selection.temporaryName.active = true;
    selection.temporaryName.nameChanged = true;
    selection.temporaryName.adapter = "gone0";
    selection.temporaryName.ip = "10.77.0.20";
    RecordingStepHost host;
    const gw::StepOptions options = gw::HalvexStepOptions(100, 100);
    EXPECT_EQ(gw::AssignStationName(selection, host, "gw-b", options).outcome, gw::SetOutcome::NotSent);
    EXPECT_EQ(gw::AssignIpParameters(selection, host, {"10.77.0.5", "255.255.255.0", "10.77.0.1"}, options).outcome,
              gw::SetOutcome::NotSent);
    EXPECT_FALSE(gw::AssignIpAndName(selection, host, {"", {"10.77.0.5", "255.255.255.0", "10.77.0.1"}, "gw-b"}, options)
                     .reported);
    EXPECT_FALSE(gw::RestoreStationName(selection, host, options));
    EXPECT_FALSE(gw::RestoreIpParameters(selection, host, options));
    // Each of the five calls stops on the missing adapter and reports AdapterGone exactly once.
    EXPECT_EQ(host.messages(), std::vector<StepMessage>(5, StepMessage::AdapterGone));
}

TEST(Steps, HalvexShowsEachMessageByItsTextAndTheSetResultsBelowIt)
{
    // Loads the product texts before the message-to-text mapping is checked.
    LoadHalvexTexts();
    EXPECT_EQ(gw::StepMessageId(StepMessage::NoDeviceSelected), halvex::texts::kSelectDevice);
    EXPECT_EQ(gw::StepMessageId(StepMessage::IpNotRestored), halvex::texts::kIpNotAssigned);
    EXPECT_EQ(gw::StepMessageId(StepMessage::AddressTaken), halvex::texts::kIpAddressTaken);
    EXPECT_EQ(gw::StepMessageId(StepMessage::AssignedNeither), halvex::texts::kAssignedNeither);
    const gw::SetResult confirmed{gw::SetOutcome::Confirmed, 0};
    const gw::SetResult refused{gw::SetOutcome::Refused, 5};
    const gw::SetResult silent{gw::SetOutcome::NotConfirmed, 0};
    // Without results there is no detail text. One result gives its own text. Two confirmed
    // results give nothing. A refused result with an unconfirmed one gives two lines, each ending
    // in its result's text.
    EXPECT_TRUE(gw::StepMessageDetail(StepMessage::IpNotAssigned, nullptr, nullptr).isEmpty());
    EXPECT_EQ(gw::StepMessageDetail(StepMessage::NameNotSet, &refused, nullptr), gw::SetOutcomeText(refused));
    EXPECT_TRUE(gw::StepMessageDetail(StepMessage::AssignedBoth, &confirmed, &confirmed).isEmpty());
    const QStringList lines = gw::StepMessageDetail(StepMessage::AssignedNeither, &refused, &silent).split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(gw::SetOutcomeText(refused))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(gw::SetOutcomeText(silent))) << lines[1].toStdString();
}

// ---- ARP ----

const plat::MacAddress kLocal{0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
// Same MAC as the source of the ARP reply and of the Set response below; the tests compare the
// parsed sender against it.
const plat::MacAddress kDevice{0x02, 0x00, 0x00, 0x00, 0x0A, 0x01};

TEST(Arp, RequestBytes)
{
    // The 42 bytes of Ethernet header plus ARP body are padded with 18 zeros to reach the 60-byte
    // minimum frame length.
    const std::vector<uint8_t> expected = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // broadcast
        0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE,  // source: the adapter
        0x08, 0x06,                          // ARP
        0x00, 0x01,                          // hardware: Ethernet
        0x08, 0x00,                          // protocol: IPv4
        0x06, 0x04,                          // address lengths
        0x00, 0x01,                          // request
        0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE,  // sender hardware address
        0x0A, 0x4D, 0x00, 0x01,              // sender IPv4 10.77.0.1
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // target hardware address: unknown
        0x0A, 0x4D, 0x00, 0x15,              // target IPv4 10.77.0.21
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // pad to 60
    };
    // The IPv4 arguments are in network order, hence htonl over the host-order helper.
    EXPECT_EQ(gw::BuildArpRequest(kLocal, htonl(host("10.77.0.1")), htonl(host("10.77.0.21"))), expected);
}

TEST(Arp, ReplyIsReadByItsSenderAddressBytes)
{
    // 42 bytes: a 14-byte Ethernet header plus a 28-byte ARP body.
    std::vector<uint8_t> reply = {
        0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE,  // destination: the asker
        0x02, 0x00, 0x00, 0x00, 0x0A, 0x01,  // source
        0x08, 0x06,                          // ARP
        0x00, 0x01, 0x08, 0x00, 0x06, 0x04,  // Ethernet, IPv4, lengths
        0x00, 0x02,                          // reply
        0x02, 0x00, 0x00, 0x00, 0x0A, 0x01,  // sender hardware address
        0x0A, 0x4D, 0x00, 0x15,              // sender IPv4: the address asked for
        0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE,  // target hardware address
        0x0A, 0x4D, 0x00, 0x01,              // target IPv4
    };
    plat::MacAddress sender{};
    // The reply counts only when its sender IPv4 equals the address asked for. The sender MAC is
    // then written out.
    ASSERT_TRUE(gw::ReadArpReply(reply.data(), reply.size(), htonl(host("10.77.0.21")), &sender));
    EXPECT_EQ(sender, kDevice);
    // An answer for another address, a request, and a cut frame are not answers.
    EXPECT_FALSE(gw::ReadArpReply(reply.data(), reply.size(), htonl(host("10.77.0.22")), &sender));
    std::vector<uint8_t> request = reply;
    // Byte 21 is the low byte of the ARP opcode. Setting it to 1 turns the reply into a request,
    // which must be ignored.
    request[21] = 0x01;
    EXPECT_FALSE(gw::ReadArpReply(request.data(), request.size(), htonl(host("10.77.0.21")), &sender));
    // 41 bytes is one short of a complete untagged ARP frame.
    EXPECT_FALSE(gw::ReadArpReply(reply.data(), 41, htonl(host("10.77.0.21")), &sender));
    // With an 802.1Q tag.
    std::vector<uint8_t> tagged(reply.begin(), reply.begin() + 12);
    tagged.insert(tagged.end(), {0x81, 0x00, 0x00, 0x00});
    tagged.insert(tagged.end(), reply.begin() + 12, reply.end());
    EXPECT_TRUE(gw::ReadArpReply(tagged.data(), tagged.size(), htonl(host("10.77.0.21")), &sender));
}

// ---- A refusing Set response ----

TEST(SetResponse, RefusalCarriesTheDevicesError)
{
    // The data length of 8 covers the 4-byte block header, the 3 bytes of block content and one
    // pad byte that keeps the block even.
    const std::vector<uint8_t> refused = {
        0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE,  // destination
        0x02, 0x00, 0x00, 0x00, 0x0A, 0x01,  // source: the device
        0x88, 0x92,                          // PROFINET, untagged
        0xFE, 0xFD,                          // FrameID Get/Set
        0x04, 0x01,                          // Set, response
        0x01, 0x00, 0x00, 0x01,              // Xid
        0x00, 0x00,                          // reserved
        0x00, 0x08,                          // data length
        0x05, 0x04, 0x00, 0x03,              // control / response, length 3
        0x01, 0x02,                          // for IP parameter
        0x05,                                // error: not possible for local reasons
        0x00,                                // pad
    };
    dcp::SetResponse r;
    // The parser reports the device's error code and its source MAC, and clears allOk because the
    // device refused.
    ASSERT_TRUE(dcp::ReadSetResponse(refused.data(), refused.size(), &r));
    EXPECT_FALSE(r.allOk);
    EXPECT_EQ(r.error, 5);
    EXPECT_EQ(r.source, kDevice);
}
