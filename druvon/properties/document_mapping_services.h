// The services of the mapping pages that the network document and the device library give: the
// EDS file of a node, the document's Delete command on the nodes at a MAC id, and its merge of a
// scanned device. What other windows give (link state, device images, the scan-list mismatch
// dialog, the library tree) a subclass supplies.
#pragma once

#include "mapping_sheet.h"

class CEDSLibManager;
class CTesvikDoc;

class DocumentMappingServices : public MappingServices {
public:
    DocumentMappingServices(CTesvikDoc& document, const CEDSLibManager* library)
        : m_document(document), m_library(library)
    {
    }

    // The Ethernet interface settings a merged gateway takes.
    EthernetInterfaceChoice link;

    // Reads the node's EDS file from the library's EDS folder. A file that cannot be read is named
    // in a message; an empty or unparsable one gives 0 silently.
    int BuildScanEntryFromEds(const CConfigNode& node, tagSCANNODEINFO& entry) override;
    void DeleteNodesAt(int mac) override;
    void AddScannedDevice(BrowseNodeRecord& record) override;

protected:
    CTesvikDoc& m_document;
    const CEDSLibManager* m_library;
};
