/*
 * Keeps the scan-list rules as plain functions over entries and counts, which return messages or
 * values for the windows to show. The pool owns its entries through unique_ptr, so their addresses
 * stay fixed while the pool's vector grows.
 */
#include "scan_list_rules.h"

#include <algorithm>
#include <cstdio>

const char* ScanListLimitMessage(bool online, int gatewayModel, bool masterIsModbusTcp, int countAfter)
{
    // The count is the one after the change, so adding a second slave is refused while online.
    if (online && gatewayModel == kGatewayModelSingleSlave && countAfter > 1)
        return "RQ710-KV-TW only supports one slave station";
    // Up to eight slaves pass, and the ninth is refused.
    if ((masterIsModbusTcp || gatewayModel == kGatewayModelModbusTcp) && countAfter > kModbusTcpMaxSlaves)
        return "RQ720-HB-TE only supports eight slave nodes";
    return nullptr;
}

ScanEntryCheck ClassifyScanEntry(const tagSCANNODEINFO& entry, const ScanEntryNode& node, int masterMac)
{
    // The checks run in this order, so a missing node reports NodeDeleted before ownership is
    // looked at, and an ownerMaster of -1 counts as another owner.
    if (!node.exists)
        return ScanEntryCheck::NodeDeleted;
    if (node.ownerMaster != masterMac)
        return ScanEntryCheck::OtherOwner;
    if (!NodeIdentityEquals(node.configuredIdentity, entry.identity))
        return ScanEntryCheck::IdentityMismatch;
    return ScanEntryCheck::Consistent;
}

std::string ScanEntryCheckMessage(ScanEntryCheck check, int mac)
{
    char text[160];
    switch (check) {
    case ScanEntryCheck::NodeDeleted:
        std::snprintf(text, sizeof text,
                      "The %d scan site has been deleted by the user and the site will be removed from the scan list!",
                      mac);
        return text;
    case ScanEntryCheck::OtherOwner:
        std::snprintf(text, sizeof text,
                      "The %d scan site has been scanned by another master or deleted.\n"
                      "This site will be deleted from the scan list!",
                      mac);
        return text;
    // Consistent and IdentityMismatch get no message.
    default: return {};
    }
}

void FillDefaultScanTimings(tagSCANNODEINFO& entry)
{
    entry.heartbeatRate = 250;
    entry.sendRate = 1000;
    entry.responseAllowed = 1;
    entry.responseTimeout = 16;
    entry.inhibitTime = 1;
}

void KeepLengthsStorable(tagSCANNODEINFO& entry)
{
    for (IoConnection& c : entry.connections)
        c.length = std::clamp<int32_t>(c.length, 0, 0xFFFF);
}

int RowPositionOf(const tagSCANNODEINFO* const* entries, int mac)
{
    int row = 0;
    // The loop stops at 64, so a mac above the table counts every entry; for mac 5 with entries at
    // 1 and 3 the row is 2.
    for (int i = 0; i < mac && i < 64; ++i)
        if (entries[i] != nullptr)
            ++row;
    return row;
}

tagSCANNODEINFO* ScanEntryPool::Allocate()
{
    // Each entry gets its own allocation, and Clear frees them all at once, which invalidates
    // every pointer handed out.
    m_entries.push_back(std::make_unique<tagSCANNODEINFO>());
    return m_entries.back().get();
}

tagSCANNODEINFO* ScanEntryPool::Copy(const tagSCANNODEINFO& entry)
{
    m_entries.push_back(std::make_unique<tagSCANNODEINFO>(entry));
    return m_entries.back().get();
}
