// The rules by which a value typed or chosen in the property grid is tested and stored in CONFIG.
// Each rule either stores the entry or leaves the stored value alone, and tells what the cell is
// to show afterwards and which messages (string-table ids) to show, in order. Indexes of nodes and
// commands are 1-based, as the device tree's item data.
#pragma once

#include "halvex/texts.h"
#include "records.h"

#include <vector>

// Messages of the grid's checks.
inline constexpr int kMsgGatewayAddressTaken = halvex::texts::kGatewayAddressTaken;  // a node has the gateway's address
inline constexpr int kMsgNodeAddressTaken = halvex::texts::kNodeNameTaken;     // another node has the address
inline constexpr int kMsgMultipleOf2 = halvex::texts::kBytesNotMultipleOf2;
inline constexpr int kMsgMultipleOf4 = halvex::texts::kBytesNotMultipleOf4;
inline constexpr int kMsgOutOfArea = halvex::texts::kMappingOutOfArea;

struct CellCommit {
    Text shown;                 // the cell's text afterwards
    std::vector<int> messages;  // shown one after the other
    bool stored = false;        // the record took the entry
};

// A DeviceNet address as a node or the gateway holds it: a number 0..63, or nothing when the
// text holds no digits or names no address ("-1" for a node that has none yet).
bool AddressNumber(const Text& address, int* number);

// Scanner page, "DeviceNet Node Address": the gateway's own address, a canonical 0..63 that no
// node has.
CellCommit CommitGatewayNodeAddress(CONFIG& c, const Text& entry);
// Scanner page, "Command Resend": a canonical 2..254.
CellCommit CommitCommandResend(CONFIG& c, const Text& entry);
// Adapter page, "DeviceNet Address (0 to 63)": a canonical 0..63; "-1" is shown as an empty cell.
CellCommit CommitAdapterAddress(CONFIG& c, const Text& entry);
// Node page, "Slave Address (0 to 63)" of node k: a canonical 0..63 that is neither the
// gateway's nor another node's address. When store is set, an accepted address renames the node
// "Node-<address>" and becomes the node address of its commands; when clear nothing is stored
// (the node's page is no longer shown). A refused entry changes nothing.
CellCommit CommitNodeAddress(CONFIG& c, int k, const Text& entry, bool store);
// Command page, "Number of Bytes" of command m: a canonical count in the range of the command's
// type that suits its byte swap and keeps its direction's commands within the PROFINET area.
CellCommit CommitByteCount(CONFIG& c, int m, const Text& entry, int inputAreaLimit, int outputAreaLimit);
// Command page, "Mnemonic Description": stored as typed.
CellCommit CommitMnemonic(CONFIG& c, int m, const Text& entry);
// Command page, "Byte Swap" chosen from the list: the stored byte count must suit it.
CellCommit ChooseByteSwap(CONFIG& c, int m, const Text& choice);

// Scanner page, "Input Data Clear/Hold" chosen from the list. "Clear" brings back a resend count
// of "0" as "3"; "Hold" keeps the stored count, which the page then shows as a grey "0".
struct ClearHoldChoice {
    Text resendShown;   // what row "Command Resend" shows
    bool resendGreyed;  // its cell is grey (not editable)
};
ClearHoldChoice ChooseScannerClearHold(CONFIG& c, const Text& choice);
