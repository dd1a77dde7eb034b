/*
 * Serves the mapping pages' requests that need the network document or the device library. It
 * builds a scan entry from a node's EDS file, deletes every node at a MAC id, and merges a scanned
 * device using the public link settings.
 */
#include "document_mapping_services.h"

#include "druvon/library/lib_manager.h"
#include "druvon/document/tesvik_doc.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

int DocumentMappingServices::BuildScanEntryFromEds(const CConfigNode& node, tagSCANNODEINFO& entry)
{
    // Without a library there is nothing to read, so 0 is returned and no message is shown.
    if (m_library == nullptr)
        return 0;
    QString error;
    const int built = node.BuildScanEntryFromEds(&entry, *m_library, &error);
    // A negative result is reported with the node's name and the error text, then turned into 0.
    // Callers therefore see the same value as when nothing was built.
    if (built < 0) {
        plat::MessageBox(QStringLiteral("The EDS file of \"%1\" cannot be read: %2")
                             .arg(plat::FromRaw(QByteArray::fromStdString(node.name)), error),
                         plat::Buttons::Ok, plat::Icon::Warning);
        return 0;
    }
    // Only a built entry, a positive result, has its lengths adjusted. A result of 0 is passed on
    // unchanged.
    if (built > 0)
        KeepLengthsStorable(entry);
    return built;
}

void DocumentMappingServices::DeleteNodesAt(int mac)
{
    CConfigManager& network = m_document.Network();
    bool deleted = false;
    while (CConfigNode* node = network.FindNode(mac)) {
        // Stopping when a delete fails keeps the loop from finding the same node again forever.
        if (!network.DeleteNode(node))
            break;
        deleted = true;
    }
    // The address index, the views and the modified flag are touched only when at least one node
    // was removed.
    if (deleted) {
        network.RebuildAddressIndex();
        m_document.UpdateAllViews();
        m_document.SetModifiedFlag(true);
    }
}

void DocumentMappingServices::AddScannedDevice(BrowseNodeRecord& record)
{
    m_document.AddScannedDevice(record, link);
}
