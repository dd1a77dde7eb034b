// A node's scan-list entry from its library device's EDS file; the reading is the device
// library's.
#include "node_records.h"

#include "druvon/eds/eds_scan_entry.h"
#include "druvon/library/lib_manager.h"

int CConfigNode::BuildScanEntryFromEds(tagSCANNODEINFO* entry, const CEDSLibManager& library, QString* fileError) const
{
    if (!libraryDevice)
        return 0;
    return BuildScanEntryFromEdsFile(library.EdsFilePath(*libraryDevice), entry, fileError);
}
