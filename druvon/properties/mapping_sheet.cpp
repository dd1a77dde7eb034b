/*
 * Lookups the mapping pages share: the node at a MAC id through the network's address index, its
 * display name and small image, the master's I/O tables and a test for the Modbus TCP gateway by
 * product code.
 */
#include "mapping_sheet.h"

#include "platform/core/texts.h"

CConfigNode* MappingSheet::NodeAt(int mac) const
{
    // The null and range checks come before indexing AddressIndex, so a bad MAC id gives null.
    if (network == nullptr || !IsMacId(mac))
        return nullptr;
    return network->AddressIndex()[size_t(mac)];
}

QString MappingSheet::NodeName(int mac) const
{
    const CConfigNode* node = NodeAt(mac);
    return node ? plat::FromRaw(QByteArray::fromStdString(node->name)) : QString();
}

QIcon MappingSheet::SmallImageOf(const CConfigNode* node) const
{
    // Without services there is no image at all, whatever the node.
    if (services == nullptr)
        return {};
    if (node == nullptr || node->libraryDevice == nullptr)
        return services->SmallImage(9);
    // Device icon i sits at image i + 10, after the fixed images; icon 3, for example, is image
    // 13.
    return services->SmallImage(node->libraryDevice->iconIndex + 10);
}

IoTables TablesOf(const CConfigNodeMaster& master)
{
    IoTables t;
    t.input = {master.inputTable0Size, master.inputTable1Size, master.inputReservedStart, master.inputReservedLength};
    t.output = {master.outputTable0Size, master.outputTable1Size, master.outputReservedStart,
                master.outputReservedLength};
    return t;
}

bool IsModbusTcpGateway(const CConfigNode& master)
{
    if (master.libraryDevice == nullptr)
        return false;
    const int32_t code = master.libraryDevice->identity.productCode;
    // Either of the two product codes marks the gateway.
    return code == MakerDeviceNetIdentity::kModbusTcpProductCode ||
           code == MakerDeviceNetIdentity::kModbusTcpSecondProductCode;
}
