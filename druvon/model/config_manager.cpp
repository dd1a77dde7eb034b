#include "config_manager.h"

#include "platform/core/archive.h"
#include "platform/core/texts.h"

#include <algorithm>

CConfigManager::CConfigManager(const DeviceLookup* library, ModelMessages* messages)
    : m_library(library), m_messages(messages)
{
    m_nodes.reserve(kMacSlots);
    RebuildAddressIndex();
}

CConfigManager::~CConfigManager()
{
    RemoveAll();
}

void CConfigManager::Message(const QString& text, plat::Icon icon) const
{
    if (m_messages != nullptr)
        m_messages->ShowMessage(text, icon);
}

std::unique_ptr<CConfigNode> CConfigManager::CreateNode(int type)
{
    std::unique_ptr<CConfigNode> node;
    if (type == kNodeSlave) {
        node = std::make_unique<CConfigNode>();
    } else if (type == kNodeMaster) {
        node = std::make_unique<CConfigNodeMaster>();
    } else {
        Message(QStringLiteral("Program error: Unknown device master or slave type, please contact us!"),
                plat::Icon::None);
        return nullptr;
    }
    node->macIndex = &m_macIndex;
    return node;
}

CConfigNode* CConfigManager::AppendNode(std::unique_ptr<CConfigNode> node)
{
    if (!node)
        return nullptr;
    node->macIndex = &m_macIndex;
    m_nodes.push_back(std::move(node));
    RebuildAddressIndex();
    return m_nodes.back().get();
}

CConfigNode* CConfigManager::NewNode(int type, int macId)
{
    std::unique_ptr<CConfigNode> node = CreateNode(type);
    node->type = uint8_t(type);
    node->macId = macId;
    m_nodes.push_back(std::move(node));
    return m_nodes.back().get();
}

int CConfigManager::FindFreeAddress() const
{
    // Nodes that share a MAC id (possible after editing) leave addresses free, yet the network
    // holds 64 nodes at most: a file with more could never be read again.
    if (m_nodes.size() >= size_t(kMacSlots))
        return -1;
    bool used[kMacSlots] = {};
    for (const auto& n : m_nodes)
        if (IsMacId(n->macId))
            used[n->macId] = true;
    for (int mac = 0; mac < kMacSlots; ++mac)
        if (!used[mac])
            return mac;
    return -1;
}

CConfigNode* CConfigManager::FindNode(int macId) const
{
    for (const auto& n : m_nodes)
        if (n->macId == macId)
            return n.get();
    return nullptr;
}

CConfigNodeMaster* CConfigManager::FindMaster(int macId) const
{
    for (const auto& n : m_nodes)
        if (n->macId == macId && n->IsMaster())
            return static_cast<CConfigNodeMaster*>(n.get());
    return nullptr;
}

void CConfigManager::RebuildAddressIndex()
{
    m_macIndex.fill(nullptr);
    for (const auto& n : m_nodes)
        if (IsMacId(n->macId))
            m_macIndex[size_t(n->macId)] = n.get();
}

void CConfigManager::RebuildSelectionFromFlags()
{
    m_selection.clear();
    for (const auto& n : m_nodes)
        if (n->selected == 1)
            m_selection.push_back(n.get());
}

void CConfigManager::SelectAll()
{
    m_selection.clear();
    for (const auto& n : m_nodes) {
        n->selected = 1;
        m_selection.push_back(n.get());
    }
}

void CConfigManager::RemoveAll()
{
    m_releasingAll = true;
    while (!m_nodes.empty())
        DeleteNode(m_nodes.front().get());
    m_releasingAll = false;
    m_selection.clear();
    m_macIndex.fill(nullptr);
}

void CConfigManager::ReleaseOwnedNodes(const CConfigNodeMaster& master)
{
    for (int mac = 0; mac < kMacSlots; ++mac) {
        if (!master.scanList[size_t(mac)])
            continue;
        CConfigNode* held = m_macIndex[size_t(mac)];
        if (held != nullptr && held != &master && held->ownerMaster == master.macId)
            held->ownerMaster = -1;
    }
}

bool CConfigManager::DeleteNode(CConfigNode* node)
{
    const auto it = std::find_if(m_nodes.begin(), m_nodes.end(), [node](const auto& n) { return n.get() == node; });
    if (it == m_nodes.end())
        return false;
    std::unique_ptr<CConfigNode> gone = std::move(*it);
    m_nodes.erase(it);
    std::erase(m_selection, node);
    if (IsMacId(node->macId) && m_macIndex[size_t(node->macId)] == node)
        m_macIndex[size_t(node->macId)] = nullptr;
    if (!m_releasingAll && node->IsMaster())
        ReleaseOwnedNodes(static_cast<const CConfigNodeMaster&>(*node));
    return true;
}

int CConfigManager::DeleteSelected()
{
    if (m_selection.empty())
        return 0;
    while (!m_selection.empty())
        DeleteNode(m_selection.front());
    RebuildAddressIndex();
    return 1;
}

