/*
 * Implements the property-grid rules on CONFIG. Each Commit or Choose function validates the entry
 * first. On refusal it returns the stored or shown value with any message ids, so the grid can put
 * the old text back. On acceptance it stores the entry text exactly as typed, not a reformatted
 * number. The helpers require 1-based indexes within the counts in use and canonical numbers
 * within a range. Addresses are compared as numbers through AddressNumber, so a stored text in
 * another form, such as "05", still counts as taken.
 */
#include "parameter_edits.h"

#include "halvex/texts.h"
#include "live_config.h"
#include "platform/core/texts.h"

#include <cstdint>

namespace {

// A canonical decimal number (no sign, space or leading zero) within lo..hi.
bool CanonicalInRange(const Text& entry, int lo, int hi, int* number)
{
    if (!plat::IsCanonicalNumber(entry))
        return false;
    const int n = plat::NumberOfText(entry);
    if (n < lo || n > hi)
        return false;
    *number = n;
    return true;
}

// A node without an address holds "-1", and the grid shows it as an empty cell.
Text ShownAddress(const Text& address)
{
    return address == "-1" ? Text() : address;
}

bool ValidNode(const CONFIG& c, int k)
{
    return k >= 1 && k <= c.nodesInUse();
}

bool ValidCommand(const CONFIG& c, int m)
{
    return m >= 1 && m <= c.commandsInUse();
}

}  // namespace

bool AddressNumber(const Text& address, int* number)
{
    // At least one digit anywhere is enough to pass here. "-1" passes this test but parses to -1,
    // which the range check below refuses.
    bool digits = false;
    for (char ch : address)
        digits = digits || (ch >= '0' && ch <= '9');
    if (!digits)
        return false;
    const int n = plat::NumberOfText(address);
    if (n < 0 || n > 63)
        return false;
    *number = n;
    return true;
}

CellCommit CommitGatewayNodeAddress(CONFIG& c, const Text& entry)
{
    Text& stored = c.scanner.nodeAddress;
    int n = 0;
    // A refused entry returns the stored text unchanged and no message.
    if (!CanonicalInRange(entry, 0, 63, &n))
        return {stored, {}, false};
    const int nodes = c.nodesInUse();
    for (int i = 0; i < nodes; ++i) {
        int a = 0;
        // Any node holding the same number blocks the entry; for example, gateway address 5 is
        // refused while some node holds "5".
        if (AddressNumber(c.nodes[size_t(i)].address, &a) && a == n)
            return {stored, {kMsgGatewayAddressTaken}, false};
    }
    stored = entry;
    return {entry, {}, true};
}

CellCommit CommitCommandResend(CONFIG& c, const Text& entry)
{
    int n = 0;
    if (!CanonicalInRange(entry, 2, 254, &n))
        return {c.scanner.commandResend, {}, false};
    c.scanner.commandResend = entry;
    return {entry, {}, true};
}

CellCommit CommitAdapterAddress(CONFIG& c, const Text& entry)
{
    int n = 0;
    if (!CanonicalInRange(entry, 0, 63, &n))
        return {ShownAddress(c.adapter.address), {}, false};
    c.adapter.address = entry;
    return {entry, {}, true};
}

CellCommit CommitNodeAddress(CONFIG& c, int k, const Text& entry, bool store)
{
    if (!ValidNode(c, k))
        return {};
    NodeEntry& node = c.nodes[size_t(k - 1)];
    const Text shownBefore = ShownAddress(node.address);
    int n = 0;
    // Anything but a plain 0..63 ("05", "1x", "", "64") leaves the node and its commands alone.
    if (!CanonicalInRange(entry, 0, 63, &n))
        return {shownBefore, {}, false};
    int gateway = 0;
    if (AddressNumber(c.scanner.nodeAddress, &gateway) && gateway == n)
        return {shownBefore, {kMsgGatewayAddressTaken}, false};
    // The node's own address entered again is no change, even where a file gave another node the
    // same address.
    const int nodes = c.nodesInUse();
    // The loop runs only when the entry differs from the node's stored text. For example, retyping
    // "7" on a node holding "7" skips the duplicate search.
    for (int i = 0; i < nodes && entry != node.address; ++i) {
        int a = 0;
        if (i != k - 1 && AddressNumber(c.nodes[size_t(i)].address, &a) && a == n)
            return {shownBefore, {kMsgNodeAddressTaken}, false};
    }
    // With store clear, the checks still run and their messages are returned, but even a valid
    // entry leaves the record untouched and stored false.
    if (!store)
        return {shownBefore, {}, false};
    LoadHalvexTexts();
    node.address = entry;
    node.name = plat::TextBytes(halvex::texts::kNewNodeNamePrefix) + entry;  // "Node-"
    const int commands = c.commandsInUse();
    // The commands follow their node by index, so every command with node index k takes the new
    // address.
    for (int j = 0; j < commands; ++j)
        if (c.commands[size_t(j)].nodeIndex == k)
            c.commands[size_t(j)].nodeAddress = entry;
    return {entry, {}, true};
}

