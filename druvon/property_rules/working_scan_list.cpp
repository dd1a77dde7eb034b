/*
 * Moves a master's scan list between its saved entries and the window's working slots, one slot
 * per MAC id, and keeps each node's ownerMaster in step with it. MakeWorkingCopies fills the slots
 * when the window opens. On OK or Apply, DropForeignEntries runs and then CommitScanList.
 * MoveScanListOwners runs when the master's id changes, and RestoreScanListOwners on Cancel.
 * EntriesToSend and SlaveTotalsMessage read the slots for a download and its size check. A
 * negative ownerMaster marks a node that no master holds.
 */
#include "working_scan_list.h"

#include "druvon/mapping/io_allocator.h"
#include "druvon/texts.h"
#include "platform/core/texts.h"

#include <string>

void MakeWorkingCopies(const CConfigNodeMaster& master, ScanEntryPool& pool, WorkingScanList& working)
{
    for (int mac = 0; mac < kMacSlots; ++mac) {
        const tagSCANNODEINFO* saved = master.scanList[size_t(mac)].get();
        // A slot with no saved entry is set to null, which also clears whatever the slot held from
        // earlier use.
        working[size_t(mac)] = saved ? pool.Copy(*saved) : nullptr;
    }
}

int DropForeignEntries(const CConfigManager& network, const CConfigNodeMaster& master, WorkingScanList& working)
{
    int dropped = 0;
    for (int mac = 0; mac < kMacSlots; ++mac) {
        // This is a reference to the slot, so emptying it changes the working list itself.
        tagSCANNODEINFO*& entry = working[size_t(mac)];
        if (entry == nullptr)
            continue;
        const CConfigNode* node = network.FindNode(mac);
        if (node == nullptr || node->ownerMaster != master.macId) {
            // Only the slot is nulled; the working copy itself stays in the pool.
            entry = nullptr;
            ++dropped;
        }
    }
    return dropped;
}

void CommitScanList(CConfigManager& network, CConfigNodeMaster& master, const WorkingScanList& working)
{
    for (int mac = 0; mac < kMacSlots; ++mac) {
        std::unique_ptr<tagSCANNODEINFO>& saved = master.scanList[size_t(mac)];
        CConfigNode* node = network.FindNode(mac);
        const tagSCANNODEINFO* entry = working[size_t(mac)];
        if (entry == nullptr) {
            if (saved) {
                saved.reset();
                // A node that another master holds stays with it.
                if (node && node->ownerMaster == master.macId)
                    node->ownerMaster = -1;
            }
            continue;
        }
        // An existing saved entry is reused and overwritten whole; a new one is made only for a
        // slot the master lacked.
        if (!saved)
            saved = std::make_unique<tagSCANNODEINFO>();
        *saved = *entry;
        // The node is claimed even from another master, so running DropForeignEntries before the
        // commit is what keeps such entries out.
        if (node)
            node->ownerMaster = master.macId;
    }
}

void MoveScanListOwners(CConfigManager& network, const CConfigNodeMaster& master, const WorkingScanList& working,
                        int oldMac, int newMac)
{
    for (int mac = 0; mac < kMacSlots; ++mac) {
        // Slots empty in both lists are skipped. A node named in either list moves, but only when
        // its owner is oldMac.
        if (!master.scanList[size_t(mac)] && working[size_t(mac)] == nullptr)
            continue;
        CConfigNode* slave = network.FindNode(mac);
        if (slave != nullptr && slave->ownerMaster == oldMac)
            slave->ownerMaster = newMac;
    }
}

// The two passes must run in this order. The first frees each node this master holds through a
// working slot; the second claims the node of each saved entry when that node is free. A node in
// both lists and held by this master goes to -1 and comes back. A node only in the working list
// stays at -1. A node held by master 3 keeps 3.
void RestoreScanListOwners(CConfigManager& network, CConfigNodeMaster& master, WorkingScanList& working)
{
    // Nodes that another master holds are left with it both ways.
    for (int mac = 0; mac < kMacSlots; ++mac) {
        if (working[size_t(mac)] == nullptr)
            continue;
        working[size_t(mac)] = nullptr;
        CConfigNode* node = network.FindNode(mac);
        if (node != nullptr && node->ownerMaster == master.macId)
            node->ownerMaster = -1;
    }
    for (int mac = 0; mac < kMacSlots; ++mac) {
        tagSCANNODEINFO* saved = master.scanList[size_t(mac)].get();
        if (saved == nullptr)
            continue;
        // Each saved entry's macId is set back to its slot index.
        saved->macId = mac;
        CConfigNode* node = network.FindNode(mac);
        if (node != nullptr && node->ownerMaster < 0)
            node->ownerMaster = master.macId;
    }
}

std::vector<tagSCANNODEINFO*> EntriesToSend(const CConfigManager& network, WorkingScanList& working, int gatewayModel)
{
    std::vector<tagSCANNODEINFO*> sent;
    for (int mac = 0; mac < kMacSlots; ++mac) {
        tagSCANNODEINFO*& entry = working[size_t(mac)];
        if (entry == nullptr)
            continue;
        const CConfigNode* node = network.FindNode(mac);
        if (node == nullptr) {
            entry = nullptr;
            continue;
        }
        // An entry whose node now has a different configured identity stays in the working list
        // but is not sent.
        if (NodeIdentityEquals(entry->identity, node->configuredIdentity))
            sent.push_back(entry);
    }
    // The slots are walked in MAC order, so the single-slave model keeps the entry with the lowest
    // MAC id.
    if (gatewayModel == kGatewayModelSingleSlave && sent.size() > 1)
        sent.resize(1);
    return sent;
}

SlaveByteTotals SumSlaveBytes(const WorkingScanList& working)
{
    SlaveByteTotals t;
    for (const tagSCANNODEINFO* e : working) {
        if (e == nullptr)
            continue;
        // The connections the mapping pages list and the allocator places; the strobe output only
        // while the strobe uses its output bit.
        for (int index = kStrobeInput; index <= kCosOutput; ++index) {
            if (!ConnectionInUse(*e, index))
                continue;
            (index < kStrobeOutput ? t.input : t.output) += e->connections[size_t(index)].length;
        }
    }
    return t;
}

int SlaveTotalsMessage(bool modbusTcpGateway, const tagPROFIBUS& profinet, const WorkingScanList& working)
{
    const SlaveByteTotals t = SumSlaveBytes(working);
    // Input is checked before output, so only one message comes back even when both are over: 600
    // input and 700 output bytes give the input message.
    if (modbusTcpGateway) {
        if (t.input > 512)
            return druvon::texts::kModbusInputsOver512;
        if (t.output > 512)
            return druvon::texts::kModbusOutputsOver512;
        return 0;
    }
    // The PROFINET limits are the decimal values of the block's byte texts; a total equal to its
    // limit still passes.
    if (plat::NumberOfText(QByteArray::fromStdString(profinet.inputBytes)) < t.input)
        return druvon::texts::kSlaveInputsBeyondProfinet;
    if (plat::NumberOfText(QByteArray::fromStdString(profinet.outputBytes)) < t.output)
        return druvon::texts::kSlaveOutputsBeyondProfinet;
    return 0;
}
