#include "document_mapping_services.h"

#include "scan_entry_eds.h"

#include "druvon/library/lib_manager.h"
#include "druvon/model/tesvik_doc.h"
#include "platform/prompt.h"

#include <QFile>

int DocumentMappingServices::BuildScanEntryFromEds(const CConfigNode& node, tagSCANNODEINFO& entry)
{
    if (node.libraryDevice == nullptr || m_library == nullptr)
        return 0;
    const QString path = m_library->EdsFilePath(*node.libraryDevice);
    if (path.isEmpty())
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        plat::MessageBox(QStringLiteral("The EDS file \"%1\" cannot be opened.").arg(path), plat::Buttons::Ok,
                         plat::Icon::Warning);
        return 0;
    }
    const QByteArray text = file.readAll();
    return BuildScanEntryFromEdsText(std::string_view(text.constData(), size_t(text.size())), entry);
}

void DocumentMappingServices::DeleteNodesAt(int mac)
{
    CConfigManager& network = m_document.Network();
    bool deleted = false;
    while (CConfigNode* node = network.FindNode(mac)) {
        if (!network.DeleteNode(node))
            break;
        deleted = true;
    }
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
