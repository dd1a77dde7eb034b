/*
 * Replaces a configured node by the library device whose product text equals the name the device
 * reported, as if a browse had just added it at the same MAC id. FindManufacturerItem searches the
 * library's vendors, their device types, and those types' devices and revisions in that order, and
 * returns the first item whose text matches. ReloadNodeFromLibrary accepts only a device or
 * revision match. Before the node is deleted through the document's delete command, it saves what
 * the new node must keep: a master's settings blocks and scan list, or a slave's entry in the
 * master that lists it. After AddScannedDevice places the new node, it hands these back.
 */
#include "node_reload.h"

#include "druvon/library/lib_manager.h"
#include "druvon/document/tesvik_doc.h"

#include <cstring>
#include <string>

namespace {

bool Equals(const std::string& text, const char* name)
{
    return text == name;
}

// Builds the text of a revision item from the device's product name and the revision's numbers; a
// revision 2.1 of a product named "X" gives "X Rev2.1".
std::string RevisionText(const LibraryDevice& device, const LibraryDevice& revision)
{
    return std::string(device.identity.productName) + " Rev" + std::to_string(revision.identity.majorRevision) + "." +
           std::to_string(revision.identity.minorRevision);
}

CConfigNodeMaster* MasterHolding(const CConfigManager& network, int mac)
{
    // Checked first so that the scan-list index below stays in range; a number outside the MAC ids
    // finds no master.
    if (!IsMacId(mac))
        return nullptr;
    // The first master in network order that has an entry at this MAC id holds the slave.
    for (const auto& n : network.Nodes())
        if (n->IsMaster() && static_cast<CConfigNodeMaster&>(*n).scanList[size_t(mac)])
            return static_cast<CConfigNodeMaster*>(n.get());
    return nullptr;
}

// A master's own settings beyond the blocks a browse record carries: its scan list (moved) and
// its mapping settings.
void MoveMasterSettings(CConfigNodeMaster& from, CConfigNodeMaster& to)
{
    // The scan list is moved, not copied, so the source master is left without entries; the caller
    // keeps them in a holder until the new master takes them.
    to.scanList = std::move(from.scanList);
    to.deviceNetSlave = from.deviceNetSlave;
    to.tableUnit = from.tableUnit;
    to.inputTable0Size = from.inputTable0Size;
    to.inputTable1Size = from.inputTable1Size;
    to.outputTable0Size = from.outputTable0Size;
    to.outputTable1Size = from.outputTable1Size;
    to.inputReservedStart = from.inputReservedStart;
    to.inputReservedLength = from.inputReservedLength;
    to.outputReservedStart = from.outputReservedStart;
    to.outputReservedLength = from.outputReservedLength;
    to.inputAlignment = from.inputAlignment;
    to.inputSkipUselessData = from.inputSkipUselessData;
    to.outputAlignment = from.outputAlignment;
    to.outputSkipUselessData = from.outputSkipUselessData;
    to.interruptScanDelay = from.interruptScanDelay;
    to.pollRatio = from.pollRatio;
}

}  // namespace

LibraryTreeMatch FindManufacturerItem(const CEDSLibManager& library, const char* name)
{
    // A vendor's or type's own name is tested before anything under it, so a name shared by a
    // vendor and a device finds the vendor, and ReloadNodeFromLibrary then rejects it.
    const auto& vendors = library.Vendors();
    for (size_t v = 0; v < vendors.size(); ++v) {
        const LibraryVendor& vendor = *vendors[v];
        if (Equals(vendor.name, name))
            return {kLibraryVendor, nullptr};
        for (const LibraryDeviceType* type : vendor.deviceTypes) {
            if (type == nullptr)
                continue;
            if (Equals(type->name, name))
                return {kLibraryDeviceType, nullptr};
            for (const auto& device : library.Devices()) {
                // Devices sit in one flat list, so each device type picks out its own devices by
                // vendor position and type index.
                if (device->vendorIndex != int(v) || device->typeIndex != type->index)
                    continue;
                // The comparison is bounded by the field's size, so a product name that fills the
                // whole field without a terminator still compares.
                if (std::strncmp(device->identity.productName, name, sizeof device->identity.productName) == 0)
                    return {kLibraryDevice, device.get()};
                // A device without revisions can be matched by its product name only.
                if (device->revisions.empty())
                    continue;
                // The device's own numbers come before its listed revisions, so a revision that
                // repeats them returns the device record itself.
                if (RevisionText(*device, *device) == name)
                    return {kLibraryDevice, device.get()};
                for (const auto& revision : device->revisions)
                    if (RevisionText(*device, *revision) == name)
                        return {kLibraryDevice, revision.get()};
            }
        }
    }
    // A default match, which ReloadNodeFromLibrary treats as no device.
    return {};
}

