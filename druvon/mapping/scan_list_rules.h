// The rules of the gateway's scan list that do not need a window: how many slaves a gateway model
// takes, how a scan-list entry stands against the network, the values of a new entry, where a row
// goes in a list kept in MAC-id order, and the pool that owns the entries the property window and
// its pages make.
#pragma once

#include "records/scan_list_records.h"

#include <memory>
#include <string>
#include <vector>

// Gateway models of the access path that limit the scan list.
constexpr int kGatewayModelSingleSlave = 2;  // RQ710-KV-TW
constexpr int kGatewayModelModbusTcp = 4;    // RQ720-HB-TE
constexpr int kModbusTcpMaxSlaves = 8;

// The message that refuses a scan list of countAfter slaves, or null when the gateway takes them.
// The single-slave model counts only while online; the Modbus TCP gateway (by the master's
// product or by the chosen model) counts always.
const char* ScanListLimitMessage(bool online, int gatewayModel, bool masterIsModbusTcp, int countAfter);

// How a working scan-list entry stands against the node at its MAC id.
enum class ScanEntryCheck {
    Consistent,        // the node belongs to this master and has the entry's identity
    NodeDeleted,       // no node at that MAC id
    OtherOwner,        // the node belongs to another master or to none
    IdentityMismatch,  // the node belongs to this master but is another device
};

struct ScanEntryNode {
    bool exists = false;
    int ownerMaster = -1;
    NodeIdentity configuredIdentity;
};

ScanEntryCheck ClassifyScanEntry(const tagSCANNODEINFO& entry, const ScanEntryNode& node, int masterMac);
// The warning shown before an entry of the first two kinds is dropped; empty for the others.
std::string ScanEntryCheckMessage(ScanEntryCheck check, int mac);

// Timings of an entry whose device has no readable EDS file; connections and flags stay 0.
void FillDefaultScanTimings(tagSCANNODEINFO& entry);

// Keeps the connection lengths of an entry built from an EDS file within what a network file
// holds (0..65535): a damaged EDS file must not make a network that can no longer be opened.
void KeepLengthsStorable(tagSCANNODEINFO& entry);

// Row position of MAC id mac in a list that shows the entries of a 64-slot table in MAC-id order:
// the number of entries below it.
int RowPositionOf(const tagSCANNODEINFO* const* entries, int mac);

// Owner of every scan-list entry that the property window and its pages allocate: working copies
// and the entries of candidate slaves. Entries are not freed one by one; they live until the pool
// goes (the main frame's lifetime), so pointers to them stay valid while any page holds them.
class ScanEntryPool {
public:
    // A new entry, all zero.
    tagSCANNODEINFO* Allocate();
    // A new entry holding a copy of the given one.
    tagSCANNODEINFO* Copy(const tagSCANNODEINFO& entry);
    void Clear() { m_entries.clear(); }
    size_t Size() const { return m_entries.size(); }

private:
    std::vector<std::unique_ptr<tagSCANNODEINFO>> m_entries;
};
