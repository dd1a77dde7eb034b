// What the gateway's property window gives its Scan List, Input and Output pages: the network,
// the master being edited, the working copies of its scan list, the occupancy map buffer and the
// pool that owns every entry the pages make, and the services that other parts of the program
// provide (link state, EDS files, device images, the mismatch dialog, the library tree, the
// document's Delete command and its merge of a scanned device).
#pragma once

#include "druvon/mapping/io_allocator.h"
#include "druvon/mapping/scan_list_rules.h"

#include "druvon/model/config_manager.h"

#include <QIcon>

#include <array>
#include <vector>

// The first item of the device library tree whose text equals a product name: the kind of the
// record it carries (a device type, a vendor or a device), or none.
struct LibraryTreeMatch {
    int kind = -1;  // -1: no such item, or an item without a library record
    const LibraryDevice* device = nullptr;  // set when kind is kLibraryDevice
};

class MappingServices {
public:
    virtual ~MappingServices() = default;

    // The link selection state at the moment of asking.
    virtual bool IsOnline() const = 0;
    virtual int GatewayModel() const = 0;
    // Fills the I/O part of an entry (connections, flags, timings) from the node's EDS file; 0
    // when the node has no readable EDS file.
    virtual int BuildScanEntryFromEds(const CConfigNode& node, tagSCANNODEINFO& entry) = 0;
    // The application's 16-pixel device images: ten fixed ones, then device icon i at i + 10.
    virtual QIcon SmallImage(int index) const = 0;
    // A node's device icon for the advanced mapping dialog.
    virtual QIcon DeviceIcon(const CConfigNode* node) const = 0;
    // The scan-list mismatch dialog on a node and the identity in its entry: 0 "Remove the scan
    // node from the scan list", 1 "Update scan node electronic key".
    virtual int AskScanMismatch(CConfigNode& node, const NodeIdentity& entryIdentity) = 0;
    // The device library tree, searched from the first item below "Manufacturer", depth first.
    virtual LibraryTreeMatch FindLibraryTreeItem(const char* productName) const = 0;
    // The document's Delete command on the nodes at that MAC id (redraws, marks modified).
    virtual void DeleteNodesAt(int mac) = 0;
    // The document's merge of a scanned device (redraws, marks modified, reports it).
    virtual void AddScannedDevice(BrowseNodeRecord& record) = 0;
};

struct MappingSheet {
    CConfigManager* network = nullptr;
    CConfigNodeMaster* master = nullptr;
    std::array<tagSCANNODEINFO*, kMacSlots>* workingScanList = nullptr;
    std::vector<uint8_t>* occupancyMap = nullptr;  // IoTables::MapEntries() entries
    ScanEntryPool* pool = nullptr;
    MappingServices* services = nullptr;

    // The node at a MAC id by the network's index; null when none or outside 0..63.
    CConfigNode* NodeAt(int mac) const;
    // "%d  %s"-ready name of the node at a MAC id (empty when none).
    QString NodeName(int mac) const;
    // The 16-pixel image of a node: its library device's icon + 10, or image 9 without one.
    QIcon SmallImageOf(const CConfigNode* node) const;
};

// The master record's tables and reserved ranges, as the placement reads them.
IoTables TablesOf(const CConfigNodeMaster& master);

// The master is the Modbus TCP gateway by its library device's product code.
bool IsModbusTcpGateway(const CConfigNode& master);
