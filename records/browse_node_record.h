// What a network browse reports of one node.
#pragma once

#include "gateway_settings.h"
#include "node_identity.h"
#include "scan_list_records.h"

#include <cstdint>

// One node found by a network browse. The link library allocates it and hands it to a window,
// which owns it from then on; Druvon builds such records itself when it accepts a scanned device.
struct BrowseNodeRecord {
    int32_t macId = 0;
    uint8_t isGateway = 0;      // 1 when the identity is the gateway's own
    int32_t ownerMaster = 255;  // MAC id of the scanner whose scan list holds the node; 255 none
    NodeIdentity identity;      // the names are filled by the receiver
    tagSCANNODEINFO scanEntry;  // the node's entry in the scanner's list, when reported
    tagPROFIBUS profinet;       // gateway report, first dialect
    tagDeviceNet deviceNet;     // gateway reports
    tagModbusTCP modbusTcp;     // gateway report, second dialect
};
