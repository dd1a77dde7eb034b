// Mapped addresses of the node commands: the commands of each direction are packed one after the
// other from address 0, in command-list order, and tested against the PROFINET area that the data
// blocks give that direction. Also the check that refuses nodes with change-of-state commands but
// no poll command, which the gateway cannot run. Plain code: results are returned, never shown.
#pragma once

#include "records.h"

#include <QString>

#include <cstdint>
#include <vector>

struct MappingResult {
    // Every command of each direction lies inside its area (and no byte count is negative).
    bool fits = true;
    // Some command's mapping-address text was rewritten to another value.
    bool changed = false;
    // End of the last command of each direction: the sum of the direction's byte counts.
    int64_t inputEnd = 0;
    int64_t outputEnd = 0;
};

// Rewrites the mapping address of every command in use; the new addresses stay whatever the
// result says.
MappingResult RecalculateMappedAddresses(CONFIG& config, int inputAreaLimit, int outputAreaLimit);

// True when a command in use has no byte count yet (an empty text or "-1") or a negative one;
// the recalculation command then refuses to pack.
bool HasUnsetByteCount(const CONFIG& config);

// The addresses (as numbers) of the nodes that have change-of-state commands but no poll
// command, in node-list order. A command belongs to the node whose address text it carries.
std::vector<int> CosOnlyNodes(const CONFIG& config);

// The refusal text for such nodes: text 61649 followed by the addresses, comma-separated.
QString CosOnlyNodesMessage(const std::vector<int>& addresses);

// The check that runs before a recalculation, a download or an upload: the number of nodes with
// change-of-state commands only (0 when there is none); when it is not 0, *message receives the
// text to show and the caller stops.
int CheckCosOnlyNodes(const CONFIG& config, QString* message);
