// What the node-mismatch dialog does when the user reloads a node: the library device of the
// product the device reported, found as the library tree's Manufacturer branch shows it, takes the
// node's place at its MAC id, as a browse would have added it, carrying the node's own settings
// over (a gateway's settings blocks and scan list, a slave's entry in its master's scan list).
#pragma once

#include "druvon/model/config_manager.h"
#include "druvon/properties/mapping_sheet.h"

class CEDSLibManager;
class CTesvikDoc;

// The first item of the library tree's "Manufacturer" branch whose text equals the name, in the
// tree's order (each vendor, its device types, their devices, each device's revisions), depth
// first: the kind of record it shows and, for a device or revision, the record.
LibraryTreeMatch FindManufacturerItem(const CEDSLibManager& library, const char* name);

// Replaces the node by the library device that matches its scanned product name. False, and
// nothing changed, when the first matching item is no device (or nothing matches). The new node
// stands at the node's own MAC id; the node is gone afterwards.
bool ReloadNodeFromLibrary(CTesvikDoc& document, CConfigNode& node, const CEDSLibManager& library,
                           const EthernetInterfaceChoice& link);