CellCommit CommitByteCount(CONFIG& c, int m, const Text& entry, int inputAreaLimit, int outputAreaLimit)
{
    if (!ValidCommand(c, m))
        return {};
    INSTRUCTION& cmd = c.commands[size_t(m - 1)];
    const Text stored = cmd.byteCount;
    const int n = plat::NumberOfText(entry);

    // Sums of what the commands take of each area; 64 bits, as a file may hold any counts.
    int64_t inputSum = 0, outputSum = 0;
    const int commands = c.commandsInUse();
    for (int j = 0; j < commands; ++j) {
        const INSTRUCTION& other = c.commands[size_t(j)];
        (IsInputCommand(other.type) ? inputSum : outputSum) += plat::NumberOfText(other.byteCount);
    }

    LoadHalvexTexts();
    // The byte-swap test uses the number parsed from the entry before the range test below checks
    // the entry's form.
    if (cmd.byteSwap == plat::TextBytes(halvex::texts::kTwoByteSwap) && n % 2 != 0)  // "Two-byte swap"
        return {stored, {kMsgMultipleOf2}, false};
    if (cmd.byteSwap == plat::TextBytes(halvex::texts::kFourByteSwap) && n % 4 != 0)  // "Four-byte swap"
        return {stored, {kMsgMultipleOf4}, false};

    // The range follows the kind the tree shows for the type, which reads the type as a number.
    int upper = 14;  // change-of-state commands
    // Type 3 allows up to 128 bytes, type 4 up to 112, and any other type 14.
    if (plat::NumberOfText(cmd.type) == 3)
        upper = 128;
    else if (plat::NumberOfText(cmd.type) == 4)
        upper = 112;
    int count = 0;
    if (!CanonicalInRange(entry, 1, upper, &count))
        return {stored, {}, false};

    // Subtracting the stored count replaces that count rather than adding to it. For example,
    // inputs totalling 100 with this command at 20, and an entry of 30, give 110; this is accepted
    // when the input area limit is at least 110.
    const int64_t before = plat::NumberOfText(stored);
    if (cmd.type == kTypePollInput || cmd.type == kTypeCosInput) {
        if (inputSum - before + count > inputAreaLimit)
            return {stored, {kMsgOutOfArea}, false};
    } else if (cmd.type == kTypePollOutput || cmd.type == kTypeCosOutput) {
        if (outputSum - before + count > outputAreaLimit)
            return {stored, {kMsgOutOfArea}, false};
    }
    cmd.byteCount = entry;
    return {entry, {}, true};
}

CellCommit CommitMnemonic(CONFIG& c, int m, const Text& entry)
{
    if (!ValidCommand(c, m))
        return {};
    c.commands[size_t(m - 1)].mnemonic = entry;
    return {entry, {}, true};
}

CellCommit ChooseByteSwap(CONFIG& c, int m, const Text& choice)
{
    if (!ValidCommand(c, m))
        return {};
    INSTRUCTION& cmd = c.commands[size_t(m - 1)];
    const int n = plat::NumberOfText(cmd.byteCount);
    LoadHalvexTexts();
    // For example, choosing four-byte swap for a 6-byte command gives 6 % 4 = 2, so the choice is
    // refused with kMsgMultipleOf4 and the old swap stays.
    if (choice == plat::TextBytes(halvex::texts::kTwoByteSwap) && n % 2 != 0)
        return {cmd.byteSwap, {kMsgMultipleOf2}, false};
    if (choice == plat::TextBytes(halvex::texts::kFourByteSwap) && n % 4 != 0)
        return {cmd.byteSwap, {kMsgMultipleOf4}, false};
    cmd.byteSwap = choice;
    return {choice, {}, true};
}

ClearHoldChoice ChooseScannerClearHold(CONFIG& c, const Text& choice)
{
    LoadHalvexTexts();
    // The choice is stored whatever it is; only the "Clear" text is treated specially.
    c.scanner.clearHold = choice;
    if (choice == plat::TextBytes(halvex::texts::kClear)) {  // "Clear"
        // A resend count of "0" cannot stand under Clear, so it becomes "3"; any other stored
        // count is kept and shown editable.
        if (c.scanner.commandResend == "0")
            c.scanner.commandResend = "3";
        return {c.scanner.commandResend, false};
    }
    // Under any choice other than Clear, the row shows a greyed "0" while the stored count stays
    // unchanged.
    return {"0", true};
}
