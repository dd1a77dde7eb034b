// The list operations behind the node and command commands, on CONFIG alone.
#include "halvex/config/live_config.h"
#include "halvex/config/node_editing.h"
#include "halvex/config/parameter_edits.h"
#include "halvex/texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a default configuration through ResetToDefaults on a fresh live configuration and block
// table, then returns only its CONFIG. The node list starts empty, since the first AppendNode
// below returns 1.
CONFIG NewConfig()
{
    LiveConfiguration live;
    ProfinetBlockTable blocks;
    ResetToDefaults(live, blocks);
    return live.config;
}

// One line per command: "address/type/nodeIndex/byteCount".
std::vector<std::string> Commands(const CONFIG& c)
{
    // A new command has an empty byte count, so its line ends in a slash, e.g. "5/3/1/".
    std::vector<std::string> out;
    for (int j = 0; j < c.commandCount; ++j) {
        const INSTRUCTION& i = c.commands[size_t(j)];
        out.push_back((i.nodeAddress + "/" + i.type + "/" + QByteArray::number(i.nodeIndex) + "/" + i.byteCount)
                          .toStdString());
    }
    return out;
}

std::vector<std::string> Nodes(const CONFIG& c)
{
    std::vector<std::string> out;
    for (int i = 0; i < c.nodeCount; ++i)
        out.push_back((c.nodes[size_t(i)].address + "=" + c.nodes[size_t(i)].name).toStdString());
    return out;
}

// k is the 1-based node number. The address text is streamed into the failure message so a refused
// commit names the address it refused.
void Address(CONFIG& c, int k, const char* address)
{
    ASSERT_TRUE(CommitNodeAddress(c, k, address, true).stored) << address;
}

}  // namespace

TEST(NodeEditing, BuildAndTearDownASmallConfiguration)
{
    CONFIG c = NewConfig();
    // AppendNode returns the new 1-based node number. An unaddressed node reads "-1=New Node";
    // committing address 5 renames it to "Node-5".
    EXPECT_EQ(AppendNode(c), 1);
    EXPECT_EQ(Nodes(c), (std::vector<std::string>{"-1=New Node"}));
    Address(c, 1, "5");
    EXPECT_EQ(AppendNode(c), 2);
    Address(c, 2, "12");
    EXPECT_EQ(Nodes(c), (std::vector<std::string>{"5=Node-5", "12=Node-12"}));

    EXPECT_EQ(AppendCommand(c, 1, kPollInputKind).index, 1);
    EXPECT_EQ(AppendCommand(c, 2, kCosInputKind).index, 2);
    EXPECT_EQ(AppendCommand(c, 1, kPollOutputKind).index, 3);
    EXPECT_EQ(Commands(c), (std::vector<std::string>{"5/3/1/", "12/15/2/", "5/4/1/"}));
    EXPECT_EQ(c.commands[0].byteSwap, QByteArray("No swap"));
    EXPECT_TRUE(c.commands[0].mappingAddress.isEmpty());

    // A second poll input for node 1 is refused; node 2 may still have one.
    EXPECT_EQ(AppendCommand(c, 1, kPollInputKind).messageId, halvex::texts::kDuplicatePollInput);
    // The duplicate check is per node, so node 2 takes a poll input as command 4 while node 1's
    // second one was refused without growing the list.
    EXPECT_EQ(AppendCommand(c, 2, kPollInputKind).index, 4);
    EXPECT_EQ(c.commandCount, 4);

    // Setting an address again renames the node and readdresses its commands.
    Address(c, 1, "7");
    // Every command whose nodeIndex is 1 now carries "7". Node 2's commands keep "12".
    EXPECT_EQ(Commands(c), (std::vector<std::string>{"7/3/1/", "12/15/2/", "7/4/1/", "12/3/2/"}));

    ASSERT_TRUE(RemoveCommand(c, 2));
    EXPECT_EQ(Commands(c), (std::vector<std::string>{"7/3/1/", "7/4/1/", "12/3/2/"}));
    EXPECT_FALSE(RemoveCommand(c, 4));

    // Removing node 1 drops both of its commands. The surviving command's nodeIndex falls from 2
    // to 1 to follow the shifted node list.
    ASSERT_TRUE(RemoveNode(c, 1));
    EXPECT_EQ(Nodes(c), (std::vector<std::string>{"12=Node-12"}));
    EXPECT_EQ(Commands(c), (std::vector<std::string>{"12/3/1/"}));
    // Only one node is left, so node 2 no longer exists and removal fails.
    EXPECT_FALSE(RemoveNode(c, 2));
}

TEST(NodeEditing, DeletingTheFirstOfThreeNodesRenumbersTheOthersCommands)
{
    CONFIG c = NewConfig();
    for (const char* a : {"1", "2", "3"}) {
        const int k = AppendNode(c);
        Address(c, k, a);
    }
    for (int k = 1; k <= 3; ++k) {
        AppendCommand(c, k, kPollInputKind);
        c.commands[size_t(c.commandCount - 1)].mappingAddress = QByteArray::number(k * 10);
    }
    ASSERT_TRUE(RemoveNode(c, 1));
    EXPECT_EQ(Commands(c), (std::vector<std::string>{"2/3/1/", "3/3/2/"}));
    // Mapping addresses wait for the next recalculation.
    EXPECT_EQ(c.commands[0].mappingAddress, QByteArray("20"));
    EXPECT_EQ(c.commands[1].mappingAddress, QByteArray("30"));
}

