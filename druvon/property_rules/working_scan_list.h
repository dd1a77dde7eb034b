// The property window's working copy of a master's scan list and what OK, Apply and Cancel do with
// it: the copies made when the window opens, the check of every entry's node before the commit, the
// commit into the master, the owners put back on Cancel, the entries sent to the gateway, and the
// slaves' byte totals against what the gateway can carry.
#pragma once

#include "druvon/mapping/scan_list_rules.h"

#include "druvon/model/config_manager.h"

#include <array>
#include <vector>

using WorkingScanList = std::array<tagSCANNODEINFO*, kMacSlots>;

// A working copy, in the pool, of each entry the master holds; the other slots empty.
void MakeWorkingCopies(const CConfigNodeMaster& master, ScanEntryPool& pool, WorkingScanList& working);

// Empties every working slot whose node is gone or belongs to another master (or to none), so that
// a commit never takes over a node that this master does not hold. Returns the slots emptied.
int DropForeignEntries(const CConfigManager& network, const CConfigNodeMaster& master, WorkingScanList& working);

// Makes the master's scan list equal to the working list: entries the working list lacks are
// deleted and their nodes, where this master held them, lose their owner; the others are copied
// whole and their nodes get this master as owner. The working copies stay.
void CommitScanList(CConfigManager& network, CConfigNodeMaster& master, const WorkingScanList& working);

// A master that takes a new MAC id: every node that its saved or its working scan list names and
// that it holds under the old id gets the new one as owner, so that the next commit keeps the
// entries the Scan List page added as well as the saved ones.
void MoveScanListOwners(CConfigManager& network, const CConfigNodeMaster& master, const WorkingScanList& working,
                        int oldMac, int newMac);

// Cancel: the working list is emptied and the owners of the nodes follow the master's saved scan
// list again; a node that another master holds stays with it.
void RestoreScanListOwners(CConfigManager& network, CConfigNodeMaster& master, WorkingScanList& working);

// The entries a download sends, in MAC-id order: those whose node is still there and has the
// entry's identity. An entry whose node is gone is dropped from the working list; one whose node
// is another device stays but is not sent. The single-slave model (RQ710-KV-TW) sends the first.
std::vector<tagSCANNODEINFO*> EntriesToSend(const CConfigManager& network, WorkingScanList& working, int gatewayModel);

struct SlaveByteTotals {
    long long input = 0;
    long long output = 0;
};
// The bytes of every connection of the working entries that is in use (ConnectionInUse, the rule
// of the mapping pages and the allocator), per direction.
SlaveByteTotals SumSlaveBytes(const WorkingScanList& working);

// The check of the slaves' totals: 0 when they fit, else the message that refuses them (the
// Modbus TCP gateway carries 512 bytes each way, another gateway what its PROFINET blocks hold).
int SlaveTotalsMessage(bool modbusTcpGateway, const tagPROFIBUS& profinet, const WorkingScanList& working);
