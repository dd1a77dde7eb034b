// The list operations behind the node and command commands (Add, Delete, Copy and Paste Node,
// Increase and Delete Mapping), on CONFIG alone so that they run and test without any window.
// Node and command indexes are 1-based, as the device tree's item data.
#pragma once

#include "halvex/texts.h"
#include "records.h"

#include <optional>
#include <vector>

// The editor serves up to 63 slave nodes (DeviceNet addresses 0..63 less the gateway's own).
inline constexpr int kNodeLimit = 63;

// Entries of the mapping-type list and the command type each adds. kCosOutput is not offered by
// the list; such commands come from files, uploads and pasted nodes.
enum MappingKind : int { kPollInputKind = 0, kPollOutputKind = 1, kCosInputKind = 2, kCosOutputKind = 3 };
// "3", "4", "15" or "16"; empty for any other kind.
Text CommandTypeOfKind(int kind);

// Messages of the node and command limits.
inline constexpr int kMsgOneNodeMenu = halvex::texts::kOneSlaveNodeOnlyMenu;     // "RQ710-KV-TW only supports one slave node" (Edit menu)
inline constexpr int kMsgOneNodeContext = halvex::texts::kOneSlaveNodeOnlyContext;  // the same, from the tree's context menu
inline constexpr int kMsgOneNodePaste = halvex::texts::kOneSlaveNodeOnlyPaste;    // the same, for Paste Node
inline constexpr int kMsgNodesOverLimit = halvex::texts::kNodesOverLimit;
inline constexpr int kMsgCommandsOverLimit = halvex::texts::kCommandsOverLimit;
inline constexpr int kMsgPastedCommandsOverLimit = halvex::texts::kPastedCommandsOverLimit;
// 61577..61580: one command of each type per node, by kind.
inline constexpr int kMsgDuplicateKindBase = halvex::texts::kDuplicatePollInput;

// The 100-series model (device model 1) takes one slave node, and it has one.
bool SingleNodeModelFull(const CONFIG& c, int deviceModel);

// Appends a node "New Node" without an address ("-1"). Returns its index, or 0 when the editor's
// 63 nodes are already in use (nothing changes then).
int AppendNode(CONFIG& c);

// Removes node k together with its commands; the later nodes move up one place and the node
// indexes of their commands follow. Mapping addresses are left for the next recalculation.
// False when k names no node in use.
bool RemoveNode(CONFIG& c, int k);

// Removes command m; the later commands move up one place. False when m names no command in use.
bool RemoveCommand(CONFIG& c, int m);

struct CommandAddition {
    int index = 0;      // the new command, 0 when none was added
    int messageId = 0;  // why none was added: the command limit or a second command of the type
};
// Appends a command of the kind to node k: node address of the node, "No swap", everything else
// empty. Refused beyond 256 commands and when node k already has a command of that type; a kind
// outside 0..3 or a k naming no node adds nothing and reports nothing.
CommandAddition AppendCommand(CONFIG& c, int k, int kind);

// The node number that Copy Node takes from a node's name: the number that starts after the
// first five characters ("Node-" followed by 12 gives 12). None when the name is too short, the
// number is missing or it is negative. Address 0 is a node like any other.
std::optional<int> CopiedNodeNumber(const Text& name);

struct PasteOutcome {
    std::vector<int> added;  // the new commands, in list order
    int messageId = 0;       // the command limit, when it stopped the paste part-way
};
// Gives node newNode a copy of every command whose node address is the copied number written in
// decimal: type, reserved texts, byte count, mnemonic and byte swap; the new node's address and
// an empty mapping address. The copies carry the new node's address, so they are never copied
// again by the same walk. What fits below 256 commands stays when the limit is reached.
PasteOutcome PasteCommands(CONFIG& c, int copiedNumber, int newNode);