void CConfigManager::ClearOnlineMarks()
{
    for (const auto& n : m_nodes) {
        n->seenOnline = 0;
        n->identityMatches = 0;
    }
    onlineView = 0;
}

const LibraryDevice* CConfigManager::FindLibraryDevice(const NodeIdentity& identity) const
{
    return m_library != nullptr ? m_library->FindLibraryDevice(identity) : nullptr;
}

const LibraryDevice* CConfigManager::FindDevice(const NodeIdentity& identity) const
{
    return m_library != nullptr ? m_library->FindDevice(identity) : nullptr;
}

int CConfigManager::AddLibraryDevice(const LibraryDevice& device)
{
    const int mac = FindFreeAddress();
    if (mac < 0) {
        Message(QStringLiteral("The number is full and you cannot add new modules!"), plat::Icon::None);
        return 0;
    }
    CConfigNode* node = NewNode(device.master != 0 ? kNodeMaster : kNodeSlave, mac);
    node->libraryDevice = &device;
    node->name = device.identity.productName;
    node->configuredIdentity = device.identity;
    node->profinet.valid = 0;
    node->deviceNet.valid = 0;
    node->modbusTcp.valid = 0;
    RebuildAddressIndex();
    return 1;
}

namespace {

// The scan-list entry a merged slave gets in its master's list: the poll and change-of-state
// connections and the kind flags as reported; the strobe connections empty (the strobe output in
// the second table), the marks and the timings cleared.
tagSCANNODEINFO EntryFromBrowse(const BrowseNodeRecord& record)
{
    const tagSCANNODEINFO& from = record.scanEntry;
    tagSCANNODEINFO e;
    e.macId = record.macId;
    e.identity = record.identity;
    e.connections[kStrobeOutput].table = 1;
    for (int k : {kPollInput, kCosInput, kPollOutput, kCosOutput}) {
        const IoConnection& c = from.connections[k];
        IoConnection& to = e.connections[k];
        to.mapped = c.mapped;
        to.start = c.start;
        to.bitOffset = c.bitOffset;
        to.length = c.length;
        to.table = c.table;
        to.byteExchange = c.byteExchange;
    }
    e.strobeAllowed = from.strobeAllowed;
    e.pollAllowed = from.pollAllowed;
    e.cosAllowed = from.cosAllowed;
    e.strobeUsesOutputBit = from.strobeUsesOutputBit;
    e.pollingCycle = from.pollingCycle;
    return e;
}

// A scanned gateway's settings: its PROFINET side and DeviceNet settings as reported, with the
// baud rate and node address the user chose for the interface; its Modbus TCP addresses with the
// fixed port and unit settings.
using namespace std::string_literals;  // "..."s: see SetProfinetDefaults

void TakeGatewaySettings(CConfigNode& node, const BrowseNodeRecord& record, const EthernetInterfaceChoice& link)
{
    if (IsSaneBlockTable(record.profinet.blocks))
        node.profinet = record.profinet;
    node.profinet.valid = 1;
    node.profinet.spare = 0;

    tagDeviceNet& d = node.deviceNet;
    d.valid = 1;
    d.protocol = "DeviceNet"s;
    d.baudRate = link.baudIndex;
    d.nodeAddress = link.masterAddressText;
    d.explicitPacketTimeout = record.deviceNet.explicitPacketTimeout;
    d.inputClearTime = record.deviceNet.inputClearTime;
    d.scanPeriod = record.deviceNet.scanPeriod;
    d.inputHold = record.deviceNet.inputHold;
    d.commandResends = record.deviceNet.commandResends;

    tagModbusTCP& m = node.modbusTcp;
    const tagModbusTCP& r = record.modbusTcp;
    m.valid = 1;
    m.spare = 0;
    m.ipAssignment = r.ipAssignment;
    m.ipAddress = r.ipAddress;
    m.subnetMask = r.subnetMask;
    m.gateway = r.gateway;
    m.dns1 = r.dns1;
    m.dns2 = r.dns2;
    m.port = "502"s;
    m.unitIdCheck = "open"s;
    m.unitId = "1"s;
}

// The identity of one of the maker's communication adapters, by which an upload looks up its
// library record.
NodeIdentity MakerIdentity(int32_t productCode, int32_t major, int32_t minor, const char* productName,
                           const char* catalogName)
{
    NodeIdentity id;
    id.vendorId = MakerDeviceNetIdentity::kVendorId;
    id.deviceType = MakerDeviceNetIdentity::kGatewayDeviceType;
    id.productCode = productCode;
    id.majorRevision = major;
    id.minorRevision = minor;
    SetIdentityName(id.productName, productName);
    SetIdentityName(id.catalogName, catalogName);
    return id;
}

}  // namespace