TEST(NodeEditing, NodeLimits)
{
    CONFIG c = NewConfig();
    // The 100-series model takes one node.
    EXPECT_FALSE(SingleNodeModelFull(c, 1));
    AppendNode(c);
    // One node fills the model when the second argument is 1. With 0, the same one-node list is
    // not reported full.
    EXPECT_TRUE(SingleNodeModelFull(c, 1));
    EXPECT_FALSE(SingleNodeModelFull(c, 0));
    // The 200-series model takes 63.
    while (c.nodeCount < 63)
        ASSERT_NE(AppendNode(c), 0);
    // At 63 nodes AppendNode returns 0 and the count stays put.
    EXPECT_EQ(AppendNode(c), 0);
    EXPECT_EQ(c.nodeCount, 63);
}

TEST(NodeEditing, CommandLimit)
{
    CONFIG c = NewConfig();
    for (int k = 1; k <= 63; ++k)
        AppendNode(c);
    for (int k = 1; k <= 63; ++k)
        for (int kind = 0; kind < 4; ++kind)
            ASSERT_NE(AppendCommand(c, k, kind).index, 0);
    // 63 nodes times 4 kinds gives 252 commands.
    EXPECT_EQ(c.commandCount, 252);
    AppendNode(c);  // refused: still 63 nodes
    // Raising nodeCount by hand makes node 64 valid for AppendCommand. Its four commands bring the
    // list to exactly 256, the point past which node 65 is refused with kCommandsOverLimit.
    c.nodeCount = 64;  // as a file may hold
    for (int kind = 0; kind < 4; ++kind)
        ASSERT_NE(AppendCommand(c, 64, kind).index, 0);
    EXPECT_EQ(c.commandCount, 256);
    c.nodeCount = 65;
    const CommandAddition refused = AppendCommand(c, 65, kPollInputKind);
    EXPECT_EQ(refused.index, 0);
    EXPECT_EQ(refused.messageId, halvex::texts::kCommandsOverLimit);
    EXPECT_EQ(c.commandCount, 256);
    // A kind the list does not offer, or a node that does not exist, adds nothing silently.
    c.commandCount = 0;
    EXPECT_EQ(AppendCommand(c, 1, 4).messageId, 0);
    EXPECT_EQ(AppendCommand(c, 99, 0).index, 0);
    EXPECT_EQ(c.commandCount, 0);
}

struct CopiedName {
    const char* name;
    // -1 marks a name for which CopiedNodeNumber gives an empty result.
    int number;  // -1: nothing to paste
};

class CopiedNodeNumbers : public testing::TestWithParam<CopiedName> {};

