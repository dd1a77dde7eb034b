// Packing of the mapped addresses per direction against the area limits, the byte-count check of
// the recalculation command, and the check for nodes with change-of-state commands only.
#include "halvex/config/live_config.h"
#include "halvex/config/mapping.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <string>
#include <vector>

namespace {

struct Cmd {
    const char* type;
    const char* byteCount;
    const char* node = "1";
};

// Fills the first cmds.size() slots of a scanner-role CONFIG and sets commandCount to match. Every
// filled command starts at startAddress with nodeIndex 1, and slots past the count keep their
// defaults. The list must not be longer than the command capacity.
CONFIG configWith(const std::vector<Cmd>& cmds, const char* startAddress = "0")
{
    CONFIG c;
    c.role = "DeviceNet Scanner";
    c.commandCount = int(cmds.size());
    for (size_t j = 0; j < cmds.size(); ++j) {
        INSTRUCTION& i = c.commands[j];
        i.type = cmds[j].type;
        i.byteCount = cmds[j].byteCount;
        i.nodeAddress = cmds[j].node;
        i.mappingAddress = startAddress;
        i.nodeIndex = 1;
    }
    return c;
}

// One packing case. The limits are the input and output area sizes. fits is what
// RecalculateMappedAddresses should report for them.
struct PackRow {
    const char* name;
    std::vector<Cmd> cmds;
    int inputLimit, outputLimit;
    std::vector<const char*> addresses;  // expected, in list order
    bool fits;
};

class Packing : public ::testing::TestWithParam<PackRow> {};

TEST_P(Packing, AddressesAndFit)
{
    const PackRow& r = GetParam();
    CONFIG c = configWith(r.cmds);
    // The call rewrites each command's mappingAddress in place and returns whether the addresses
    // changed and whether they fit.
    const MappingResult m = RecalculateMappedAddresses(c, r.inputLimit, r.outputLimit);
    ASSERT_EQ(r.addresses.size(), r.cmds.size());
    bool anyNew = false;
    for (size_t j = 0; j < r.cmds.size(); ++j) {
        EXPECT_EQ(c.commands[j].mappingAddress, QByteArray(r.addresses[j])) << "command " << j;
        // configWith starts every address at "0", so changed is expected exactly when some
        // expected address differs from "0".
        anyNew |= QByteArray(r.addresses[j]) != "0";
    }
    EXPECT_EQ(m.fits, r.fits);
    EXPECT_EQ(m.changed, anyNew);
    // The same packing again finds nothing to change.
    const MappingResult again = RecalculateMappedAddresses(c, r.inputLimit, r.outputLimit);
    // The second pass finds every address already equal to what it computes. fits is unchanged
    // because it depends only on the counts and the limits.
    EXPECT_FALSE(again.changed);
    EXPECT_EQ(again.fits, r.fits);
}

// INT_MAX as text. Two of these add up past the int range.
const char* kBig = "2147483647";

// In "interleaved", the inputs (types 3 and 15) go to 0, 8 and 12, and the lone output (type 4)
// goes to 0, so the input end is 14. In "huge counts", the third address is 2147483647 +
// 2147483647 = 4294967294, so the running sum is wider than int. An INT_MAX area then cannot hold
// it.
INSTANTIATE_TEST_SUITE_P(
    Table, Packing,
    ::testing::Values(
        // Inputs of 8, 4 and 2 bytes with an output of 6 between them: each direction from 0.
        PackRow{"interleaved", {{"3", "8"}, {"4", "6"}, {"15", "4"}, {"3", "2"}}, 100, 100, {"0", "0", "8", "12"}, true},
        PackRow{"inputs fill the area exactly", {{"3", "8"}, {"15", "4"}}, 12, 0, {"0", "8"}, true},
        PackRow{"second input ends one byte past the area", {{"3", "8"}, {"15", "5"}}, 12, 0, {"0", "8"}, false},
        PackRow{"single input larger than the area", {{"3", "16"}}, 8, 8, {"0"}, false},
        PackRow{"no commands", {}, 0, 0, {}, true},
        PackRow{"largest sizes of each type",
                {{"3", "128"}, {"4", "112"}, {"15", "14"}, {"16", "14"}}, 142, 126, {"0", "0", "128", "112"}, true},
        PackRow{"outputs one byte past their area", {{"4", "112"}, {"16", "14"}}, 500, 125, {"0", "112"}, false},
        PackRow{"the input area does not hold outputs", {{"16", "8"}}, 100, 0, {"0"}, false},
        PackRow{"cos commands pack with the polls of their direction",
                {{"15", "2"}, {"16", "3"}, {"3", "5"}, {"4", "7"}, {"15", "1"}}, 8, 10, {"0", "0", "2", "3", "7"}, true},
        PackRow{"a command of another type takes 0 and no room",
                {{"3", "4"}, {"7", "9"}, {"", "9"}, {"3", "4"}}, 8, 0, {"0", "0", "0", "4"}, true},
        PackRow{"an empty byte count counts 0", {{"3", ""}, {"3", "4"}}, 4, 0, {"0", "0"}, true},
        PackRow{"a count with trailing text counts its digits", {{"3", " 6 bytes"}, {"3", "1"}}, 7, 0, {"0", "6"}, true},
        // Unsound counts from a file: never reported as fitting.
        PackRow{"a negative byte count does not fit", {{"3", "-5"}, {"3", "4"}}, 100, 0, {"0", "-5"}, false},
        PackRow{"huge counts do not wrap round", {{"3", kBig}, {"3", kBig}, {"3", "2"}}, INT_MAX, 0,
                {"0", "2147483647", "4294967294"}, false},
        PackRow{"an area below 0 holds not even nothing", {}, -1, 0, {}, false}),
    [](const ::testing::TestParamInfo<PackRow>& info) {
        // Turns the case name into a valid test name by replacing each non-alphanumeric character
        // with '_'. The cast keeps isalnum away from negative char values.
        std::string s = info.param.name;
        for (char& ch : s)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return s;
    });

// Start address "99" makes both counted commands change. Slot 2 is a valid input but lies past
// commandCount, so it keeps "99" and adds nothing to inputEnd (8 + 4 = 12).
TEST(Packing, CommandsBeyondTheCountAreLeftAlone)
{
    CONFIG c = configWith({{"3", "8"}, {"3", "4"}}, "99");
    c.commands[2].type = "3";
    c.commands[2].byteCount = "4";
    c.commands[2].mappingAddress = "99";
    const MappingResult m = RecalculateMappedAddresses(c, 100, 100);
    EXPECT_TRUE(m.changed);
    EXPECT_EQ(m.inputEnd, 12);
    EXPECT_EQ(m.outputEnd, 0);
    EXPECT_EQ(c.commands[1].mappingAddress, "8");
    EXPECT_EQ(c.commands[2].mappingAddress, "99");
}

TEST(Packing, ACountBeyondTheListIsNotFollowed)
{
    CONFIG c = configWith({{"3", "8"}});
    // Every slot becomes a 1-byte input. An inputEnd equal to kMaxCommands shows the loop stops at
    // the list's capacity, not at the count.
    c.commandCount = 100000;  // only a damaged record can say so
    for (auto& i : c.commands)
        i.type = "3", i.byteCount = "1";
    const MappingResult m = RecalculateMappedAddresses(c, 1000, 0);
    EXPECT_EQ(m.inputEnd, CONFIG::kMaxCommands);
    EXPECT_EQ(CosOnlyNodes(c).size(), 0u);
    // A negative node count must yield an empty list rather than a failure.
    c.nodeCount = -4;
    EXPECT_EQ(CosOnlyNodes(c).size(), 0u);
}

struct CountRow {
    const char* byteCount;
    bool unset;
};

class ByteCountCheck : public ::testing::TestWithParam<CountRow> {};

TEST_P(ByteCountCheck, FindsCommandsWithoutAByteCount)
{
    // The second command is a type-16 output carrying the row's count. Only empty and negative
    // counts are unset; "abc" is not.
    CONFIG c = configWith({{"3", "8"}, {"16", GetParam().byteCount}});
    EXPECT_EQ(HasUnsetByteCount(c), GetParam().unset) << GetParam().byteCount;
    // A command past the count does not matter.
    c.commandCount = 1;
    EXPECT_FALSE(HasUnsetByteCount(c));
}

INSTANTIATE_TEST_SUITE_P(Table, ByteCountCheck,
                         ::testing::Values(CountRow{"", true}, CountRow{"-1", true}, CountRow{"-3", true},
                                           CountRow{"0", false}, CountRow{"14", false}, CountRow{"abc", false}));

struct CosRow {
    const char* name;
    std::vector<const char*> nodes;  // node addresses in list order
    std::vector<Cmd> cmds;           // type, byte count, node address
    std::vector<int> listed;
};

class CosOnly : public ::testing::TestWithParam<CosRow> {};

TEST_P(CosOnly, ListsNodesWithChangeOfStateCommandsOnly)
{
    // The message text is loaded before CosOnlyNodesMessage builds anything to compare against.
    LoadHalvexTexts();
    const CosRow& r = GetParam();
    CONFIG c = configWith(r.cmds);
    // Node addresses are text. The listed result is ints in node-list order, so "12", "5" gives
    // {12, 5}.
    c.nodeCount = int(r.nodes.size());
    for (size_t i = 0; i < r.nodes.size(); ++i)
        c.nodes[i].address = r.nodes[i];
    EXPECT_EQ(CosOnlyNodes(c), r.listed);
    // The preset text shows that CheckCosOnlyNodes leaves the message untouched when no node is
    // listed.
    QString message = QStringLiteral("untouched");
    EXPECT_EQ(CheckCosOnlyNodes(c, &message), int(r.listed.size()));
    if (r.listed.empty())
        EXPECT_EQ(message, QStringLiteral("untouched"));
    else
        EXPECT_EQ(message, CosOnlyNodesMessage(r.listed));
}

// In "two nodes", node 5 has only a type-15 command and node 12 only a type-16 one, so both are
// listed. Node 7 also has a type-3 poll, so it is left out.
INSTANTIATE_TEST_SUITE_P(
    Table, CosOnly,
    ::testing::Values(
        CosRow{"two nodes",
               {"5", "7", "12"},
               {{"15", "2", "5"}, {"3", "8", "7"}, {"16", "2", "7"}, {"16", "4", "12"}},
               {5, 12}},
        CosRow{"in node list order", {"12", "5"}, {{"15", "2", "5"}, {"16", "4", "12"}}, {12, 5}},
        CosRow{"cos input alone", {"9"}, {{"15", "2", "9"}}, {9}},
        CosRow{"cos output with poll input", {"3"}, {{"16", "2", "3"}, {"3", "8", "3"}}, {}},
        CosRow{"poll output only", {"4"}, {{"4", "2", "4"}}, {}},
        CosRow{"node without commands", {"1", "2"}, {{"3", "2", "1"}}, {}},
        CosRow{"a command of another type is neither", {"6"}, {{"7", "2", "6"}}, {}},
        // Commands belong to a node by its address text, not by its number.
        CosRow{"address text must match", {"5"}, {{"15", "2", "05"}}, {}},
        CosRow{"both cos commands of one node list it once", {"8"}, {{"15", "2", "8"}, {"16", "2", "8"}}, {8}}),
    [](const ::testing::TestParamInfo<CosRow>& info) {
        std::string s = info.param.name;
        for (char& ch : s)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return s;
    });

TEST(CosOnly, MessageIsTheTextFollowedByTheAddresses)
{
    LoadHalvexTexts();
    // The addresses follow "node:" joined by commas with no spaces.
    EXPECT_EQ(CosOnlyNodesMessage({5, 12}),
              QStringLiteral("The gateway does not support configuring only COS command entries under a single "
                             "node. \r\nAdd a POLL command entry at the following node:5,12"));
    EXPECT_TRUE(CosOnlyNodesMessage({9}).endsWith(QStringLiteral("node:9")));
}

}  // namespace