bool ReloadNodeFromLibrary(CTesvikDoc& document, CConfigNode& node, const CEDSLibManager& library,
                           const EthernetInterfaceChoice& link)
{
    const LibraryTreeMatch match = FindManufacturerItem(library, node.scannedIdentity.productName);
    // Nothing has been touched yet, so a failed lookup leaves the document as it was.
    if (match.kind != kLibraryDevice || match.device == nullptr)
        return false;
    CConfigManager& network = document.Network();
    // The MAC id and the master flag are read now because the node is deleted below and must not
    // be touched afterwards.
    const int mac = node.macId;

    BrowseNodeRecord record;
    CConfigNodeMaster carried;  // what only a master holds, until the new master takes it
    std::unique_ptr<tagSCANNODEINFO> slaveEntry;
    CConfigNodeMaster* holder = nullptr;
    const bool wasMaster = node.IsMaster();
    if (wasMaster) {
        // The record's settings blocks let AddScannedDevice build the new master with the old
        // node's DeviceNet, PROFINET and Modbus TCP settings.
        record.deviceNet = node.deviceNet;
        CopyProfibusSettings(record.profinet, node.profinet);
        record.modbusTcp = node.modbusTcp;
        MoveMasterSettings(static_cast<CConfigNodeMaster&>(node), carried);
    } else if ((holder = MasterHolding(network, mac)) != nullptr) {
        record.ownerMaster = holder->macId;
        // The record gets the user's entry for the merge, and slaveEntry keeps a second copy
        // because the merge may rebuild the master's entry.
        record.scanEntry = *holder->scanList[size_t(mac)];
        slaveEntry = std::make_unique<tagSCANNODEINFO>(record.scanEntry);
    }

    // The node whose properties were asked for goes, and it alone.
    for (const auto& n : network.Nodes())
        n->selected = n.get() == &node ? 1 : 0;
    // OnEditDelete deletes the selection, so the selection is rebuilt from the flags just set,
    // leaving only this node in it.
    network.RebuildSelectionFromFlags();
    document.OnEditDelete();

    record.macId = mac;
    record.identity = match.device->identity;
    // The record is marked as a gateway when the library device is a master.
    record.isGateway = match.device->master;
    document.AddScannedDevice(record, link);

    // The new node is found again by the saved MAC id, since AddScannedDevice returns nothing.
    CConfigNode* added = network.FindNode(mac);
    if (wasMaster && added != nullptr && added->IsMaster()) {
        // The slaves of its scan list stay its own.
        MoveMasterSettings(carried, static_cast<CConfigNodeMaster&>(*added));
    } else if (wasMaster) {
        // The device is no master: the slaves it held belong to none now.
        for (const auto& n : network.Nodes())
            if (n.get() != added && n->ownerMaster == mac)
                n->ownerMaster = -1;
    } else if (slaveEntry && holder != nullptr && holder->scanList[size_t(mac)]) {
        // The merge rebuilt the entry from the connections alone; the timings stay the user's.
        tagSCANNODEINFO& entry = *holder->scanList[size_t(mac)];
        // The identity written by the merge describes the new device and is kept; every other
        // field returns to the user's saved entry.
        const NodeIdentity identity = entry.identity;
        entry = *slaveEntry;
        entry.identity = identity;
    }
    document.UpdateAllViews();
    return true;
}
