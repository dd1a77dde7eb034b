/*
 * Edits the node and command lists of CONFIG in place, keeping nodeCount and commandCount in step
 * with the filled slots. Removal and the duplicate check tie commands to nodes by their 1-based
 * nodeIndex, while paste matches them by node address text. When a list shrinks, the slots freed
 * at its end are reset to default entries, so later appends start from clean slots. Texts from the
 * Halvex string table are loaded before each use.
 */
#include "node_editing.h"

#include "halvex/texts.h"
#include "live_config.h"
#include "platform/core/texts.h"

#include <algorithm>

namespace {

// Loads the string table first, so the text can be read whatever the caller did before.
Text noSwap()
{
    LoadHalvexTexts();
    return plat::TextBytes(halvex::texts::kNoSwap);  // "No swap"
}

}  // namespace

Text CommandTypeOfKind(int kind)
{
    switch (kind) {
    case kPollInputKind: return kTypePollInput;
    case kPollOutputKind: return kTypePollOutput;
    case kCosInputKind: return kTypeCosInput;
    case kCosOutputKind: return kTypeCosOutput;
    default: return {};
    }
}

bool SingleNodeModelFull(const CONFIG& c, int deviceModel)
{
    // Only device model 1 is limited; any other model returns false whatever the node count.
    return deviceModel == 1 && c.nodeCount >= 1;
}

int AppendNode(CONFIG& c)
{
    const int n = c.nodesInUse();
    // When 63 nodes are already in use, n + 1 passes the limit and nothing is written.
    if (n + 1 > kNodeLimit)
        return 0;
    LoadHalvexTexts();
    NodeEntry& node = c.nodes[size_t(n)];
    node.address = "-1";
    node.name = plat::TextBytes(halvex::texts::kNewNode);  // "New Node"
    c.nodeCount = n + 1;
    return n + 1;
}

bool RemoveNode(CONFIG& c, int k)
{
    const int n = c.nodesInUse();
    if (k < 1 || k > n)
        return false;
    // The node's commands go; the others keep their order and follow their node's new place.
    int kept = 0;
    const int m = c.commandsInUse();
    // Compacts in place: kept never passes j, so each command is read before its slot is
    // overwritten. For example, removing node 2 of 3 drops node 2's commands and renumbers node
    // 3's commands to 2.
    for (int j = 0; j < m; ++j) {
        INSTRUCTION cmd = c.commands[size_t(j)];
        if (cmd.nodeIndex == k)
            continue;
        if (cmd.nodeIndex > k)
            --cmd.nodeIndex;
        c.commands[size_t(kept++)] = std::move(cmd);
    }
    // Resets the slots freed at the end of the list.
    for (int j = kept; j < m; ++j)
        c.commands[size_t(j)] = INSTRUCTION{};
    c.commandCount = kept;

    for (int i = k; i < n; ++i)
        c.nodes[size_t(i - 1)] = c.nodes[size_t(i)];
    LoadHalvexTexts();
    // The last slot, emptied by the shift, gets the same address and name that AppendNode gives a
    // new node.
    c.nodes[size_t(n - 1)] = NodeEntry{"-1", plat::TextBytes(halvex::texts::kNewNode)};
    c.nodeCount = n - 1;
    return true;
}

bool RemoveCommand(CONFIG& c, int m)
{
    const int count = c.commandsInUse();
    if (m < 1 || m > count)
        return false;
    for (int j = m; j < count; ++j)
        c.commands[size_t(j - 1)] = c.commands[size_t(j)];
    // The freed last slot is reset so it holds no stale command.
    c.commands[size_t(count - 1)] = INSTRUCTION{};
    c.commandCount = count - 1;
    return true;
}

CommandAddition AppendCommand(CONFIG& c, int k, int kind)
{
    const Text type = CommandTypeOfKind(kind);
    // An unknown kind or an out-of-range node returns index 0 with message 0, so the caller shows
    // nothing.
    if (type.isEmpty() || k < 1 || k > c.nodesInUse())
        return {};
    const int m = c.commandsInUse();
    if (m + 1 > CONFIG::kMaxCommands)
        return {0, kMsgCommandsOverLimit};
    for (int j = 0; j < m; ++j) {
        const INSTRUCTION& other = c.commands[size_t(j)];
        // The duplicate message id is the base plus the kind, so kind 2 gives base + 2.
        if (other.nodeIndex == k && other.type == type)
            return {0, kMsgDuplicateKindBase + kind};
    }
    INSTRUCTION cmd;
    cmd.nodeIndex = k;
    // The command takes the node's current address text; CommitNodeAddress updates it when the
    // address changes later.
    cmd.nodeAddress = c.nodes[size_t(k - 1)].address;
    cmd.type = type;
    cmd.byteSwap = noSwap();
    c.commands[size_t(m)] = std::move(cmd);
    c.commandCount = m + 1;
    return {m + 1, 0};
}

std::optional<int> CopiedNodeNumber(const Text& name)
{
    if (name.size() <= 5)
        return std::nullopt;
    const Text rest = name.mid(5);
    // The number must really be there: a name such as "New Node" names no node address.
    qsizetype i = 0;
    // Skips leading spaces and the control characters from tab to carriage return, then one
    // optional sign. For example, "Node-12" leaves "12" and gives 12, while "Node-abc" finds no
    // digit.
    while (i < rest.size() && (rest[i] == ' ' || (rest[i] >= '\t' && rest[i] <= '\r')))
        ++i;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-'))
        ++i;
    if (i >= rest.size() || rest[i] < '0' || rest[i] > '9')
        return std::nullopt;
    // A sign followed by digits passes the digit test, so "-5" is only refused here, by the
    // negative check.
    const int number = plat::NumberOfText(rest);
    if (number < 0)
        return std::nullopt;
    return number;
}

PasteOutcome PasteCommands(CONFIG& c, int copiedNumber, int newNode)
{
    PasteOutcome out;
    if (newNode < 1 || newNode > c.nodesInUse())
        return out;
    const Text source = QByteArray::number(copiedNumber);
    // The walk sees the commands it appends; they carry the new node's address, not the source's.
    for (int j = 0; j < c.commandsInUse(); ++j) {
        if (c.commands[size_t(j)].nodeAddress != source)
            continue;
        const int m = c.commandsInUse();
        // Reaching the limit stops the walk and reports the message; copies already appended stay
        // in the list.
        if (m + 1 > CONFIG::kMaxCommands) {
            out.messageId = kMsgPastedCommandsOverLimit;
            break;
        }
        const INSTRUCTION& from = c.commands[size_t(j)];
        INSTRUCTION copy;
        copy.type = from.type;
        copy.reserved1 = from.reserved1;
        copy.reserved2 = from.reserved2;
        copy.reserved3 = from.reserved3;
        copy.byteCount = from.byteCount;
        copy.mnemonic = from.mnemonic;
        copy.byteSwap = from.byteSwap;
        copy.nodeIndex = newNode;
        // The mapping address is not copied and stays empty until the next recalculation.
        copy.nodeAddress = c.nodes[size_t(newNode - 1)].address;
        c.commands[size_t(m)] = std::move(copy);
        c.commandCount = m + 1;
        out.added.push_back(m + 1);
    }
    return out;
}