TEST_P(CopiedNodeNumbers, ComeFromTheNameAfterItsFirstFiveCharacters)
{
    const auto n = CopiedNodeNumber(GetParam().name);
    // The empty result maps to -1 so both outcomes compare as ints. Per the cases, a leading space
    // ("Node- 7") and trailing text ("Node-7x") still give 7, while "Node--1" gives nothing.
    EXPECT_EQ(n ? *n : -1, GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Names, CopiedNodeNumbers,
                         testing::Values(CopiedName{"Node-12", 12}, CopiedName{"Node-0", 0}, CopiedName{"Node-63", 63},
                                         CopiedName{"Node- 7", 7}, CopiedName{"Node-7x", 7},
                                         CopiedName{"New Node", -1}, CopiedName{"Node-", -1},
                                         CopiedName{"Node", -1}, CopiedName{"Node-x", -1},
                                         CopiedName{"Node--1", -1}, CopiedName{"", -1}));

TEST(NodeEditing, PasteCopiesTheCommandsOfTheCopiedAddress)
{
    CONFIG c = NewConfig();
    for (const char* a : {"0", "7"}) {
        const int k = AppendNode(c);
        Address(c, k, a);
    }
    AppendCommand(c, 1, kPollInputKind);
    AppendCommand(c, 2, kPollOutputKind);
    AppendCommand(c, 2, kCosInputKind);
    // commands[1] is node 7's poll output, the first of its two commands. It gets every field
    // filled so the copy can be checked field by field.
    INSTRUCTION& source = c.commands[1];
    source.byteCount = "6";
    source.mnemonic = "Valve \xB0";
    source.byteSwap = "Two-byte swap";
    source.reserved1 = "r1";
    source.mappingAddress = "40";

    const int k = AppendNode(c);
    // Node k is unaddressed. The two commands of address 7 are appended as 1-based indices 4 and
    // 5.
    const PasteOutcome pasted = PasteCommands(c, 7, k);
    EXPECT_EQ(pasted.added, (std::vector<int>{4, 5}));
    EXPECT_EQ(pasted.messageId, 0);
    const INSTRUCTION& copy = c.commands[3];
    EXPECT_EQ(copy.type, QByteArray("4"));
    EXPECT_EQ(copy.byteCount, QByteArray("6"));
    EXPECT_EQ(copy.mnemonic, QByteArray("Valve \xB0"));
    EXPECT_EQ(copy.byteSwap, QByteArray("Two-byte swap"));
    EXPECT_EQ(copy.reserved1, QByteArray("r1"));
    // A pasted command keeps byte count, mnemonic, swap and reserved text but starts with no
    // mapping address. It takes the target node's address "-1" and nodeIndex 3.
    EXPECT_TRUE(copy.mappingAddress.isEmpty());
    EXPECT_EQ(copy.nodeAddress, QByteArray("-1"));
    EXPECT_EQ(copy.nodeIndex, 3);
    EXPECT_EQ(c.commands[4].type, QByteArray("15"));

    // Address 0 is copied like any other.
    const int k0 = AppendNode(c);
    // Node 4 receives address 0's single poll input as command 6.
    EXPECT_EQ(PasteCommands(c, 0, k0).added, (std::vector<int>{6}));
    EXPECT_EQ(c.commands[5].nodeIndex, 4);
}

TEST(NodeEditing, PasteStopsAtTheCommandLimitKeepingWhatFits)
{
    CONFIG c = NewConfig();
    const int source = AppendNode(c);
    Address(c, source, "9");
    AppendCommand(c, source, kPollInputKind);
    AppendCommand(c, source, kPollOutputKind);
    AppendCommand(c, source, kCosInputKind);
    // Fill the list up to one place below the limit with commands of other nodes.
    while (c.commandCount < 255) {
        INSTRUCTION other;
        other.nodeAddress = "1";
        other.type = "3";
        other.nodeIndex = 1;
        c.commands[size_t(c.commandCount++)] = other;
    }
    const int k = AppendNode(c);
    const PasteOutcome pasted = PasteCommands(c, 9, k);
    // Only the first of the three copies fits. It is kept as command 256, and the outcome carries
    // the over-limit message.
    EXPECT_EQ(pasted.added, (std::vector<int>{256}));
    EXPECT_EQ(pasted.messageId, halvex::texts::kPastedCommandsOverLimit);
    EXPECT_EQ(c.commandCount, 256);
}

TEST(ParameterEdits, ByteCountSumsDoNotOverflowOnLargeStoredCounts)
{
    CONFIG c = NewConfig();
    AppendNode(c);
    Address(c, 1, "3");
    AppendCommand(c, 1, kPollInputKind);
    AppendCommand(c, 1, kCosInputKind);
    c.commands[0].byteCount = "2147483647";  // as a file may hold
    c.commands[1].byteCount = "2147483647";
    // The stored counts are each 2147483647, so any sum of them exceeds an int. The commit must
    // still be refused with kMappingOutOfArea, and command 2 must keep its old count.
    const CellCommit r = CommitByteCount(c, 2, "4", 512, 512);
    EXPECT_FALSE(r.stored);
    EXPECT_EQ(r.messages, (std::vector<int>{halvex::texts::kMappingOutOfArea}));
    EXPECT_EQ(c.commands[1].byteCount, QByteArray("2147483647"));
}

// The range of a byte count is that of the kind the tree shows for the command, and the tree reads
// the type as a number: a poll input stored as "03" (as a file may hold) takes up to 128 bytes.
struct ByteRangeCase {
    // The type text stored in the command, possibly with a leading zero.
    const char* type;
    const char* entry;
    // Whether the entered byte count is accepted.
    bool stored;
};

class ByteCountRanges : public testing::TestWithParam<ByteRangeCase> {};

TEST_P(ByteCountRanges, FollowTheKindShownInTheTree)
{
    const ByteRangeCase& p = GetParam();
    CONFIG c = NewConfig();
    AppendNode(c);
    Address(c, 1, "3");
    AppendCommand(c, 1, kPollInputKind);
    // The type is overwritten after appending, giving the forms a file may hold.
    c.commands[0].type = p.type;
    c.commands[0].byteCount = "1";
    const CellCommit r = CommitByteCount(c, 1, p.entry, 512, 512);
    EXPECT_EQ(r.stored, p.stored);
    EXPECT_EQ(c.commands[0].byteCount, QByteArray(p.stored ? p.entry : "1"));
}

// Per the cases, types 3 and 03 accept up to 128 bytes, 04 accepts up to 112 and 15 up to 14, and
// 16 refuses 15.
INSTANTIATE_TEST_SUITE_P(Types, ByteCountRanges,
                         testing::Values(ByteRangeCase{"3", "128", true}, ByteRangeCase{"03", "128", true},
                                         ByteRangeCase{"03", "129", false}, ByteRangeCase{"04", "112", true},
                                         ByteRangeCase{"04", "113", false}, ByteRangeCase{"15", "14", true},
                                         ByteRangeCase{"15", "15", false}, ByteRangeCase{"16", "15", false}));
