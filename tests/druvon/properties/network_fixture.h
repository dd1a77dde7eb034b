// A network without a device library for the window's rules: a master with slaves at chosen MAC
// ids and owners, and scan-list entries that expect a slave's identity.
#pragma once

#include "druvon/model/config_manager.h"
#include "druvon/property_rules/working_scan_list.h"

inline NodeIdentity SlaveIdentity(int product)
{
    NodeIdentity id;
    id.vendorId = 0x123;
    id.deviceType = 7;
    id.productCode = product;
    id.majorRevision = 1;
    id.minorRevision = 1;
    return id;
}

struct RulesNetwork {
    CConfigManager network;
    ScanEntryPool pool;
    WorkingScanList working{};
    CConfigNodeMaster* master = nullptr;

    explicit RulesNetwork(int masterMac = 0)
    {
        master = static_cast<CConfigNodeMaster*>(network.AppendNode(network.CreateNode(kNodeMaster)));
        master->type = kNodeMaster;
        master->macId = masterMac;
        network.RebuildAddressIndex();
    }

    CConfigNode* Slave(int mac, int owner, int product = 0x40)
    {
        CConfigNode* n = network.AppendNode(network.CreateNode(kNodeSlave));
        n->macId = mac;
        n->ownerMaster = owner;
        n->configuredIdentity = SlaveIdentity(product);
        network.RebuildAddressIndex();
        return n;
    }

    // An entry for the slave's identity with poll lengths in and out.
    static tagSCANNODEINFO Entry(int mac, int product = 0x40, int pollIn = 0, int pollOut = 0)
    {
        tagSCANNODEINFO e;
        e.macId = mac;
        e.identity = SlaveIdentity(product);
        e.pollAllowed = 1;
        e.connections[kPollInput].length = pollIn;
        e.connections[kPollOutput].length = pollOut;
        return e;
    }

    // The master's saved entry at mac.
    void Saved(const tagSCANNODEINFO& e) { master->scanList[size_t(e.macId)] = std::make_unique<tagSCANNODEINFO>(e); }
    // A working entry at mac (a copy in the pool).
    tagSCANNODEINFO* Working(const tagSCANNODEINFO& e) { return working[size_t(e.macId)] = pool.Copy(e); }
};