int CConfigManager::MergeScannedDevice(BrowseNodeRecord& record, const EthernetInterfaceChoice& link)
{
    if (!IsMacId(record.macId))
        return 0;
    const bool gateway = record.isGateway != 0;
    CConfigNode* node = FindNode(record.macId);
    const LibraryDevice* named = FindDevice(record.identity);
    SetIdentityName(record.identity.productName, named != nullptr ? named->identity.productName : kNoProductName);
    SetIdentityName(record.identity.catalogName, named != nullptr ? named->identity.catalogName : kNoCatalogName);

    // A gateway reported where slaves stand replaces them; a master already there is updated in
    // place, so that the scan entries of slaves reported before it stay.
    if (node != nullptr && gateway && !node->IsMaster()) {
        for (const auto& n : m_nodes)
            n->selected = n->macId == record.macId ? 1 : 0;
        RebuildSelectionFromFlags();
        DeleteSelected();
        node = nullptr;
    }

    if (node == nullptr) {
        if (m_nodes.size() >= size_t(kMacSlots))
            return 0;  // 64 nodes already, some sharing a MAC id: the report has no room
        node = NewNode(gateway ? kNodeMaster : kNodeSlave, record.macId);
        node->configuredIdentity = record.identity;
        node->name = record.identity.productName;
        node->libraryDevice = FindLibraryDevice(record.identity);
    }
    // A node already there keeps its type, its node's class: a master reported as a plain slave
    // stays a master.
    node->seenOnline = 1;
    node->identityMatches = NodeIdentityEquals(node->configuredIdentity, record.identity) ? 1 : 0;
    node->profinet.valid = 1;
    node->deviceNet.valid = 1;
    node->scannedIdentity = record.identity;
    if (gateway)
        TakeGatewaySettings(*node, record, link);
    RebuildAddressIndex();

    if (!gateway && !node->IsMaster()) {
        if (record.ownerMaster == 255) {
            node->ownerMaster = -1;
        } else {
            node->ownerMaster = record.ownerMaster;
            const tagSCANNODEINFO entry = EntryFromBrowse(record);
            CConfigNodeMaster* master = FindMaster(record.ownerMaster);
            if (master != nullptr && IsSaneScanEntry(entry))
                master->scanList[size_t(record.macId)] = std::make_unique<tagSCANNODEINFO>(entry);
        }
    }
    return 1;
}

int CConfigManager::BuildFromUpload(UploadedEntries& entries, const tagDeviceNet& deviceNet,
                                    const tagModbusTCP& modbusTcp, int count, const tagDeviceNetSlave& deviceNetSlave)
{
    using Maker = MakerDeviceNetIdentity;
    const int masterMac = plat::NumberOfText(QByteArray::fromStdString(deviceNet.nodeAddress));
    if (!IsMacId(masterMac))
        return 0;

    auto master = std::make_unique<CConfigNodeMaster>();
    master->macIndex = &m_macIndex;
    // Without a library record the gateway keeps the identity it was looked up by, named after
    // its model, so that its properties can still be opened.
    const NodeIdentity gatewayId = MakerIdentity(Maker::kModbusTcpProductCode, Maker::kUploadGatewayMajor,
                                                 Maker::kUploadGatewayMinor, "RQ720-HB-TE", "RQ720-HB-TE");
    const LibraryDevice* gatewayDevice = FindLibraryDevice(gatewayId);
    master->libraryDevice = gatewayDevice;
    CopyDeviceNetSettings(master->deviceNet, deviceNet);
    master->modbusTcp = modbusTcp;
    master->deviceNetSlave = deviceNetSlave;
    master->macId = masterMac;
    master->configuredIdentity = gatewayDevice != nullptr ? gatewayDevice->identity : gatewayId;
    master->name = master->configuredIdentity.productName;

    // Each entry goes to the slot of its MAC id (the id's lowest byte, signed); a later entry for
    // the same id wins. Entries whose id is not a MAC id are left to the caller.
    std::vector<int> slaveMacs;
    for (int i = 0; i < std::clamp(count, 0, kMacSlots); ++i) {
        std::unique_ptr<tagSCANNODEINFO>& entry = entries[size_t(i)];
        if (!entry)
            continue;
        const int mac = int8_t(uint8_t(entry->macId & 0xFF));
        if (!IsMacId(mac))
            continue;
        slaveMacs.push_back(mac);
        entry->macId = mac;
        if (IsSaneScanEntry(*entry))
            master->scanList[size_t(mac)] = std::move(entry);
    }
    const int ownerMac = master->macId;
    m_nodes.push_back(std::move(master));

    const NodeIdentity genericId = MakerIdentity(Maker::kGenericSlaveProductCode, Maker::kGenericSlaveMajor,
                                                 Maker::kGenericSlaveMinor, kNoProductName, kNoCatalogName);
    const LibraryDevice* genericDevice = FindLibraryDevice(genericId);
    for (int mac : slaveMacs) {
        CConfigNode* slave = NewNode(kNodeSlave, mac);
        slave->libraryDevice = genericDevice;
        slave->ownerMaster = ownerMac;
        slave->name = kNoProductName;
        slave->configuredIdentity = genericDevice != nullptr ? genericDevice->identity : genericId;
    }
    RebuildAddressIndex();
    return 1;
}
